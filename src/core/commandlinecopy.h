// The copies a command line asks for, made one after the other through the run's own file
// copy, and the message that tells how they went.
#pragma once

#include "core/commandline.h"

#include <functional>
#include <string>
#include <vector>

namespace commandlinecopy {

// A file that failed, with its own paths (spelt as the copy's) and why.
struct FileFailure {
    std::string source;
    std::string target;
    std::string reason;
};

// One copy's outcome: copied, or why not, with its side in front ("source: ..."). A folder
// among the sources is copied with everything below it: it counts as copied only when every
// file of its tree was, and the files that failed are listed in `failures` (then `reason` is
// empty: the folder was tried). A folder not tried at all has its `reason`.
struct Outcome {
    bool copied = false;
    std::string reason;
    std::vector<FileFailure> failures;
};

// Why the copy with this index must not be tried at all (a name the system cannot hold
// exactly), or empty.
using Refusal = std::function<std::string(std::size_t copy)>;

// Makes every copy of the plan once, in order, overwriting an existing target without a
// question, verified when the plan says so. Into a folder, a folder among the sources is walked
// as a dropped folder is and copied with its tree, its own folder made in the target folder;
// never into itself. No file is copied where another of the same command has just been
// copied: the second would replace the first. The copied files are then made durable, and
// one that cannot be fails.
std::vector<Outcome> copyAll(const commandline::StartPlan& plan,
                             const std::vector<commandline::PlannedCopy>& copies,
                             const Refusal& refusal = nullptr);

// What the command line shows of the copies (`shown`: the copies spelt as the user gave
// them): "Success" with every copy, or "Error" with every failed file. A single file copied
// to a file keeps its one-line texts, the reason of a failure apart. `text` lists them all,
// for a console; `boxText` lists the first kShownInBox and says how many more, so that a box
// of many files still fits the screen.
constexpr std::size_t kShownInBox = 10;
struct Report {
    bool copied = false;
    std::string text;
    std::string boxText;
    std::string reason;
};
Report reportOf(const commandline::StartPlan& plan,
                const std::vector<commandline::PlannedCopy>& shown,
                const std::vector<Outcome>& outcomes);

} // namespace commandlinecopy
