// The platform layer's own promises, where the engine's tests cannot see them: a read
// delivers the whole request from a source that trickles in, and the system copy still
// copies where the kernel copy is refused (another file system, files in /proc). POSIX only:
// pipes, tmpfs mounts and /proc.
#include "core/platform/files.h"
#include "posixfiles.h"
#include "rows.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using testfiles::patternBytes;
using testfiles::readFile;
using testfiles::writeFile;

namespace {

constexpr std::int32_t kRequest = 65535;

// A tmpfs mounted for the test (root only, as in CI) and unmounted again.
class ScratchMount {
public:
    explicit ScratchMount(const std::string& folder) : folder_(folder) {
        mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=64m") == 0;
    }
    ~ScratchMount() {
        if (mounted_)
            ::umount2(folder_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

private:
    std::string folder_;
    bool mounted_ = false;
};

class Platform : public ::testing::Test {
protected:
    // A reader that stops early closes the pipe: the feeder must then fail, not die.
    static void SetUpTestSuite() { ::signal(SIGPIPE, SIG_IGN); }
};

struct Trickle {
    const char* name;
    int piece;
};

class ReadFromATrickle : public Platform, public ::testing::WithParamInterface<Trickle> {};

// A pipe fed in small pieces, with pauses between them: each read comes back with the full
// request, fewer bytes only at the end; the bytes arrive whole and in order.
TEST_P(ReadFromATrickle, DeliversWholeRequests) {
    const int piece = GetParam().piece;
    const std::string content = patternBytes(2 * kRequest + 5, 21);
    // Fewer pauses for the tiny pieces, so that the case stays quick.
    const int pauseEvery = piece < 64 ? 997 : 1;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    platform::File in(fds[0]);
    std::thread feeder([&] {
        platform::File out(fds[1]);
        int pieces = 0;
        for (std::size_t at = 0; at < content.size(); at += piece) {
            const auto size = static_cast<std::int32_t>(
                std::min<std::size_t>(static_cast<std::size_t>(piece), content.size() - at));
            if (out.write(content.data() + at, size) != size)
                return;
            if (++pieces % pauseEvery == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });

    std::string received;
    std::vector<std::int32_t> counts;
    std::vector<char> buffer(kRequest);
    for (;;) {
        const std::int32_t n = in.read(buffer.data(), kRequest);
        counts.push_back(n);
        if (n <= 0)
            break;
        received.append(buffer.data(), static_cast<std::size_t>(n));
        if (n < kRequest)
            break;
    }
    in.close(); // ends the feeder also when the reads stopped too early
    feeder.join();

    EXPECT_EQ(counts, (std::vector<std::int32_t>{kRequest, kRequest, 5}));
    EXPECT_TRUE(received == content);
}

INSTANTIATE_TEST_SUITE_P(Rows, ReadFromATrickle,
                         ::testing::Values(Trickle{"1 byte at a time", 1}, Trickle{"7 bytes", 7},
                                           Trickle{"4 KiB", 4096},
                                           Trickle{"a little less than a request", kRequest - 1}),
                         testfiles::rowName<Trickle>);

struct Refused {
    const char* name;
    const char* from; // "tmpfs": a file on another file system
};

class KernelCopyRefused : public Platform, public ::testing::WithParamInterface<Refused> {};

TEST_P(KernelCopyRefused, SystemCopyFallsBack) {
    const std::string from = GetParam().from;
    testfiles::TempFolder dir;
    ASSERT_TRUE(dir.isValid());
    const std::string target = dir.file("target");
    std::string source = from;
    std::unique_ptr<ScratchMount> mount;
    if (from == "tmpfs") {
        const std::string other = dir.file("other");
        ASSERT_EQ(::mkdir(other.c_str(), 0755), 0);
        mount = std::make_unique<ScratchMount>(other);
        if (!mount->mounted()) {
            const char* ci = std::getenv("CI");
            if (ci && *ci)
                FAIL() << "cannot mount a tmpfs: CI runs as root, which may";
            GTEST_SKIP() << "mounting a tmpfs needs root";
        }
        source = other + "/source";
        // Several pieces of the kernel copy's size and a tail, had it been used.
        ASSERT_TRUE(writeFile(source, patternBytes((17 << 20) + 12345, 22)));
        ASSERT_NE(testfiles::statOf(source).st_dev, testfiles::statOf(dir.path()).st_dev);
    }
    const std::string expected = testfiles::contentOf(source).value_or("");
    ASSERT_FALSE(expected.empty());

    platform::CopyControl control;
    ASSERT_TRUE(platform::systemCopy(source, target, control, false));

    EXPECT_TRUE(readFile(target) == expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, KernelCopyRefused,
                         ::testing::Values(Refused{"to another file system", "tmpfs"},
                                           // The kernel copy finds nothing to copy in /proc files,
                                           // a read finds their content.
                                           Refused{"from proc", "/proc/version"}),
                         testfiles::rowName<Refused>);

} // namespace
