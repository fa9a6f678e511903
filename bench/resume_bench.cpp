// What "repeat until all done" costs when the link drops again and again: one large file
// copied by the copy run with repeat ticked, from a source whose reads fail every ~100 MiB
// (or to a target whose writes do), against the same copy with nothing failing and against
// cp, in one run. Prints the bytes read over the link divided by the file's size (each pass
// goes on where the last one broke off, so this stays near 1) and the times as ratios.
// The run is the core's, as both windows run it; its window here answers nothing and waits on
// a condition variable, so that only the copy and the passes are measured.
//
// Usage: resume_bench [--mib M] [--drop-mib D] [--dir PARENT]
// Exit status: 0 when every file arrived whole, 1 when a copy or the set-up failed.

#include "benchtools.h"
#include "core/copyrun.h"
#include "core/platform/faults.h"
#include "quietwindow.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace faults = platform::faults;
using benchtools::die;
using benchtools::fail;

struct Result {
    double seconds = 0;
    std::int64_t bytesRead = 0;
    int events = 0;
};

bool sameContent(const std::string& a, const std::string& b) {
    std::ifstream x(a, std::ios::binary);
    std::ifstream y(b, std::ios::binary);
    std::vector<char> bx(1 << 20), by(1 << 20);
    for (;;) {
        x.read(bx.data(), static_cast<std::streamsize>(bx.size()));
        y.read(by.data(), static_cast<std::streamsize>(by.size()));
        if (x.gcount() != y.gcount() ||
            !std::equal(bx.begin(), bx.begin() + x.gcount(), by.begin()))
            return false;
        if (x.gcount() == 0)
            return true;
    }
}

Result copyByTheRun(const std::string& source, const std::string& folder, faults::Call call,
                    int dropEvery) {
    faults::reset();
    if (dropEvery > 0)
        faults::failEvery(call, dropEvery, EIO);
    benchtools::QuietWindow window;
    window.folder = folder;
    copyrun::FileList list;
    copyrun::CopyRun run(list, window);
    std::vector<copyrun::Entry> entries(1);
    entries[0].source = source;
    run.useSelectedFiles(std::move(entries));
    Result result;
    result.seconds = benchtools::secondsOf([&] { run.copyFiles(); });
    result.bytesRead = faults::bytesRead();
    result.events = window.eventRounds;
    faults::reset();
    if (!list.empty())
        fail("the file did not arrive: " + list.at(0).reason);
    if (!sameContent(source, folder + "/big"))
        fail("the copy differs from its source");
    return result;
}

} // namespace

int main(int argc, char** argv) {
    benchtools::setProgramName("resume_bench");
    long mib = 1024;
    long dropMib = 100;
    std::string parent = "/tmp";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--mib")
            mib = std::atol(argv[i + 1]);
        else if (option == "--drop-mib")
            dropMib = std::atol(argv[i + 1]);
        else if (option == "--dir")
            parent = argv[i + 1];
        else
            fail("unknown option " + option);
    }
    std::string base = parent + "/resume_bench.XXXXXX";
    if (!::mkdtemp(base.data()))
        die("mkdtemp");
    const std::string source = base + "/big";
    const std::string out = base + "/out";
    ::mkdir(out.c_str(), 0755);
    benchtools::writePatternFile(source, static_cast<std::uint64_t>(mib) << 20, 7);
    const std::int64_t size = static_cast<std::int64_t>(mib) << 20;
    // The kernel copies 8 MiB a piece: a drop every so many pieces.
    const int pieces = static_cast<int>((dropMib + 7) / 8) + 1;

    const auto clear = [&] { std::remove((out + "/big").c_str()); };
    const double cp = benchtools::secondsOf([&] {
        if (benchtools::runCommand({"cp", source, out + "/big"}) != 0)
            fail("cp failed");
    });
    clear();
    const Result whole = copyByTheRun(source, out, faults::Call::Read, 0);
    clear();
    const Result sourceDrops = copyByTheRun(source, out, faults::Call::Read, pieces);
    clear();
    const Result targetDrops = copyByTheRun(source, out, faults::Call::Write, pieces);
    clear();

    std::printf("%ld MiB, a drop every %d pieces of 8 MiB (about %ld MiB)\n", mib, pieces - 1,
                (pieces - 1) * 8L);
    std::printf("cp:                  %.2f s\n", cp);
    std::printf("run, no drop:        %.2f s  (%.2f x cp), read %.3f x the file\n", whole.seconds,
                whole.seconds / cp, double(whole.bytesRead) / double(size));
    const auto report = [&](const char* name, const Result& r) {
        std::printf("%s %.2f s  (%.2f x the run without drops, %.2f x cp), %d passes, "
                    "read %.3f x the file\n",
                    name, r.seconds, r.seconds / whole.seconds, r.seconds / cp, r.events,
                    double(r.bytesRead) / double(size));
    };
    report("run, source drops:  ", sourceDrops);
    report("run, target drops:  ", targetDrops);
    std::remove(source.c_str());
    ::rmdir(out.c_str());
    ::rmdir(base.c_str());
    return 0;
}
