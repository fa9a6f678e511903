// The window in a process of its own, a child of the one that the desktop or a shell started.
//
// A request that a network share has taken and does not answer (a FUSE server that hangs)
// keeps the thread that made it in the kernel, and with it the whole process, however the
// process is ended: not even SIGKILL ends that wait. The started process therefore only waits
// for the window's: once the window has closed, it ends within kCloseBound with status 0,
// and a window process still held by a share ends on its own when the share answers (its
// copies then remove their hidden files, or the next copy's clean-up does).
#pragma once

#include <chrono>
#include <functional>

namespace windowprocess {

// How long after the window's close the started process waits for the window's to end.
constexpr std::chrono::milliseconds kCloseBound{2000};

// Told by the window's process as its window closes, after the folders are stored.
using WindowClosed = void (*)();

// Runs `window` in a child process and returns its exit status, or 0 when the window was
// closed (the child called the WindowClosed it was given) and the child did not end within
// kCloseBound. Signals that ask the program to end are passed on to the child, and the child
// ends with the started process until its window has closed. Call it while no other thread
// exists. When no child can be made, `window` runs in this process, given no WindowClosed.
int runApart(const std::function<int(WindowClosed)>& window);

} // namespace windowprocess
