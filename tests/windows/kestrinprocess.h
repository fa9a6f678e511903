// Starts the real kestrin.exe for the Windows tests and waits for it. The command line goes
// through CreateProcessW as UTF-16, as Explorer and the shells start programs: only so can a
// name that the code page does not hold reach the program at all.
#pragma once

#include <memory>
#include <string>

namespace kestrinprocess {

// How long the tests wait for what must come (a window, a box, the program's end) before they
// give up: a bound for what never comes, not a measure of speed. It waits for a condition and
// ends as soon as that holds; under Wine on a busy machine a first dialog or a program's start
// has taken longer than 20 seconds.
constexpr unsigned long kPatience = 120000; // milliseconds

// How the program is started.
struct Start {
    // The program file: kestrin.exe, or the same program built without its manifest, whose
    // "A" calls then use the code page of the system, as on Windows before 10 version 1903.
    // Wine takes that code page from the Linux locale of the test (LC_ALL=ja_JP.UTF-8 gives
    // 932), which the program inherits.
    bool withoutManifest = false;
};

// The kestrin.exe that was built (or the one without its manifest).
std::string programPath(const Start& start = {});

// A running kestrin.exe. Ended by force if it still runs when this goes away, so that a
// failing test leaves no box behind.
class Running {
public:
    // `arguments` (UTF-8) follow the program's name on the command line exactly as given
    // (quotes and all); `folder` becomes its current folder.
    Running(const std::string& arguments, const std::string& folder, const Start& start = {});
    // The same with another copy of kestrin.exe, `program` (a portable copy in a folder of
    // its own).
    Running(const std::string& arguments, const std::string& folder, const std::string& program);
    ~Running();
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

    bool started() const;
    // The exit status, or -1 when the program did not end within `milliseconds`.
    int waitForExit(unsigned milliseconds);
    // The process id, for finding its windows.
    unsigned long id() const;

private:
    struct Handles;
    std::unique_ptr<Handles> handles_;
};

// Runs kestrin.exe to its end: the exit status, or -1 when it did not end within kPatience
// (it would be waiting in a box).
int run(const std::string& arguments, const std::string& folder, const Start& start = {});

// A file of `size` bytes, written at once (a run of zeros that the file system stores
// without writing them): a copy of it lasts long enough to act in its middle.
bool makeLargeFile(const std::string& path, long long size);

// UTF-8 and the system's UTF-16, for names the test's own code page does not hold. `wide`
// takes a surrogate in UTF-8's form (ED A0 80 for U+D800) as that lone UTF-16 unit.
std::wstring wide(const std::string& utf8);
std::string utf8(const std::wstring& wide);

} // namespace kestrinprocess
