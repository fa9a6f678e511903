// The copies a command line asks for, made one after the other through the run's own file
// copy, and the message that tells how they went.
#pragma once

#include "core/commandline.h"

#include <functional>
#include <string>
#include <vector>

namespace commandlinecopy {

// One copy's outcome: copied, or why not, with its side in front ("source: ...").
struct Outcome {
    bool copied = false;
    std::string reason;
};

// Why the copy with this index must not be tried at all (a name the system cannot hold
// exactly), or empty.
using Refusal = std::function<std::string(std::size_t copy)>;

// Makes every copy of the plan once, in order, overwriting an existing target without a
// question, verified when the plan says so; the copied targets are then made durable, and one
// that cannot be fails. Into a folder, a folder among the sources is not copied, and neither is a
// source whose target another source of the same command has just been copied to: the second would
// replace the first.
std::vector<Outcome> copyAll(const commandline::StartPlan& plan,
                             const std::vector<commandline::PlannedCopy>& copies,
                             const Refusal& refusal = nullptr);

// What the command line shows of the copies (`shown`: the copies spelt as the user gave
// them): "Success" with every copy, or "Error" with every failed one. A single file copied
// to a file keeps its one-line texts, the reason of a failure apart.
struct Report {
    bool copied = false;
    std::string text;
    std::string reason;
};
Report reportOf(const commandline::StartPlan& plan,
                const std::vector<commandline::PlannedCopy>& shown,
                const std::vector<Outcome>& outcomes);

} // namespace commandlinecopy
