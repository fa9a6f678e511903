/*
 * Converts text between the process's code page, UTF-8 and UTF-16, and reports whether narrowing
 * kept every character. toCodePage tries the code page first and falls back to UTF-8. Its result
 * must stay with the text, because showable needs it to pick the matching way back.
 */
#include "win32/widetext.h"

#include <windows.h>

namespace widetext {

namespace {

// CP_ACP is only an alias, so the active code page has to be asked for: it can itself be UTF-8.
bool isUtf8(UINT codePage) {
    return codePage == CP_UTF8 || (codePage == CP_ACP && GetACP() == CP_UTF8);
}

} // namespace

// An empty result means empty input or a failed conversion; callers tell them apart by looking at
// the input.
std::wstring wideFrom(unsigned codePage, const std::string& text, unsigned long flags) {
    if (text.empty())
        return std::wstring();
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(codePage, flags, text.data(), size, nullptr, 0);
    if (length <= 0)
        return std::wstring();
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, flags, text.data(), size, wide.data(), length);
    return wide;
}

// On false, `text` may be empty or hold an inexact conversion, so it must not be used.
bool narrowExactly(unsigned codePage, const std::wstring& wide, std::string* text) {
    text->clear();
    if (wide.empty())
        return true;
    // UTF-8 refuses the flags and the default-character flag of the other code pages.
    const bool utf8 = isUtf8(codePage);
    const DWORD flags = exactNarrowingFlags(codePage);
    BOOL usedDefault = FALSE;
    BOOL* usedDefaultFlag = utf8 ? nullptr : &usedDefault;
    const int size = static_cast<int>(wide.size());
    const int length = WideCharToMultiByte(codePage, flags, wide.data(), size, nullptr, 0, nullptr,
                                           usedDefaultFlag);
    if (length <= 0 || usedDefault)
        return false;
    text->assign(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(codePage, flags, wide.data(), size, text->data(), length, nullptr,
                        usedDefaultFlag);
    // Some code pages map several characters to one without using the default character:
    // only a strict way back to the very same text proves the name.
    return !usedDefault && wideFrom(codePage, *text, MB_ERR_INVALID_CHARS) == wide;
}

// For UTF-8 a lone surrogate makes the conversion fail; elsewhere look-alike substitutes are
// refused.
unsigned long exactNarrowingFlags(unsigned codePage) {
    return isUtf8(codePage) ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
}

std::wstring toWide(const std::string& codePageText) {
    const std::wstring strict = wideFrom(CP_ACP, codePageText, MB_ERR_INVALID_CHARS);
    // Nothing from text that was not empty means the strict pass met invalid bytes; the lenient
    // pass then still gives something to show.
    if (!strict.empty() || codePageText.empty())
        return strict;
    return wideFrom(CP_ACP, codePageText, 0);
}

// With code page 1252, "é" becomes the single byte E9 and the result is true; a Cyrillic letter
// has no place there, so the text becomes UTF-8 and the result is false.
bool toCodePage(const std::wstring& wide, std::string* text) {
    if (narrowExactly(CP_ACP, wide, text))
        return true;
    *text = toUtf8(wide);
    return false;
}

std::wstring showable(const std::string& text, bool exact) {
    return exact ? toWide(text) : fromUtf8(text);
}

std::wstring fromUtf8(const std::string& utf8) {
    return wideFrom(CP_UTF8, utf8, 0);
}

// Every character that UTF-16 holds; a broken one as U+FFFD.
std::string toUtf8(const std::wstring& wide) {
    if (wide.empty())
        return std::string();
    const int size = static_cast<int>(wide.size());
    // The first call only measures, as the lengths differ: "é" is one UTF-16 unit but two bytes.
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return std::string();
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), length, nullptr, nullptr);
    return text;
}

} // namespace widetext
