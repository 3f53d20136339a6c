// Worker start, stop and parking: see worker_gate.h.
#include "platform/worker_gate.h"

namespace vellica {

bool WorkerGate::start(void (*entry)()) {
    std::lock_guard<std::mutex> guard(mutex_);
    try {
        // A worker stopped before its thread got going never enters the main function.
        std::thread thread([this, entry] {
            if (stopped()) park();
            entry();
        });
        // worker_ is written before started_ is published with release, so an onWorker acquire
        // load that sees true also sees the id.
        worker_ = thread.get_id();
        started_.store(true, std::memory_order_release);
        thread.detach();
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void WorkerGate::stop() {
    // Taking the mutex waits for any caller holding enter's lock before the flag is set.
    std::lock_guard<std::mutex> guard(mutex_);
    stopped_.store(true, std::memory_order_release);
}

bool WorkerGate::onWorker() const {
    return started_.load(std::memory_order_acquire) && std::this_thread::get_id() == worker_;
}

std::unique_lock<std::mutex> WorkerGate::enter() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (stopped() && onWorker()) {
        // Unlocked first: park locks mutex_ itself, and one thread cannot lock a std::mutex twice.
        lock.unlock();
        park();
    }
    return lock;
}

void WorkerGate::park() {
    std::unique_lock<std::mutex> lock(mutex_);
    // The wait releases the mutex, so others still pass the gate; the loop absorbs spurious
    // wakeups.
    for (;;) never_.wait(lock);
}

void WorkerGate::parkIfStopped() {
    if (stopped() && onWorker()) park();
}

}  // namespace vellica
