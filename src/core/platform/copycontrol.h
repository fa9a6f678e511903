// One copy's line to whoever started it, passed by hand into the copy: where its progress
// goes, whether it has been given up, whether its new file may get its name, and on which
// side it failed. Nothing of it lives in the thread that copies, so copies on several threads
// never see each other's decisions.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

struct KeptCopy;

// Told how many bytes have reached the target so far and how large the source was when the
// copy began (0 when unknown). Called on the copying thread, after each piece of data.
using ProgressFunction = std::function<void(std::int64_t copied, std::int64_t total)>;

// Which side of a copy a failure belongs to: the file read, the existing file under the
// target's name, or the folder a new file is made in.
enum class FailedSide { None, Source, Target, TargetFolder };

struct CopyFailure {
    FailedSide side = FailedSide::None;
    std::string reason;  // the system's words, or this layer's ("not a regular file")
    bool noRoom = false; // the file system had no room left (a full disk, a quota reached)
};

// The reason of a copy that was given up, the same on every system.
extern const char* const kCopyAbandoned; // "copy abandoned"

class CopyControl {
public:
    CopyControl();
    explicit CopyControl(ProgressFunction progress);
    ~CopyControl();
    CopyControl(const CopyControl&) = delete;
    CopyControl& operator=(const CopyControl&) = delete;

    // On the copying thread, after each piece of data.
    void reportProgress(std::int64_t copied, std::int64_t total) const {
        if (progress_)
            progress_(copied, total);
    }
    bool wantsProgress() const { return static_cast<bool>(progress_); }

    // From any thread: the copy stops at its next piece of data, fails with kCopyAbandoned
    // and leaves nothing behind. A piece already under way ends first.
    void abandon();
    bool abandoned() const { return abandoned_.load(std::memory_order_relaxed); }
    // The same, but a new file's unfinished content is kept for a later attempt (a second
    // Stop): the copy fails as abandoned and leaves what arrived in keptCopy().
    void interrupt();
    bool keepsWhatArrived() const { return keepWhatArrived_.load(); }
    // From any thread, after interrupt(): what arrived is not kept after all; the copy leaves
    // nothing behind, as after abandon(). For a copy left to its thread, which no one will
    // ask for what it kept.
    void dropWhatArrived() {
        keepWhatArrived_.store(false);
        abandon();
    }

    // What an earlier attempt kept, handed in before the copy: a copy of the same file may go
    // on from it where that is safe, and drops it otherwise. After a copy that failed midway,
    // what it kept for the next attempt (nothing after a success or an abandon).
    void keep(std::unique_ptr<KeptCopy> kept);
    std::unique_ptr<KeptCopy> takeKept();

    // Before the copy begins: a new file it makes gets its name only once decideNaming() has
    // said yes. Without this call the copy names its file as soon as it is complete.
    void awaitNamingDecision() { verdict_.store(kPending); }
    // From any thread; wakes a copy that waits for it.
    void decideNaming(bool keep);
    // On the copying thread, before the complete file gets its name: waits for the decision
    // where one was asked for. False when told no or abandoned.
    bool mayName();

    // Where someone waits for the copy to have looked at its target before it ends: set
    // before the copy begins; reportTargetChecked() calls it on the copying thread.
    void onTargetChecked(std::function<void()> heard) { targetChecked_ = std::move(heard); }
    void reportTargetChecked() const {
        if (targetChecked_)
            targetChecked_();
    }

    // Where someone shows that the copy begins anew because the source changed since the
    // attempt whose bytes were kept (resumeOffset's sourceChanged): set before the copy
    // begins; reportBegunAnew() calls it on the copying thread, before the first byte.
    void onBegunAnew(std::function<void()> heard) { begunAnew_ = std::move(heard); }
    void reportBegunAnew() const {
        if (begunAnew_)
            begunAnew_();
    }

    // Set before the copy by a caller that has just looked the target up and found nothing
    // there: the copy need not look again before it begins (on a share each look is a
    // request; under Wine a name that is not there costs a read of the whole folder). What
    // comes under the name meanwhile still fails the naming.
    void setTargetKnownMissing(bool missing) { targetMissing_ = missing; }
    bool targetKnownMissing() const { return targetMissing_; }

    // The hidden name under which the copy writes its new file just now (empty: none, or an
    // anonymous file). Set and cleared by the platform layer on the copying thread; read by
    // whoever gave the copy up and can wait no longer for its thread to remove the file.
    void noteHiddenFile(std::string path) {
        const std::lock_guard<std::mutex> lock(mutex_);
        hiddenFile_ = std::move(path);
    }
    std::string hiddenFile() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return hiddenFile_;
    }

    // Kept by the platform layer where the copy failed, read by the caller afterwards.
    void fail(FailedSide side, std::string reason, bool noRoom = false) {
        failure_.side = side;
        failure_.reason = std::move(reason);
        failure_.noRoom = noRoom;
    }
    const CopyFailure& failure() const { return failure_; }

private:
    enum : int { kGranted, kPending, kKeep, kDrop };

    void wakeWaiter();

    ProgressFunction progress_;
    std::function<void()> targetChecked_;
    std::function<void()> begunAnew_;
    std::atomic<bool> abandoned_{false};
    std::atomic<bool> keepWhatArrived_{false};
    std::unique_ptr<KeptCopy> kept_;
    std::atomic<int> verdict_{kGranted};
    bool targetMissing_ = false;
    // The copy sleeps on `wake_` only after watching a short while; then a decision or an
    // abandon must notify it.
    std::atomic<bool> asleep_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    CopyFailure failure_;
    std::string hiddenFile_; // under mutex_
};

} // namespace platform
