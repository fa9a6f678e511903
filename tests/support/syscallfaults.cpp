// A system-call fault seam for the real program: loaded with LD_PRELOAD, it makes chosen C
// library calls misbehave as the kernel may (a close that reports a delayed write error, a
// read that fails midway, an interrupted write, a file system without O_TMPFILE, without a
// rename that refuses to replace or without hard links), or holds a call until the test
// says go. Told what to do by KESTRIN_FAULTS, read once when the library is loaded:
//
//   KESTRIN_FAULTS="rule;rule;..."   rule = call[:key=value,key=value...]
//
// calls: close read writev fsync fdatasync syncfs flock open_tmpfile rename renameat2 link
//        copy_file_range
// keys:
//   path=TEXT    only for a file whose path contains TEXT: the path argument (either one
//                of a rename or link), or for a descriptor its /proc link or the file that
//                TEXT names now (an anonymous file that has got its name since)
//   errno=NAME   answer -1 with this error (EIO, EINTR, ...). A close closes first, as a
//                real delayed error does; every other call then does not reach the system
//   result=N     answer N without calling the system (copy_file_range: 0, "empty")
//   after=N      read: deliver N bytes of the file first, then fail; other calls: let the
//                first N matching calls through
//   times=N      misbehave N times at most (default: every time); counted exactly when
//                several threads call at once (a close that the system itself fails
//                uses up one of them all the same)
//   create=PATH  just before misbehaving, put a file holding "came meanwhile" at PATH, as
//                another program would at that moment
//   hold=FOLDER  before the call, create FOLDER/held and wait until FOLDER/go exists
//   refused=FILE create FILE whenever the real call fails (flock: another process holds
//                the lock)
//
// Calls the seam makes itself (stat, open for its marks) are never intercepted.
#undef _FORTIFY_SOURCE // its inline open() would stand in the way of this one
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

