// What the benchmarks share: timing, medians, running a command, giving up on a failure.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace benchtools {

// The benchmark's name in its messages, set once by main.
void setProgramName(const char* name);

// For a failed system call: prints what failed with the system's reason (errno, or the
// error number the call returned) and ends the benchmark with status 1.
[[noreturn]] void die(const std::string& what);
[[noreturn]] void die(const std::string& what, int error);
// For any other failure (a command's exit status, a result that is not what it should be),
// which errno says nothing about: prints what failed and ends with status 1.
[[noreturn]] void fail(const std::string& what);

double secondsOf(const std::function<void()>& work);
double median(std::vector<double> values);

// Runs a command (looked up in PATH) and waits for it. Returns its exit status, or 128 when
// it did not end normally; gives up when it cannot be started.
int runCommand(const std::vector<std::string>& words);

// Fills the buffer with a pseudo-random pattern that no file system can shortcut, going on
// from `state` (any value but 0).
void fillPattern(std::vector<char>& buffer, std::uint32_t& state);

// Writes the bytes to a new file; gives up on any failure.
void writeWholeFile(const std::string& path, const char* data, std::size_t size);

// Writes a new file of `size` bytes of the pattern of fillPattern, going on from `seed | 1`,
// a chunk at a time, so that a file larger than memory can be made; gives up on any failure.
void writePatternFile(const std::string& path, std::uint64_t size, std::uint32_t seed);

// `rm -rf -- path`; gives up when it fails.
void removeTree(const std::string& path);
// The entries of a folder but for those whose names begin with a dot; gives up when it cannot
// be read.
std::size_t filesIn(const std::string& folder);
// `cp -t folder files...`, split into batches that stay well inside the argument limit
// (environment included), run one after the other.
std::vector<std::vector<std::string>> cpCommands(const std::vector<std::string>& files,
                                                 const std::string& folder);
// Runs those commands and returns their wall time; gives up when one fails or when the folder
// then does not hold as many files as were copied.
double timeCp(const std::vector<std::string>& files, const std::string& target);

} // namespace benchtools
