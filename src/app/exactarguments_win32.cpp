#include "app/exactarguments_win32.h"

#include "core/commandline.h"

#include <windows.h>

namespace exactarguments {

namespace {

std::wstring wideFrom(UINT codePage, const std::string& text, DWORD flags = 0) {
    if (text.empty())
        return std::wstring();
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(codePage, flags, text.data(), size, nullptr, 0);
    if (length <= 0)
        return std::wstring();
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, flags, text.data(), size, &wide[0], length);
    return wide;
}

// `wide` in the code page; false when a character has no exact form there, or when the
// text is not valid UTF-16 (a lone surrogate). No best fit and no default character.
bool narrowExactly(UINT codePage, const std::wstring& wide, std::string* text) {
    text->clear();
    if (wide.empty())
        return true;
    // The process's code page is UTF-8 when the manifest took effect.
    const bool utf8 = codePage == CP_UTF8 || (codePage == CP_ACP && GetACP() == CP_UTF8);
    // UTF-8 refuses the flags and the default-character flag of the other code pages.
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* usedDefaultFlag = utf8 ? nullptr : &usedDefault;
    const int size = static_cast<int>(wide.size());
    const int length = WideCharToMultiByte(codePage, flags, wide.data(), size, nullptr, 0, nullptr,
                                           usedDefaultFlag);
    if (length <= 0 || usedDefault)
        return false;
    text->assign(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(codePage, flags, wide.data(), size, &(*text)[0], length, nullptr,
                        usedDefaultFlag);
    // Some code pages map several characters to one without using the default character.
    return !usedDefault && wideFrom(codePage, *text, MB_ERR_INVALID_CHARS) == wide;
}

// Every character that UTF-16 holds, a broken one as U+FFFD.
std::string lossyUtf8(const std::wstring& wide) {
    const int size = static_cast<int>(wide.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return std::string();
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, &text[0], length, nullptr, nullptr);
    return text;
}

} // namespace

std::vector<Argument> ofThisProcess() {
    // The UTF-16 line is what the user typed. Split as UTF-8: the bytes of its other
    // characters never look like a blank or a quote, so the words are those of the line.
    const std::wstring line = GetCommandLineW();
    std::string utf8Line;
    const bool validLine = narrowExactly(CP_UTF8, line, &utf8Line);
    if (!validLine) // shown with U+FFFD for its broken characters; then nothing is exact
        utf8Line = lossyUtf8(line);
    const std::vector<std::string> words = commandline::splitWindowsCommandLine(utf8Line);
    // What the "A" calls were given: each exact argument must be the same there.
    const std::vector<std::string> narrowWords =
        commandline::splitWindowsCommandLine(GetCommandLineA());

    std::vector<Argument> arguments;
    for (std::size_t i = 1; i < words.size(); ++i) {
        Argument argument;
        argument.utf8 = words[i];
        argument.exact = validLine &&
                         narrowExactly(CP_ACP, wideFrom(CP_UTF8, words[i]), &argument.text) &&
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
    return lossyUtf8(wideFrom(CP_ACP, text));
}

std::wstring wideFromUtf8(const std::string& text) {
    return wideFrom(CP_UTF8, text);
}

} // namespace exactarguments