namespace {

enum class Call {
    Close,
    Read,
    Writev,
    Fsync,
    Flock,
    OpenTmpfile,
    Rename,
    Renameat2,
    Link,
    CopyFileRange,
    Fdatasync,
    Syncfs
};

struct Rule {
    Call call;
    std::string path;
    int error = 0;
    bool hasResult = false;
    long result = 0;
    long long after = -1;
    int times = -1;
    std::string create;
    std::string hold;
    std::string refused;
    std::atomic<long long> passed{0}; // calls let through, or bytes delivered for read
    std::atomic<int> done{0};         // times taken: claimed before the call misbehaves
};

std::vector<Rule*>& rules() {
    static std::vector<Rule*> all;
    return all;
}

thread_local bool insideSeam = false;

struct Inside {
    bool outer;
    Inside() : outer(insideSeam) { insideSeam = true; }
    ~Inside() { insideSeam = outer; }
};

int errnoByName(const std::string& name) {
    static const struct {
        const char* name;
        int value;
    } known[] = {{"EIO", EIO},       {"EINTR", EINTR},   {"EISDIR", EISDIR},
                 {"EINVAL", EINVAL}, {"EPERM", EPERM},   {"EROFS", EROFS},
                 {"ENOSPC", ENOSPC}, {"EXDEV", EXDEV},   {"EAGAIN", EAGAIN},
                 {"ENOSYS", ENOSYS}, {"EACCES", EACCES}, {"EOPNOTSUPP", EOPNOTSUPP}};
    for (const auto& entry : known) {
        if (name == entry.name)
            return entry.value;
    }
    return std::atoi(name.c_str());
}

bool callByName(const std::string& name, Call* call) {
    static const struct {
        const char* name;
        Call value;
    } known[] = {{"close", Call::Close},         {"read", Call::Read},
                 {"writev", Call::Writev},       {"fsync", Call::Fsync},
                 {"flock", Call::Flock},         {"open_tmpfile", Call::OpenTmpfile},
                 {"rename", Call::Rename},       {"renameat2", Call::Renameat2},
                 {"link", Call::Link},           {"copy_file_range", Call::CopyFileRange},
                 {"fdatasync", Call::Fdatasync}, {"syncfs", Call::Syncfs}};
    for (const auto& entry : known) {
        if (name == entry.name) {
            *call = entry.value;
            return true;
        }
    }
    return false;
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

__attribute__((constructor)) void readRules() {
    Inside inside;
    const char* setting = std::getenv("KESTRIN_FAULTS");
    if (setting == nullptr)
        return;
    for (const std::string& text : split(setting, ';')) {
        if (text.empty())
            continue;
        const std::size_t colon = text.find(':');
        auto* rule = new Rule;
        if (!callByName(text.substr(0, colon), &rule->call)) {
            std::fprintf(stderr, "syscallfaults: unknown call in '%s'\n", text.c_str());
            std::abort();
        }
        if (colon != std::string::npos) {
            for (const std::string& pair : split(text.substr(colon + 1), ',')) {
                const std::size_t equals = pair.find('=');
                const std::string key = pair.substr(0, equals);
                const std::string value =
                    equals == std::string::npos ? std::string() : pair.substr(equals + 1);
                if (key == "path")
                    rule->path = value;
                else if (key == "errno")
                    rule->error = errnoByName(value);
                else if (key == "result") {
                    rule->hasResult = true;
                    rule->result = std::atol(value.c_str());
                } else if (key == "after")
                    rule->after = std::atoll(value.c_str());
                else if (key == "times")
                    rule->times = std::atoi(value.c_str());
                else if (key == "create")
                    rule->create = value;
                else if (key == "hold")
                    rule->hold = value;
                else if (key == "refused")
                    rule->refused = value;
                else {
                    std::fprintf(stderr, "syscallfaults: unknown key '%s'\n", key.c_str());
                    std::abort();
                }
            }
        }
        rules().push_back(rule);
    }
}

template <typename F> F real(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

#define NEXT(name, type) static const auto next = real<type>(name)

bool fdMatches(int fd, const std::string& text) {
    if (text.empty())
        return true;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n > 0) {
        target[n] = '\0';
        if (std::strstr(target, text.c_str()) != nullptr)
            return true;
    }
    struct stat named;
    struct stat open;
    return ::stat(text.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 &&
           named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

bool pathMatches(const char* path, const std::string& text) {
    return text.empty() || (path != nullptr && std::strstr(path, text.c_str()) != nullptr);
}

void makeFile(const std::string& path, const char* content) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    if (::write(fd, content, std::strlen(content)) < 0) {
        // nothing more to do: the test sees the file is missing its content
    }
    ::close(fd);
}

void holdIfAsked(const Rule& rule) {
    if (rule.hold.empty())
        return;
    makeFile(rule.hold + "/held", "");
    const std::string go = rule.hold + "/go";
    struct stat st;
    while (::stat(go.c_str(), &st) != 0)
        ::usleep(5000);
}

// Takes one of the rule's times, in one step, so that threads that call at once never take
// more than there are. False when none is left.
bool claimTime(Rule& rule) {
    int done = rule.done.load();
    do {
        if (rule.times >= 0 && done >= rule.times)
            return false;
    } while (!rule.done.compare_exchange_weak(done, done + 1));
    return true;
}

// The rule that applies to this call, after its hold; null when the call goes through
// untouched. `matches` tells whether the rule concerns this call's file.
template <typename Matches> Rule* ruleFor(Call call, Matches matches) {
    if (insideSeam)
        return nullptr;
    Inside inside;
    for (Rule* rule : rules()) {
        if (rule->call != call || !matches(*rule))
            continue;
        if (rule->times >= 0 && rule->done.load() >= rule->times)
            continue;
        if (call != Call::Read && rule->after >= 0 && rule->passed.fetch_add(1) < rule->after)
            continue;
        // A read misbehaves only once its bytes are through: it claims its time then.
        const bool readLater = call == Call::Read && rule->after >= 0;
        if (!readLater && !claimTime(*rule))
            continue;
        holdIfAsked(*rule);
        return rule;
    }
    return nullptr;
}

// Whether the rule makes the call misbehave (rather than only hold or watch it).
bool misbehaves(Rule* rule) {
    if (rule == nullptr || (rule->error == 0 && !rule->hasResult))
        return false;
    if (!rule->create.empty()) {
        Inside inside;
        makeFile(rule->create, "came meanwhile");
    }
    return true;
}

template <typename T> T answer(const Rule* rule, T failure) {
    if (rule->hasResult)
        return static_cast<T>(rule->result);
    errno = rule->error;
    return failure;
}

void noteRefusal(const Rule* rule, int result) {
    if (rule == nullptr || rule->refused.empty() || result == 0)
        return;
    const int error = errno;
    Inside inside;
    makeFile(rule->refused, "");
    errno = error;
}

} // namespace

extern "C" {

int close(int fd) {
    Rule* rule = ruleFor(Call::Close, [&](const Rule& r) { return fdMatches(fd, r.path); });
    NEXT("close", int (*)(int));
    const int result = next(fd);
    if (result == 0 && misbehaves(rule))
        return answer(rule, -1);
    return result;
}

ssize_t read(int fd, void* buffer, size_t count) {
    NEXT("read", ssize_t(*)(int, void*, size_t));
    Rule* rule = ruleFor(Call::Read, [&](const Rule& r) { return fdMatches(fd, r.path); });
    if (rule == nullptr || rule->after < 0)
        return misbehaves(rule) ? answer(rule, ssize_t(-1)) : next(fd, buffer, count);
    const long long left = rule->after - rule->passed.load();
    if (left <= 0)
        return claimTime(*rule) && misbehaves(rule) ? answer(rule, ssize_t(-1))
                                                    : next(fd, buffer, count);
    const ssize_t n = next(fd, buffer, count < size_t(left) ? count : size_t(left));
    if (n > 0)
        rule->passed.fetch_add(n);
    return n;
}

ssize_t writev(int fd, const struct iovec* parts, int count) {
    Rule* rule = ruleFor(Call::Writev, [&](const Rule& r) { return fdMatches(fd, r.path); });
    if (misbehaves(rule))
        return answer(rule, ssize_t(-1));
    NEXT("writev", ssize_t(*)(int, const struct iovec*, int));
    return next(fd, parts, count);
}

int fsync(int fd) {
    Rule* rule = ruleFor(Call::Fsync, [&](const Rule& r) { return fdMatches(fd, r.path); });
    if (misbehaves(rule))
        return answer(rule, -1);
    NEXT("fsync", int (*)(int));
    return next(fd);
}

int fdatasync(int fd) {
    Rule* rule = ruleFor(Call::Fdatasync, [&](const Rule& r) { return fdMatches(fd, r.path); });
    if (misbehaves(rule))
        return answer(rule, -1);
    NEXT("fdatasync", int (*)(int));
    return next(fd);
}

int syncfs(int fd) noexcept {
    Rule* rule = ruleFor(Call::Syncfs, [&](const Rule& r) { return fdMatches(fd, r.path); });
    if (misbehaves(rule))
        return answer(rule, -1);
    NEXT("syncfs", int (*)(int));
    return next(fd);
}

int flock(int fd, int operation) noexcept {
    Rule* rule = ruleFor(Call::Flock, [&](const Rule& r) { return fdMatches(fd, r.path); });
    if (misbehaves(rule))
        return answer(rule, -1);
    NEXT("flock", int (*)(int, int));
    const int result = next(fd, operation);
    noteRefusal(rule, result);
    return result;
}

static int openWithSeam(const char* name, const char* path, int flags, mode_t mode) {
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        Rule* rule =
            ruleFor(Call::OpenTmpfile, [&](const Rule& r) { return pathMatches(path, r.path); });
        if (misbehaves(rule))
            return answer(rule, -1);
    }
    return real<int (*)(const char*, int, ...)>(name)(path, flags, mode);
}

int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, mode_t);
        va_end(args);
    }
    return openWithSeam("open", path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, mode_t);
        va_end(args);
    }
    return openWithSeam("open64", path, flags, mode);
}

