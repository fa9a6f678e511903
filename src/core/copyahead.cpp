#include "core/copyahead.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace copyrun {

namespace {

// Copies that kept the run waiting this long, several in a row, say that copies here take time
// (a share, a slow disk): from then on the run copies new files ahead on all its threads.
constexpr auto kSlowCopy = std::chrono::milliseconds(2);
constexpr int kSlowCopiesToCopyAhead = 3;
// Where copies take microseconds, new files are copied ahead too, on fewer threads: the copies
// then never make the run wait and the run never makes a copy wait, while more threads would
// only queue up for the target folder's lock.
constexpr int kQuickCopyThreads = 3;
// How far past the entry it shows the run looks for files to copy ahead, in copies: entries
// skipped (a name taken, a kept copy) must not make it walk a long list at every file.
constexpr std::size_t kLookAheadPerCopy = 4;

} // namespace

void EntryCopy::begin(const std::function<KeepAliveCopier::Job()>& ownJob) {
    if (!copy_)
        copy_ = copies_->copier_.start(ownJob());
}

bool EntryCopy::awaitTargetChecked(const FileJob& job, bool* unanswered) {
    return !begunAhead_ || job.checked.load(std::memory_order_acquire) ||
           copies_->copier_.awaitTargetChecked(copy_, unanswered);
}

void EntryCopy::confirm(bool keep) {
    copies_->copier_.confirm(copy_, keep);
}

bool EntryCopy::ended() const {
    return KeepAliveCopier::ended(copy_);
}

void EntryCopy::awaitEnded() {
    if (copy_)
        copies_->copier_.awaitEnded(copy_);
}

// Only the entry's own copies say how long copies take here: one begun ahead has had the
// time the run spent on the entries before it.
KeepAliveCopier::Outcome EntryCopy::finish(const KeepAliveCopier::ProgressView& showProgress) {
    const auto start = std::chrono::steady_clock::now();
    KeepAliveCopier::Outcome outcome = copies_->copier_.finish(copy_, showProgress);
    if (outcome.succeeded && !begunAhead_)
        copies_->ownCopyTook(std::chrono::steady_clock::now() - start);
    return outcome;
}

CopiesAhead::CopiesAhead(KeepAliveCopier& copier, int limit, bool fromTheStart)
    : copier_(copier), limit_(limit), fromTheStart_(fromTheStart) {}

// Only copies that got their files across say how long copies take here (one that failed may
// have waited for a busy machine, not for the target), and only several in a row: a single
// pause of a busy machine is no share.
void CopiesAhead::ownCopyTook(std::chrono::steady_clock::duration took) {
    slowCopiesInARow_ = took >= kSlowCopy ? slowCopiesInARow_ + 1 : 0;
    onAllThreads_ |= slowCopiesInARow_ >= kSlowCopiesToCopyAhead;
}

bool CopiesAhead::haveRoom() const {
    return limit_ > 1 && !oneAtATime_ && inFlight() < static_cast<std::size_t>(limit_);
}

// Each copy is written where no one sees it and named only once the run reaches its entry and
// confirms it. Skipped: an entry whose file name an earlier entry, or a copy still naming its
// file, shares (it would race for the same target: it waits for its turn), and an entry that
// waits for its turn anyway.
void CopiesAhead::begin(const FileList& files, std::size_t index, const TargetFolder& folder,
                        const CopyOptions& options, const Waits& waits) {
    const auto limit = static_cast<std::size_t>(limit_);
    std::set<std::string> names;
    for (const Confirmed& confirmed : confirmed_)
        names.insert(confirmed.targetKey);
    // One thread fewer than copies: the copier's own thread makes the last one, so that no
    // more than `limit_` files' buffers are ever in use.
    const int threads =
        onAllThreads_ || fromTheStart_ ? limit_ - 1 : std::min(kQuickCopyThreads, limit_ - 1);
    const std::size_t end = std::min(files.size(), index + 1 + kLookAheadPerCopy * limit);
    for (std::size_t j = index; j < end && inFlight() < limit; ++j) {
        const Entry& entry = files.at(j);
        const FileList::EntryId id = files.idAt(j);
        const bool nameTaken = !names.insert(targetNameKey(entry)).second;
        if (j == index || nameTaken || !entry.exact || !entry.refusal.empty() ||
            begun_.count(id) != 0 || waits(id))
            continue;
        Begun& copy = begun_[id];
        copy.job = jobFor(entry, folder.path, options);
        copy.job->parallel = true;
        copy.folder = folder;
        copy.copy = copier_.startAhead(newTargetJob(copy.job), threads);
    }
}

// A copy begun ahead that no longer applies (another source, or the folder the run copies to
// has changed) is dropped, never named.
EntryCopy CopiesAhead::take(Attempt& attempt, const Entry& entry) {
    const auto found = begun_.find(attempt.id);
    if (found == begun_.end())
        return EntryCopy(*this, nullptr);
    Begun copy = std::move(found->second);
    begun_.erase(found);
    if (!sameFolder(copy.folder, attempt.folder) || copy.job->source != entry.source) {
        copier_.drop(copy.copy);
        return EntryCopy(*this, nullptr);
    }
    attempt.job = copy.job;
    return EntryCopy(*this, std::move(copy.copy));
}

void CopiesAhead::leaveToName(Confirmed confirmed) {
    confirmed_.push_back(std::move(confirmed));
}

std::optional<CopiesAhead::Confirmed> CopiesAhead::takeFirst() {
    if (confirmed_.empty())
        return std::nullopt;
    Confirmed first = std::move(confirmed_.front());
    confirmed_.pop_front();
    return first;
}

std::optional<CopiesAhead::Confirmed> CopiesAhead::takeEnded() {
    if (confirmed_.empty() || !confirmed_.front().copy.ended())
        return std::nullopt;
    return takeFirst();
}

std::optional<CopiesAhead::Confirmed> CopiesAhead::takeToMakeRoom() {
    if (confirmed_.size() <= static_cast<std::size_t>(limit_) - 1)
        return std::nullopt;
    return takeFirst();
}

void CopiesAhead::dropAll() {
    for (auto& begun : begun_)
        copier_.drop(begun.second.copy);
    begun_.clear();
}

void CopiesAhead::dropGone(const FileList& files) {
    for (auto it = begun_.begin(); it != begun_.end();) {
        if (files.find(it->first) != FileList::npos) {
            ++it;
            continue;
        }
        copier_.drop(it->second.copy);
        it = begun_.erase(it);
    }
}

bool CopiesAhead::copyOneAtATime() {
    if (oneAtATime_)
        return false;
    oneAtATime_ = true;
    std::vector<KeepAliveCopier::Handle> dropped;
    for (const auto& begun : begun_)
        dropped.push_back(begun.second.copy);
    dropAll();
    // What they wrote is free room only once they have stopped and removed it, and the next
    // file, now copied alone, needs all the room there is. They stop at their next piece; the
    // wait is the window's, so a Stop still ends it.
    for (const KeepAliveCopier::Handle& copy : dropped)
        copier_.finish(copy);
    // Those confirmed before it go on to their end, whole or failed for room, before the next
    // file begins alone; their outcomes are shown in order as before.
    for (Confirmed& confirmed : confirmed_)
        confirmed.copy.awaitEnded();
    return true;
}

} // namespace copyrun
