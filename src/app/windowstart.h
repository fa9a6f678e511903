// The part of the start that needs Qt's GUI: the result box of a command-line copy and the
// window. It is built as a module beside the program file and loaded only on those paths,
// so that a silent copy never pays for loading the GUI libraries.
#pragma once

#include <cstddef>

extern "C" {

// Reports a command-line copy: a box with the caption "Success" or "Error" when a display
// is available, else the text on standard output (success) or standard error (failure).
// `reason` says why a copy failed (empty after a success): the box shows it as its detail,
// the console on a line after the text. The box shows `boxText`, the text cut short to fit
// the screen; the console the whole `text`. Returns when the box is confirmed.
using ReportCopyFunction = void (*)(const char* programName, const char* text, std::size_t length,
                                    const char* boxText, std::size_t boxLength, bool copied,
                                    const char* reason, std::size_t reasonLength);

// Reports a command line that copies nothing: the usage box (caption "Parameter mismatch")
// with `reason` as its detail, else the usage text and the reason on standard error.
using ReportRefusalFunction = void (*)(const char* programName, const char* reason,
                                       std::size_t reasonLength);

// Opens the window, after the usage box when `usage` is set. (A silent start never gets
// here: a lone switch ends the program and a copy ends before any window.) Without a
// display it explains that on standard error. Calls `windowClosed`, when given, once the
// window has closed, the folders stored. Returns the exit status.
using RunWindowFunction = int (*)(const char* programName, bool usage, void (*windowClosed)());

void kestrinReportCopy(const char* programName, const char* text, std::size_t length,
                       const char* boxText, std::size_t boxLength, bool copied, const char* reason,
                       std::size_t reasonLength);
void kestrinReportRefusal(const char* programName, const char* reason, std::size_t reasonLength);
int kestrinRunWindow(const char* programName, bool usage, void (*windowClosed)());
}
