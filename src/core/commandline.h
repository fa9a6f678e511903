// The command-line rules: which arguments count, the silent switch, what the start does
// with them, and the texts it shows. Pure functions, no I/O.
#pragma once

#include <cstddef>
#include <functional>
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
    CommandLineCopy, // two or more names: copy a file to a file, or files into a folder
    EndAtOnce,       // one argument, the silent switch
    UsageThenWindow, // one other argument
    Refused,         // three or more names whose last is not an existing folder
};

struct StartPlan {
    StartAction action = StartAction::OpenWindow;
    bool silent = false; // decided by the last argument
    bool verify = false; // "-v" or "/v" after the names: each copy is read back and compared
    // The names to copy and the target, as indices into the arguments, so that a caller
    // that keeps each name in two spellings (Windows) takes the one it needs.
    std::vector<std::size_t> sources;
    std::size_t target = 0;
    bool intoFolder = false; // the target is a folder; each source keeps its own name there
};

// Whether the argument with this index names an existing folder. Asked only of the name
// that would be the target.
using IsExistingFolder = std::function<bool(std::size_t argument)>;

// Two names copy the first to the second, or into it when it is an existing folder. Three or
// more names (not counting the switches at the end: "-v" or "/v" after the first two
// arguments, and the silent switch) copy into the last one, which must be an existing folder:
// otherwise nothing is copied, since taking the first two as source and target would overwrite the
// second name, a source itself.
StartPlan planStart(const std::vector<std::string>& arguments,
                    const IsExistingFolder& isExistingFolder);

// One copy of a plan: a source and its target path.
struct PlannedCopy {
    std::string source;
    std::string target;
};

// The plan's copies spelt in `names` (the arguments, in the spelling the caller needs): into
// a folder, each source's file name after the folder, with one separator between them.
std::vector<PlannedCopy> copiesOf(const StartPlan& plan, const std::vector<std::string>& names);

// The program's exit statuses. Only a failed copy and a start that cannot show its window end
// with kExitFailed, so that a script sees them.
constexpr int kExitSucceeded = 0;
constexpr int kExitFailed = 1;

// Exact message texts; line breaks are the two bytes LF then CR.
std::string successText(const std::string& source, const std::string& target,
                        bool verified = false);
std::string errorText(const std::string& source, const std::string& target);
std::string usageText();
// Why a start with several names copies nothing: `folder` is the last name.
std::string notAFolderReason(const std::string& folder);
// The "Error" message of a copy from several names: every failed copy with its reason on the
// line after it; past `most` of them, one line says how many more failed.
std::string failuresText(const std::vector<PlannedCopy>& failed,
                         const std::vector<std::string>& reasons,
                         std::size_t most = static_cast<std::size_t>(-1));
// The "Success" message of copies into a folder: "OK !", then one line per copy; past `most`
// of them, one line says how many more were copied; "verified" after them when they were.
std::string successText(const std::vector<PlannedCopy>& copied,
                        std::size_t most = static_cast<std::size_t>(-1), bool verified = false);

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
