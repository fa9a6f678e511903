// The tests' own children (support/childprocess.h): a piece of a test that hangs must fail
// that test in seconds, and a test that is killed must take its child with it, never leave
// it behind as an orphan that holds the machine (or an X server) after the suite.
#include "childprocess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// True when the calling process has no child left, running or unreaped.
bool noChildLeft() {
    int status = 0;
    return ::waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

TEST(ChildProcess, HangingBodyFailsWithinItsTimeLimit) {
    testsupport::ChildOptions options;
    options.timeLimitSeconds = 1;
    std::string error;

    EXPECT_FALSE(testsupport::runInChild(
        options,
        [] {
            for (;;)
                ::pause();
            return true;
        },
        &error));

    EXPECT_EQ(error, "the child ran out of time: it hung");
    EXPECT_TRUE(noChildLeft());
}

// A test process killed while its child hangs (as ctest kills a test at its time-out): the
// child goes at once, not when its own time runs out. The test's process and its child run
// below a process of this case that takes in the orphan, so that its end can be seen.
TEST(ChildProcess, EndsWithTheTestThatStartedIt) {
    testsupport::ChildOptions outer;
    outer.timeLimitSeconds = 60;
    std::string error;
    const bool endedWithTheTest = testsupport::runInChild(
        outer,
        [] {
            if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0)
                return false;
            int ends[2];
            if (::pipe(ends) != 0)
                return false;
            const pid_t test = ::fork();
            if (test == 0) {
                ::close(ends[0]);
                testsupport::ChildOptions inner;
                inner.timeLimitSeconds = 50; // far beyond this case's own wait
                testsupport::runInChild(inner, [&] {
                    const pid_t self = ::getpid();
                    if (::write(ends[1], &self, sizeof self) != sizeof self)
                        return false;
                    for (;;)
                        ::pause();
                    return true;
                });
                ::_exit(0);
            }
            ::close(ends[1]);
            pid_t child = 0;
            const bool told = ::read(ends[0], &child, sizeof child) == sizeof child;
            ::close(ends[0]);
            int status = 0;
            if (::kill(test, SIGKILL) != 0 || ::waitpid(test, &status, 0) != test || !told)
                return false;
            // Taken in by this process once the test is gone; ended by SIGKILL, not by its
            // own time limit's SIGALRM.
            return ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) &&
                   WTERMSIG(status) == SIGKILL;
        },
        &error);
    EXPECT_TRUE(endedWithTheTest) << error;
    EXPECT_TRUE(noChildLeft());
}

} // namespace
