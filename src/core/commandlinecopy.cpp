#include "core/commandlinecopy.h"

#include "core/failureside.h"
#include "core/filecopy.h"
#include "core/platform/durable.h"
#include "core/platform/files.h"

#include <algorithm>

namespace commandlinecopy {

namespace {

// Which file a path names, its place only: a later copy changes its size and time.
struct Place {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    bool operator==(const Place& other) const {
        return volume == other.volume && file == other.file;
    }
};

bool placeOf(const std::string& path, Place& place) {
    const platform::FileIdentity identity = platform::identityOfPath(path);
    place = {identity.volume, identity.file};
    return identity.known();
}

} // namespace

std::vector<Outcome> copyAll(const commandline::StartPlan& plan,
                             const std::vector<commandline::PlannedCopy>& copies,
                             const Refusal& refusal) {
    std::vector<Outcome> outcomes;
    outcomes.reserve(copies.size());
    std::vector<Place> made; // the files this command has written so far
    copyrun::RunOptions options = copyrun::kCommandLineOptions;
    options.copy.verifyAfterCopy = plan.verify;
    for (std::size_t i = 0; i < copies.size(); ++i) {
        const commandline::PlannedCopy& copy = copies[i];
        Outcome outcome;
        Place target;
        if (refusal)
            outcome.reason = refusal(i);
        if (!outcome.reason.empty()) {
            // refused as it stands
        } else if (plan.intoFolder &&
                   platform::lookUpEntry(copy.source) == platform::EntryKind::Folder) {
            outcome.reason = std::string(failureside::kSource) +
                             "is a folder; the command line copies files only (drop the folder "
                             "on the window's list to copy it with its files)";
        } else if (placeOf(copy.target, target) &&
                   std::find(made.begin(), made.end(), target) != made.end()) {
            outcome.reason = std::string(failureside::kTarget) +
                             "another file of this command was just copied under this name";
        } else {
            platform::CopyControl control;
            const filecopy::Result result =
                filecopy::copyFile(copy.source, copy.target, options, control);
            outcome.copied = result.outcome == filecopy::Outcome::Copied;
            outcome.reason = result.reason;
            if (outcome.copied && placeOf(copy.target, target))
                made.push_back(target);
        }
        outcomes.push_back(std::move(outcome));
    }
    // "OK !" only once the copies are on the disk: one sync for them all.
    std::vector<std::size_t> copied;
    std::vector<std::string> targets;
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        if (outcomes[i].copied) {
            copied.push_back(i);
            targets.push_back(copies[i].target);
        }
    }
    const std::vector<std::string> failures = platform::makeDurable(targets);
    for (std::size_t k = 0; k < copied.size(); ++k) {
        if (failures[k].empty())
            continue;
        outcomes[copied[k]].copied = false;
        outcomes[copied[k]].reason =
            failureside::reasonWithSide({platform::FailedSide::Target, failures[k]});
    }
    return outcomes;
}

Report reportOf(const commandline::StartPlan& plan,
                const std::vector<commandline::PlannedCopy>& shown,
                const std::vector<Outcome>& outcomes) {
    Report report;
    std::vector<commandline::PlannedCopy> failed;
    std::vector<std::string> reasons;
    for (std::size_t i = 0; i < shown.size() && i < outcomes.size(); ++i) {
        if (!outcomes[i].copied) {
            failed.push_back(shown[i]);
            reasons.push_back(outcomes[i].reason);
        }
    }
    report.copied = failed.empty() && !shown.empty();
    if (report.copied) {
        report.text = plan.intoFolder
                          ? commandline::successText(shown, plan.verify)
                          : commandline::successText(shown[0].source, shown[0].target, plan.verify);
    } else if (failed.size() == 1) {
        report.text = commandline::errorText(failed[0].source, failed[0].target);
        report.reason = reasons[0];
    } else {
        report.text = commandline::failuresText(failed, reasons);
    }
    return report;
}

} // namespace commandlinecopy
