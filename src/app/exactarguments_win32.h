// kestrin.exe's arguments exactly as the user gave them, or known not to be. The "A" calls
// take names in the process's code page; a character it cannot hold would reach them as the
// "best fit" the system picks ("ａ.txt" as "a.txt", a fullwidth quote as a real one, "Привет"
// as "??????"), naming another file. The program's manifest makes that code page UTF-8, which
// holds every name; where the system ignores it, each argument is checked here against the
// UTF-16 command line the system keeps.
#pragma once

#include <string>
#include <vector>

namespace exactarguments {

struct Argument {
    std::string utf8; // as the user gave it, for the messages
    std::string text; // in the process's code page, for the file calls; only when exact
    bool exact = false;
};

// The arguments after the program's name, split by the run time's rules.
std::vector<Argument> ofThisProcess();

// The arguments' texts as the user gave them.
std::vector<std::string> utf8Of(const std::vector<Argument>& arguments);

// Why an argument that is not exact is refused.
std::string refusalReason(const Argument& argument);

// Texts between the code page, UTF-8 and the system's UTF-16.
std::string utf8FromCodePage(const std::string& text);
std::wstring wideFromUtf8(const std::string& text);

} // namespace exactarguments
