// Calls fsync on one file from several threads at once, as copies on several threads call the
// system, so that a test can count what the system-call fault seam (syscallfaults.cpp) made
// fail: kestrin_seamprobe FILE THREADS CALLS. Its exit status is the number of calls that
// failed (at most 255), or 255 when the file cannot be opened.
#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 4)
        return 255;
    const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 255;
    const int threads = std::atoi(argv[2]);
    const int calls = std::atoi(argv[3]);
    std::atomic<int> ready{0};
    std::atomic<int> failed{0};
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t) {
        running.emplace_back([&] {
            // All begin together, so that their calls overlap.
            ready.fetch_add(1);
            while (ready.load() < threads)
                std::this_thread::yield();
            for (int i = 0; i < calls; ++i)
                if (::fsync(fd) != 0)
                    failed.fetch_add(1);
        });
    }
    for (std::thread& thread : running)
        thread.join();
    return failed.load() < 255 ? failed.load() : 255;
}