int rename(const char* from, const char* to) noexcept {
    Rule* rule = ruleFor(Call::Rename, [&](const Rule& r) {
        return pathMatches(from, r.path) || pathMatches(to, r.path);
    });
    if (misbehaves(rule))
        return answer(rule, -1);
    NEXT("rename", int (*)(const char*, const char*));
    return next(from, to);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to,
              unsigned flags) noexcept {
    Rule* rule = ruleFor(Call::Renameat2, [&](const Rule& r) {
        return pathMatches(from, r.path) || pathMatches(to, r.path);
    });
    if (misbehaves(rule))
        return answer(rule, -1);
    NEXT("renameat2", int (*)(int, const char*, int, const char*, unsigned));
    return next(fromFolder, from, toFolder, to, flags);
}

int link(const char* from, const char* to) noexcept {
    Rule* rule = ruleFor(Call::Link, [&](const Rule& r) {
        return pathMatches(from, r.path) || pathMatches(to, r.path);
    });
    if (misbehaves(rule))
        return answer(rule, -1);
    NEXT("link", int (*)(const char*, const char*));
    return next(from, to);
}

ssize_t copy_file_range(int in, off64_t* inOffset, int out, off64_t* outOffset, size_t count,
                        unsigned flags) {
    Rule* rule = ruleFor(Call::CopyFileRange, [&](const Rule& r) {
        return fdMatches(in, r.path) || fdMatches(out, r.path);
    });
    if (misbehaves(rule))
        return answer(rule, ssize_t(-1));
    NEXT("copy_file_range", ssize_t(*)(int, off64_t*, int, off64_t*, size_t, unsigned));
    return next(in, inOffset, out, outOffset, count, flags);
}

} // extern "C"
