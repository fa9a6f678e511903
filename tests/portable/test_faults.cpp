// The fault seam itself: the tests of the copy run arm it once and let several copies run
// through it at once (copies ahead on the copier's pool), so a count it loses or doubles
// between threads shows there as a copy that failed or went through when it should not.
#include "core/platform/faults.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

#ifndef _WIN32
#include "childprocess.h"
#include "rows.h"
#include "testfiles.h"
#endif

using platform::faults::Call;

namespace {

constexpr int kThreads = 8;
constexpr int kCallsEach = 40000;

// Every thread makes its calls of `call` through the seam at once; the number that failed,
// and whether each failure carried the armed error.
struct Outcome {
    int failed = 0;
    bool wrongError = false;
};

Outcome callFromManyThreads(Call call, int error) {
    std::atomic<int> failed{0};
    std::atomic<bool> wrongError{false};
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            // All start together, so that their calls overlap rather than follow each other.
            ready.fetch_add(1);
            while (ready.load() < kThreads)
                std::this_thread::yield();
            for (int i = 0; i < kCallsEach; ++i) {
                int got = 0;
                if (platform::faults::detail::shouldFail(call, &got)) {
                    failed.fetch_add(1);
                    if (got != error)
                        wrongError.store(true);
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    return {failed.load(), wrongError.load()};
}

class FaultSeam : public ::testing::Test {
protected:
    void SetUp() override { platform::faults::reset(); }
    void TearDown() override { platform::faults::reset(); }
};

TEST_F(FaultSeam, EveryNthCallFailsExactlyWhenManyThreadsCall) {
    for (const int period : {1, 2, 7, 1000}) {
        platform::faults::failEvery(Call::Write, period, EIO);
        const Outcome outcome = callFromManyThreads(Call::Write, EIO);
        EXPECT_EQ(outcome.failed, kThreads * kCallsEach / period) << "every " << period;
        EXPECT_FALSE(outcome.wrongError);
        platform::faults::reset();
    }
}

TEST_F(FaultSeam, TheNthCallFailsOnceWhenManyThreadsCall) {
    platform::faults::failCall(Call::Read, 5000, ENOSPC);
    const Outcome outcome = callFromManyThreads(Call::Read, ENOSPC);
    EXPECT_EQ(outcome.failed, 1);
    EXPECT_FALSE(outcome.wrongError);
}

TEST_F(FaultSeam, ArmingOneCallLeavesTheOthersAlone) {
    platform::faults::failEvery(Call::Write, 1, EIO);
    EXPECT_EQ(callFromManyThreads(Call::Read, EIO).failed, 0);
}

TEST_F(FaultSeam, ResetDisarms) {
    platform::faults::failEvery(Call::Cut, 1, EIO);
    platform::faults::reset();
    EXPECT_EQ(callFromManyThreads(Call::Cut, EIO).failed, 0);
}

#ifndef _WIN32
struct SyscallRule {
    const char* name;
    const char* rule; // for fsync
    int failed;       // of 8 threads' 1,000 calls each
};

class SyscallSeam : public ::testing::TestWithParam<SyscallRule> {};

// The seam loaded into another program is counted the same way: a program whose threads
// call at once never sees a rule misbehave more often than it says. A lost race is rare in
// one program's run, so the case runs it several times.
TEST_P(SyscallSeam, CountsExactlyWhenManyThreadsCall) {
    testfiles::TempFolder folder;
    const std::string file = folder.file("synced");
    ASSERT_TRUE(testfiles::writeFile(file, "x"));
    for (int run = 0; run < 10; ++run) {
        testsupport::StartedProgram probe({KESTRIN_SEAMPROBE, file, "8", "1000"},
                                          {std::string("LD_PRELOAD=") + KESTRIN_SYSCALL_FAULTS,
                                           std::string("KESTRIN_FAULTS=") + GetParam().rule});
        ASSERT_TRUE(probe.isStarted());
        EXPECT_EQ(probe.exitStatus(), GetParam().failed) << "run " << run;
    }
}

INSTANTIATE_TEST_SUITE_P(POSIX, SyscallSeam,
                         ::testing::Values(SyscallRule{"a hundred times",
                                                       "fsync:errno=EIO,times=100", 100},
                                           SyscallRule{"once after letting calls through",
                                                       "fsync:errno=EIO,after=5000,times=1", 1},
                                           SyscallRule{"every call after letting calls through",
                                                       "fsync:errno=EIO,after=7900", 100}),
                         testfiles::rowName<SyscallRule>);
#endif

} // namespace
