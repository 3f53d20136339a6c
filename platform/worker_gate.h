// The worker thread where the system has no safe way to terminate a thread (POSIX; also used by
// the in-memory backend everywhere). Instead of being killed, a stopped worker parks: the next
// time it calls into the backend it blocks for good, and the process ends without waiting for it.
// Calls that touch the window hold the gate, so once stop() returns the worker is either parked
// or will park before it touches the window again.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vellica {

class WorkerGate {
  public:
    // Starts `entry` on a detached thread. Priorities are not applied (normal priority).
    bool start(void (*entry)());
    // From the window thread: from now on the worker parks at its next backend call.
    void stop();
    bool stopped() const { return stopped_.load(std::memory_order_acquire); }
    bool onWorker() const;
    // Window access from the worker: holds the gate, or parks if the worker was stopped. Other
    // threads pass freely (the lock is still taken, to order them after a stop).
    std::unique_lock<std::mutex> enter();
    // From the worker after a stop: blocks forever.
    [[noreturn]] void park();
    // Parks the calling thread if it is the stopped worker.
    void parkIfStopped();

  private:
    std::mutex mutex_;
    std::condition_variable never_;
    std::atomic<bool> stopped_{false};
    std::atomic<bool> started_{false};
    std::thread::id worker_;
};

}  // namespace vellica
