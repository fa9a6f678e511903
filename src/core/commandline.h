// The command-line rules: which arguments count, the silent switch, what the start does
// with them, and the texts it shows. Pure functions, no I/O.
#pragma once

#include <string>
#include <vector>

namespace commandline {

// The arguments after the program's name as the OS hands them, empty ones dropped.
std::vector<std::string> argumentsFrom(int argc, const char* const* argv);

// Splits a whole command line by the Windows run-time rules: characters 1 to 32 separate
// words, double quotes group and are dropped, the backslash is ordinary, empty words do not
// count. The first word is the program's name. For a Windows build; Linux uses the vector.
std::vector<std::string> splitWindowsCommandLine(const std::string& line);

// True when the argument begins with "-s" or "/s" (case-sensitive).
bool isSilentSwitch(const std::string& argument);
// True for "-v" or "/v", exactly.
bool isVerifySwitch(const std::string& argument);

enum class StartAction {
    OpenWindow,      // no arguments
    CommandLineCopy, // two or more: copy argument 1 to argument 2
    EndAtOnce,       // one argument, the silent switch
    UsageThenWindow, // one other argument
};

struct StartPlan {
    StartAction action = StartAction::OpenWindow;
    bool silent = false; // decided by the last argument
    bool verify = false; // "-v" or "/v" after the two names: the copy is read back and compared
    std::string source;
    std::string target;
};

StartPlan planStart(const std::vector<std::string>& arguments);

// The program's exit statuses. Only a failed copy and a start that cannot show its window end
// with kExitFailed, so that a script sees them.
constexpr int kExitSucceeded = 0;
constexpr int kExitFailed = 1;

// Exact message texts; line breaks are the two bytes LF then CR.
std::string successText(const std::string& source, const std::string& target,
                        bool verified = false);
std::string errorText(const std::string& source, const std::string& target);
std::string usageText();

// A message as a terminal shows it: each LF CR pair becomes one LF, and the text ends in a
// newline. For a start without a display.
std::string consoleText(const std::string& message);
// The same, followed by the reason of a failure on a line of its own (nothing when empty).
std::string consoleText(const std::string& message, const std::string& reason);

// A message as a Windows box shows it cleanly: each LF CR pair becomes the system's own CR LF.
std::string boxText(const std::string& message);
// The same, then an empty line and the reason of a failure (nothing when it is empty).
std::string boxText(const std::string& message, const std::string& reason);

constexpr const char* kSuccessCaption = "Success";
constexpr const char* kErrorCaption = "Error";
constexpr const char* kUsageCaption = "Parameter mismatch";

} // namespace commandline
