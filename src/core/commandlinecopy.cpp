#include "core/commandlinecopy.h"

#include "core/failureside.h"
#include "core/filecopy.h"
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
                filecopy::copyFile(copy.source, copy.target, copyrun::kCommandLineOptions, control);
            outcome.copied = result.outcome == filecopy::Outcome::Copied;
            outcome.reason = result.reason;
            if (outcome.copied && placeOf(copy.target, target))
                made.push_back(target);
        }
        outcomes.push_back(std::move(outcome));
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
        report.text = plan.intoFolder ? commandline::successText(shown)
                                      : commandline::successText(shown[0].source, shown[0].target);
    } else if (failed.size() == 1) {
        report.text = commandline::errorText(failed[0].source, failed[0].target);
        report.reason = reasons[0];
    } else {
        report.text = commandline::failuresText(failed, reasons);
    }
    return report;
}

} // namespace commandlinecopy
