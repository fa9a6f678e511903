#include "app/exactarguments_win32.h"

#include "core/commandline.h"
#include "win32/widetext.h"

#include <windows.h>

namespace exactarguments {

using widetext::narrowExactly;
using widetext::wideFrom;

std::vector<Argument> ofThisProcess() {
    // The UTF-16 line is what the user typed. Split as UTF-8: the bytes of its other
    // characters never look like a blank or a quote, so the words are those of the line.
    const std::wstring line = GetCommandLineW();
    std::string utf8Line;
    const bool validLine = narrowExactly(CP_UTF8, line, &utf8Line);
    if (!validLine) // shown with U+FFFD for its broken characters; then nothing is exact
        utf8Line = widetext::toUtf8(line);
    const std::vector<std::string> words = commandline::splitWindowsCommandLine(utf8Line);
    // What the "A" calls were given: each exact argument must be the same there.
    const std::vector<std::string> narrowWords =
        commandline::splitWindowsCommandLine(GetCommandLineA());

    std::vector<Argument> arguments;
    for (std::size_t i = 1; i < words.size(); ++i) {
        Argument argument;
        argument.utf8 = words[i];
        argument.exact = validLine &&
                         narrowExactly(CP_ACP, wideFrom(CP_UTF8, words[i], 0), &argument.text) &&
                         i < narrowWords.size() && narrowWords[i] == argument.text;
        if (!argument.exact)
            argument.text.clear();
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

std::vector<std::string> utf8Of(const std::vector<Argument>& arguments) {
    std::vector<std::string> texts;
    for (const Argument& argument : arguments)
        texts.push_back(argument.utf8);
    return texts;
}

std::string refusalReason(const Argument& argument) {
    return "the name " + argument.utf8 +
           " holds characters that this system's code page cannot give exactly; nothing was "
           "copied";
}

std::string utf8FromCodePage(const std::string& text) {
    return widetext::toUtf8(wideFrom(CP_ACP, text, 0));
}

std::wstring wideFromUtf8(const std::string& text) {
    return widetext::fromUtf8(text);
}

} // namespace exactarguments
