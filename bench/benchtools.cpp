/*
 * Starts the programs and makes the files that the benchmarks need, and ends the process with
 * status 1 as soon as a step fails, so callers need no error handling of their own. File writers
 * go through createFile, writeAll and closeFile in that order, with the path passed along only for
 * the messages. A failed system call goes to die, which adds the reason from errno; other failures
 * go to fail. timeCp joins the parts: cpCommands plans batches, runCommand runs each, secondsOf
 * times them and filesIn checks the result.
 */
#include "benchtools.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace benchtools {

namespace {

// Only the pointer is kept, so the string given to setProgramName must outlive every message; a
// literal does.
const char* programName = "bench";

int createFile(const std::string& path) {
    // O_TRUNC empties a file that is already there, and O_CLOEXEC keeps the descriptor out of
    // commands started by runCommand.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        die("create " + path);
    return fd;
}

// write() may take fewer bytes than asked (a signal, a nearly full disk): goes on with the
// rest until all are written.
void writeAll(int fd, const std::string& path, const char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            die("write " + path);
        // Without this stop a write that takes nothing would loop forever; it sets no errno, hence
        // fail and not die.
        if (n == 0)
            fail("write " + path + ": no byte was written");
        done += static_cast<std::size_t>(n);
    }
}

void closeFile(int fd, const std::string& path) {
    // Some file systems report a failed write only at close, so the result counts as part of
    // writing.
    if (::close(fd) != 0)
        die("close " + path);
}

} // namespace

void setProgramName(const char* name) {
    programName = name;
}

void die(const std::string& what) {
    die(what, errno);
}

void die(const std::string& what, int error) {
    std::fprintf(stderr, "%s: %s: %s\n", programName, what.c_str(), std::strerror(error));
    std::exit(1);
}

void fail(const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", programName, what.c_str());
    std::exit(1);
}

double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes its own copy, because sorting would otherwise reorder the caller's measurements. {3, 1, 2}
// gives 2, {4, 1, 2, 3} gives (2 + 3) / 2 = 2.5, and no values give 0.
double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// `words` must hold at least the program's name. No shell is involved, so spaces and wildcards in
// a word reach the command unchanged.
int runCommand(const std::vector<std::string>& words) {
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (const std::string& w : words)
        argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp returns its error number and leaves errno alone.
    const int error = ::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (error != 0)
        die("start " + words[0], error);
    int status = 0;
    // A signal can interrupt the wait while the child still runs, so only other errors give up.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            die("wait for " + words[0]);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

void fillPattern(std::vector<char>& buffer, std::uint32_t& state) {
    for (char& c : buffer) {
        // A xorshift step: a state of 0 would stay 0 and fill the buffer with zeros. The state
        // lives with the caller, so the next call continues the sequence instead of repeating it.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        c = static_cast<char>(state & 0xff);
    }
}

void writeWholeFile(const std::string& path, const char* data, std::size_t size) {
    const int fd = createFile(path);
    writeAll(fd, path, data, size);
    closeFile(fd, path);
}

void writePatternFile(const std::string& path, std::uint64_t size, std::uint32_t seed) {
    const int fd = createFile(path);
    std::vector<char> chunk(static_cast<std::size_t>(std::min<std::uint64_t>(size, 1 << 20)));
    // Setting the lowest bit rules out state 0; it also means that seeds 2 and 3 make the same
    // content.
    std::uint32_t state = seed | 1u;
    for (std::uint64_t done = 0; done < size;) {
        fillPattern(chunk, state);
        // The last chunk is cut to what is left: 2.5 MiB is written as 1, 1 and 0.5 MiB. With size
        // 0 the loop is skipped and the file stays empty.
        const auto part =
            static_cast<std::size_t>(std::min<std::uint64_t>(size - done, chunk.size()));
        writeAll(fd, path, chunk.data(), part);
        done += part;
    }
    closeFile(fd, path);
}

void removeTree(const std::string& path) {
    if (runCommand({"rm", "-rf", "--", path}) != 0)
        fail("could not remove " + path);
}

std::size_t filesIn(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        die("open " + folder);
    std::size_t n = 0;
    while (const dirent* entry = ::readdir(dir))
        n += entry->d_name[0] != '.' ? 1 : 0;
    ::closedir(dir);
    return n;
}

std::vector<std::vector<std::string>> cpCommands(const std::vector<std::string>& files,
                                                 const std::string& folder) {
    long limit = ::sysconf(_SC_ARG_MAX);
    if (limit <= 0)
        limit = 128 * 1024;
    // Each variable costs its text, the closing zero and a pointer: "A=1" takes 3 + 1 + 8 = 12
    // bytes with 8-byte pointers.
    std::size_t environment = 0;
    for (char** e = environ; *e; ++e)
        environment += std::strlen(*e) + 1 + sizeof(char*);
    const std::size_t budget = static_cast<std::size_t>(limit) / 2 - environment;

    std::vector<std::vector<std::string>> commands;
    std::size_t used = budget; // forces a first batch
    for (const std::string& file : files) {
        const std::size_t cost = file.size() + 1 + sizeof(char*);
        // As `used` starts at the full budget, the first file opens a batch and back() is valid
        // below. A file too long for the budget still gets a batch, and an empty list gives no
        // commands.
        if (used + cost > budget) {
            commands.push_back({"cp", "-t", folder});
            used = 64 + folder.size();
        }
        commands.back().push_back(file);
        used += cost;
    }
    return commands;
}

double timeCp(const std::vector<std::string>& files, const std::string& target) {
    const std::vector<std::vector<std::string>> commands = cpCommands(files, target);
    const double seconds = secondsOf([&] {
        for (const std::vector<std::string>& command : commands) {
            if (runCommand(command) != 0)
                fail("cp failed");
        }
    });
    // Compares with everything visible in the folder, so `target` must start empty and the files
    // need distinct names without a leading dot.
    if (filesIn(target) != files.size())
        fail("cp did not copy every file into " + target);
    return seconds;
}

} // namespace benchtools
