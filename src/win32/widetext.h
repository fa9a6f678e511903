// The one place where the Win32 window converts texts between the core and the system. The
// core keeps paths as bytes in the process's code page (UTF-8 where the manifest took
// effect); the window hands every text to the system, and takes every text from it, in
// UTF-16 through the W calls: GDI's narrow calls draw in the font's code page, not the
// process's, and a narrow dialog gives a name the code page lacks as a look-alike.
#pragma once

#include <string>

namespace widetext {

// A text of the core in UTF-16, for showing. Bytes that are no text in the code page show
// as U+FFFD (a name read from Kestrin.ini that another code page wrote).
std::wstring toWide(const std::string& codePageText);

// A name the system gave, in the process's code page: true only when it converts back to
// exactly `wide` (no best fit, no default character, no broken UTF-16). Otherwise false,
// and `text` is the name in UTF-8, for showing only: such a name is never given to a file
// call (see showable).
bool toCodePage(const std::wstring& wide, std::string* text);

// A text as the window stores it, in UTF-16: `exact` says whether it is in the code page
// (toCodePage gave true) or the UTF-8 stand-in of a name the code page cannot hold.
std::wstring showable(const std::string& text, bool exact);

// The general forms, for the start's command line as well. `codePage`: a Windows code page
// (CP_ACP, CP_UTF8, ...); `flags` those of MultiByteToWideChar. Empty when nothing converts.
std::wstring wideFrom(unsigned codePage, const std::string& text, unsigned long flags);
// `wide` in `codePage`; false when a character has no exact form there, or when the text is
// not valid UTF-16 (a lone surrogate). No best fit and no default character.
bool narrowExactly(unsigned codePage, const std::wstring& wide, std::string* text);
// The flags of WideCharToMultiByte for narrowExactly in `codePage` (CP_ACP: the process's).
// UTF-8 takes only WC_ERR_INVALID_CHARS; Windows refuses that flag for every other code page
// (Wine does not), where WC_NO_BEST_FIT_CHARS is the one that keeps look-alikes out.
unsigned long exactNarrowingFlags(unsigned codePage);

// UTF-8 (the layout's and the program's own fixed texts) and UTF-16.
std::wstring fromUtf8(const std::string& utf8);
std::string toUtf8(const std::wstring& wide);

} // namespace widetext
