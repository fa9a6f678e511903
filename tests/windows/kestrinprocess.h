// Starts the real kestrin.exe for the Windows tests and waits for it.
#pragma once

#include <memory>
#include <string>

namespace kestrinprocess {

// The kestrin.exe that was built.
std::string programPath();

// A running kestrin.exe. Ended by force if it still runs when this goes away, so that a
// failing test leaves no box behind.
class Running {
public:
    // `arguments` follow the program's name on the command line exactly as given (quotes
    // and all); `folder` becomes its current folder. `program`: another copy of kestrin.exe.
    Running(const std::string& arguments, const std::string& folder,
            const std::string& program = programPath());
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

// Runs kestrin.exe to its end: the exit status, or -1 when it did not end in time (it would
// be waiting in a box).
int run(const std::string& arguments, const std::string& folder);

} // namespace kestrinprocess
