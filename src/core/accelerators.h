// The rule of a window's accelerator letters, as in a classic dialog, free of any toolkit:
// a letter goes to the first control, in the window's creation order (labels first), whose
// caption carries it and that can act. Each window's accelerators ask it with their own
// controls' captions.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace accelerators {

// The letter after a single "&" in a caption ("&&" stands for a plain "&"), in lower case;
// '\0' when there is none, or when it is no ASCII letter (no key gives it here).
char mnemonicOf(const std::string& caption);

constexpr std::size_t npos = static_cast<std::size_t>(-1);

// The control of `count` that the lower-case `letter` goes to, or npos. `captionOf(i)` is
// control i's caption; `canAct(i)` whether it can take the focus now (for a label: its buddy).
std::size_t targetFor(char letter, std::size_t count,
                      const std::function<std::string(std::size_t)>& captionOf,
                      const std::function<bool(std::size_t)>& canAct);

} // namespace accelerators
