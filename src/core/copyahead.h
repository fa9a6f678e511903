// The copies of new files begun ahead of the entry the run shows, so that they are under way
// while the run waits on it: which entries get one and on how many threads, the copy an entry
// finds begun for it when the run reaches it, the confirmed ones that name their files while
// the run goes on, and the copies whose entries have gone.
#pragma once

#include "core/filejob.h"
#include "core/filelist.h"
#include "core/keepalivecopier.h"

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace copyrun {

class CopiesAhead;

// The copy of the entry the run has reached: the one begun ahead for it, or one of its own on
// the copier's thread, begun once the run knows that the entry is to be copied. Either goes:
// begin, target checked, confirm, finish.
class EntryCopy {
public:
    EntryCopy() = default;

    // A copy of the entry's own begins only once the entries before it are settled: its
    // question, its failure or its own copy come after theirs. One begun ahead goes on.
    bool beginsAfterEarlierEntries() const { return !begunAhead_; }

    // A copy begun ahead is under way already; the entry's own is begun here, with the job
    // that `ownJob` makes.
    void begin(const std::function<KeepAliveCopier::Job()>& ownJob);
    // Waits until the copy has looked at the target `job` tells of. The entry's own copy is
    // not waited for: it looks, then waits for confirm() by itself. False: the copier was
    // abandoned, or the copy was given up (then `*unanswered` is set).
    bool awaitTargetChecked(const FileJob& job, bool* unanswered);
    void confirm(bool keep);
    // Whether the run may go on to the next entries while this copy names its file: only a
    // copy begun ahead may, since the shown file's thread takes one job at a time.
    bool mayNameWhileTheRunGoesOn() const { return begunAhead_; }
    bool ended() const;
    // Waits for the copy's end; its outcome stays for finish().
    void awaitEnded();
    KeepAliveCopier::Outcome finish(const KeepAliveCopier::ProgressView& showProgress);

private:
    friend class CopiesAhead;
    EntryCopy(CopiesAhead& copies, KeepAliveCopier::Handle ahead)
        : copies_(&copies), copy_(std::move(ahead)), begunAhead_(copy_ != nullptr) {}

    CopiesAhead* copies_ = nullptr;
    KeepAliveCopier::Handle copy_; // null until the entry's own copy begins
    bool begunAhead_ = false;
};

class CopiesAhead {
public:
    // A copy whose entry the run has reached and confirmed, left to name its file while the
    // run goes on; its outcome is shown once every earlier entry's is.
    struct Confirmed {
        Attempt attempt;
        EntryCopy copy;
        std::string targetKey; // of the entry's target name: no other copy ahead may take it
    };
    // An entry that waits for its turn though it could be copied ahead (it keeps part of its
    // copy, say, and goes on from there when reached).
    using Waits = std::function<bool(FileList::EntryId)>;

    // At most `limit` files are copied at once (1: none ahead); `fromTheStart`: on all the
    // threads from the first file, not only once copies have made the run wait.
    CopiesAhead(KeepAliveCopier& copier, int limit, bool fromTheStart);

    // Whether another copy may begin ahead now.
    bool haveRoom() const;
    // Begins copies of the new files after the entry at `index` into `folder`.
    void begin(const FileList& files, std::size_t index, const TargetFolder& folder,
               const CopyOptions& options, const Waits& waits);
    // The copy for the entry the run has reached: the one begun ahead for it when it still
    // applies (the attempt then takes its job), else a copy of its own, not yet begun.
    EntryCopy take(Attempt& attempt, const Entry& entry);
    // The copy of the attempt's entry, confirmed, names its file while the run goes on.
    void leaveToName(Confirmed confirmed);
    // The first confirmed copy, taken to be settled: only once it has ended (takeEnded), in
    // any case (takeFirst), or only while as many are confirmed as may be left to name, so
    // that one more may be (takeToMakeRoom).
    std::optional<Confirmed> takeEnded();
    std::optional<Confirmed> takeFirst();
    std::optional<Confirmed> takeToMakeRoom();
    // The confirmed copies are no one's business any more (the copier was abandoned).
    void forgetConfirmed() { confirmed_.clear(); }
    // Drops the copies not yet confirmed, never named: all of them, or those whose entries
    // are no longer in `files`.
    void dropAll();
    void dropGone(const FileList& files);
    // Whether any copy begun ahead has not yet been settled: a copy now shares the disk.
    bool underWay() const { return !begun_.empty() || !confirmed_.empty(); }
    // The target's disk is full: no copies ahead from now on. False when that held already.
    bool copyOneAtATime();

private:
    friend class EntryCopy;
    struct Begun {
        std::shared_ptr<FileJob> job;
        KeepAliveCopier::Handle copy;
        TargetFolder folder;
    };
    std::size_t inFlight() const { return begun_.size() + confirmed_.size(); }
    // How long the entry's own copy, which got its file across, made the run wait.
    void ownCopyTook(std::chrono::steady_clock::duration took);

    KeepAliveCopier& copier_;
    const int limit_;
    const bool fromTheStart_;
    bool onAllThreads_ = false; // copies have made the run wait
    int slowCopiesInARow_ = 0;
    bool oneAtATime_ = false;
    std::map<FileList::EntryId, Begun> begun_;
    std::deque<Confirmed> confirmed_; // in list order
};

} // namespace copyrun
