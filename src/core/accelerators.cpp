/*
 * Matches a letter to a control by parsing the captions anew on each lookup, with nothing stored
 * between calls.
 */
#include "core/accelerators.h"

namespace accelerators {

char mnemonicOf(const std::string& caption) {
    for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&')
            continue;
        if (caption[i + 1] == '&') {
            // Steps past the second ampersand, which would otherwise mark a letter: "&&x" gives
            // none, "&&&x" gives 'x'.
            ++i;
            continue;
        }
        const char letter = caption[i + 1];
        if (letter >= 'A' && letter <= 'Z')
            return static_cast<char>(letter - 'A' + 'a');
        return letter >= 'a' && letter <= 'z' ? letter : '\0';
    }
    return '\0';
}

std::size_t targetFor(char letter, std::size_t count,
                      const std::function<std::string(std::size_t)>& captionOf,
                      const std::function<bool(std::size_t)>& canAct) {
    // The letter must not be '\0', which would match captions without a mnemonic.
    for (std::size_t i = 0; i < count; ++i)
        if (mnemonicOf(captionOf(i)) == letter && canAct(i))
            return i;
    return npos;
}

} // namespace accelerators
