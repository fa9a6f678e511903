#include "core/commandlinecopy.h"

#include "core/doKestrinUnit.h"
#include "core/failureside.h"
#include "core/folderwalk.h"
#include "core/pathnames.h"
#include "core/platform/durable.h"
#include "core/platform/files.h"

#include <set>
#include <utility>

namespace commandlinecopy {

namespace {

// Which file a path names, its place only: a later copy changes its size and time.
using Place = std::pair<std::uint64_t, std::uint64_t>;

bool placeOf(const std::string& path, Place& place) {
    const platform::FileIdentity identity = platform::identityOfPath(path);
    place = {identity.volume, identity.file};
    return identity.known();
}

// Deepest a target folder is looked up for the source folder; a loop of links ends there.
constexpr int kMostFolderLevels = 4096;

// Whether `folder` is `source` or lies below it, followed up through its parents as the
// system resolves "..": a folder copied there would be copied into itself.
bool liesIn(const std::string& folder, const std::string& source) {
    Place own;
    if (!placeOf(source, own))
        return false;
    std::string path = pathnames::withoutFinalSeparator(folder);
    Place here;
    if (!placeOf(path, here))
        return false;
    for (int level = 0; level < kMostFolderLevels; ++level) {
        if (here == own)
            return true;
        path = pathnames::targetPathFor(path, "..");
        Place parent;
        if (!placeOf(path, parent) || parent == here)
            return false; // the root
        here = parent;
    }
    return false;
}

// The copies of one command, with the files it has written so far.
class Copier {
public:
    explicit Copier(const copyrun::RunOptions& options) : options_(options) {}

    // The copy of the plan that the next calls make.
    void beginCopy(std::size_t copy) { copy_ = copy; }

    // Copies one file, unless another copy of this command has just written its target.
    Outcome copyFile(const std::string& source, const std::string& target) {
        Outcome outcome;
        Place place;
        if (placeOf(target, place) && made_.count(place) != 0) {
            outcome.reason = std::string(failureside::kTarget) +
                             "another file of this command was just copied under this name";
            return outcome;
        }
        platform::CopyControl control;
        const doKestrinUnit::Result result =
            doKestrinUnit::copyFile(source, target, options_, control);
        outcome.copied = result.outcome == doKestrinUnit::Outcome::Copied;
        outcome.reason = result.reason;
        if (outcome.copied && placeOf(target, place))
            made_.insert(place);
        if (outcome.copied)
            written_.push_back({copy_, {source, target, std::string()}});
        return outcome;
    }

    // Copies a folder into the folder `target` ends in, with every file below it, as a run
    // copies a dropped folder's entries: its folders made like the source's as they are
    // needed, an empty folder made, what cannot be copied failed with its reason.
    Outcome copyFolder(const std::string& source, const std::string& target) {
        Outcome outcome;
        const std::string folder = pathnames::folderPartOf(target);
        if (liesIn(folder, source)) {
            outcome.reason = std::string(failureside::kTargetFolder) +
                             "inside the folder to copy, which cannot be copied into itself";
            return outcome;
        }
        for (const copyrun::Entry& entry : folderwalk::walkFolder(source)) {
            const std::string path = pathnames::pathInFolder(folder, copyrun::targetNameOf(entry));
            std::string reason = entry.refusal;
            if (reason.empty() && folderwalk::makeTargetFolders(folder, entry, &reason) &&
                !entry.isFolder) {
                Outcome file = copyFile(entry.source, path);
                if (!file.copied)
                    reason = std::move(file.reason);
            }
            if (!reason.empty())
                outcome.failures.push_back({entry.source, path, std::move(reason)});
        }
        outcome.copied = outcome.failures.empty();
        return outcome;
    }

    // "OK !" only once the files are on the disk: one sync for them all (per file system). A
    // file that cannot be made durable fails its copy.
    void makeDurable(const std::vector<commandline::PlannedCopy>& copies,
                     std::vector<Outcome>& outcomes) const {
        std::vector<std::string> targets;
        for (const auto& file : written_)
            targets.push_back(file.second.target);
        const std::vector<std::string> failures = platform::makeDurable(targets);
        for (std::size_t k = 0; k < written_.size(); ++k) {
            if (failures[k].empty())
                continue;
            const FileFailure& file = written_[k].second;
            Outcome& outcome = outcomes[written_[k].first];
            const std::string reason =
                failureside::reasonWithSide({platform::FailedSide::Target, failures[k]});
            outcome.copied = false;
            if (file.target == copies[written_[k].first].target)
                outcome.reason = reason;
            else // a file of a folder copied with its tree
                outcome.failures.push_back({file.source, file.target, reason});
        }
    }

private:
    copyrun::RunOptions options_;
    std::size_t copy_ = 0;
    std::set<Place> made_;
    std::vector<std::pair<std::size_t, FileFailure>> written_; // by the copy that wrote them
};

} // namespace

std::vector<Outcome> copyAll(const commandline::StartPlan& plan,
                             const std::vector<commandline::PlannedCopy>& copies,
                             const Refusal& refusal) {
    std::vector<Outcome> outcomes;
    outcomes.reserve(copies.size());
    copyrun::RunOptions options = copyrun::kCommandLineOptions;
    options.copy.verifyAfterCopy = plan.verify;
    Copier copier(options);
    for (std::size_t i = 0; i < copies.size(); ++i) {
        const commandline::PlannedCopy& copy = copies[i];
        copier.beginCopy(i);
        Outcome outcome;
        if (refusal)
            outcome.reason = refusal(i);
        if (!outcome.reason.empty()) {
            // refused as it stands
        } else if (plan.intoFolder &&
                   platform::lookUpEntry(copy.source) == platform::EntryKind::Folder) {
            outcome = copier.copyFolder(copy.source, copy.target);
        } else {
            outcome = copier.copyFile(copy.source, copy.target);
        }
        outcomes.push_back(std::move(outcome));
    }
    copier.makeDurable(copies, outcomes);
    return outcomes;
}

Report reportOf(const commandline::StartPlan& plan,
                const std::vector<commandline::PlannedCopy>& shown,
                const std::vector<Outcome>& outcomes) {
    Report report;
    std::vector<commandline::PlannedCopy> failed;
    std::vector<std::string> reasons;
    for (std::size_t i = 0; i < shown.size() && i < outcomes.size(); ++i) {
        const Outcome& outcome = outcomes[i];
        if (outcome.copied)
            continue;
        if (outcome.failures.empty()) {
            failed.push_back(shown[i]);
            reasons.push_back(outcome.reason);
        }
        for (const FileFailure& failure : outcome.failures) {
            failed.push_back({failure.source, failure.target});
            reasons.push_back(failure.reason);
        }
    }
    report.copied = failed.empty() && !shown.empty();
    if (report.copied && !plan.intoFolder) {
        report.text = commandline::successText(shown[0].source, shown[0].target, plan.verify);
    } else if (report.copied) {
        report.text = commandline::successText(shown, static_cast<std::size_t>(-1), plan.verify);
        report.boxText = commandline::successText(shown, kShownInBox, plan.verify);
    } else if (failed.size() == 1) {
        report.text = commandline::errorText(failed[0].source, failed[0].target);
        report.reason = reasons[0];
    } else {
        report.text = commandline::failuresText(failed, reasons);
        report.boxText = commandline::failuresText(failed, reasons, kShownInBox);
    }
    if (report.boxText.empty())
        report.boxText = report.text;
    return report;
}

} // namespace commandlinecopy
