// The headless backend: see headless_platform.h.
#include "platform/headless/headless_platform.h"

#include <algorithm>

#include "platform/sent_message.h"

namespace vellica {

HeadlessPlatform::HeadlessPlatform(WindowProcedure procedure) : procedure_(procedure) {}

// True only once a window thread has been recorded, by createWindow or runMessageLoop, and the
// caller is that thread; before that, the default id matches no thread, so every caller counts as
// off the window thread.
bool HeadlessPlatform::onWindowThread() const {
    std::thread::id window = windowThread_.load();
    return window != std::thread::id() && std::this_thread::get_id() == window;
}

// With the virtual clock, time moves only in presentRect, so the same script gives the same
// readings on every run; it is read under the queue lock because presentRect advances it under
// that lock.
std::uint32_t HeadlessPlatform::milliseconds() {
    if (frameMilliseconds == 0) return MemoryPlatform::milliseconds();
    std::lock_guard<std::mutex> guard(queueLock_);
    return virtualNow_;
}

// An event whose frame has already been presented (frame 0 before any present, or frame 3 after
// the third) goes straight onto the queue and counts as pending, so the next present waits for it;
// later events wait in the script.
void HeadlessPlatform::schedule(const ScriptedEvent& event) {
    std::lock_guard<std::mutex> guard(queueLock_);
    if (event.frame <= frames_) {
        queue_.push_back({event.message, event.wParam, event.lParam, nullptr, true});
        ++scriptPending_;
        queueChanged_.notify_all();
    } else {
        // Only pending entries matter: when none is left the vector has been emptied, and back()
        // is not touched. Adding a frame earlier than the last pending one marks the script to be
        // sorted at the next present.
        if (scriptNext_ < script_.size() && event.frame < script_.back().frame) {
            scriptSorted_ = false;
        }
        script_.push_back(event);
    }
}

void HeadlessPlatform::presentRect(const FrameBuffer& buffer, std::int32_t x, std::int32_t y,
                                   std::int32_t width, std::int32_t height) {
    MemoryPlatform::presentRect(buffer, x, y, width, height);
    if (onWindowThread()) return;  // a repaint, not a new frame
    std::uint64_t frames;
    {
        std::unique_lock<std::mutex> held(queueLock_);
        // Example with frameMilliseconds 16: the third present makes frames 3 and virtualNow_
        // 1000048, and then releases every event scheduled for frames up to 3.
        frames = ++frames_;
        virtualNow_ += frameMilliseconds;
        // Events due after this frame (and any still waiting from before the first) are handled
        // before the program goes on, so scripted runs see them at exactly the frame they name.
        // They are taken from the front of the ordered script in one step.
        if (!scriptSorted_) {
            // A stable sort keeps events of one frame in the order schedule added them; only the
            // tail from scriptNext_ is sorted, since earlier entries are already queued.
            std::stable_sort(
                script_.begin() + std::ptrdiff_t(scriptNext_), script_.end(),
                [](const ScriptedEvent& a, const ScriptedEvent& b) { return a.frame < b.frame; });
            scriptSorted_ = true;
        }
        for (; scriptNext_ < script_.size() && script_[scriptNext_].frame <= frames;
             ++scriptNext_) {
            const ScriptedEvent& e = script_[scriptNext_];
            queue_.push_back({e.message, e.wParam, e.lParam, nullptr, true});
            ++scriptPending_;
        }
        // Once every event is taken, the vector is emptied and the index reset, so consumed
        // entries are not kept; if events remain, scriptNext_ stays past the consumed ones.
        if (scriptNext_ == script_.size()) {
            script_.clear();
            scriptNext_ = 0;
        }
        queueChanged_.notify_all();
        // The worker is held until the window thread has handled every scripted event due so far
        // (dispatch counts scriptPending_ down and notifies at zero), or the window is gone, or
        // quit was posted.
        queueChanged_.wait(held, [&] { return scriptPending_ == 0 || !windowAlive_ || quit_; });
    }
    // onPresent runs after the lock is released, so it can call schedule or post, which take the
    // same lock.
    if (onPresent) onPresent(frames);
}

std::int32_t HeadlessPlatform::setTimer(std::uint32_t id, std::int32_t periodMs) {
    MemoryPlatform::setTimer(id, periodMs);
    std::lock_guard<std::mutex> guard(queueLock_);
    // A period below 1 ms is raised to 1 ms, and the first tick is one period from now; setting an
    // id that already exists restarts it.
    auto period = std::chrono::milliseconds(std::max<std::int32_t>(periodMs, 1));
    timers_[id] = {period, std::chrono::steady_clock::now() + period};
    // Wakes the loop so it works out its wait again for the new earliest timer.
    queueChanged_.notify_all();
    return static_cast<std::int32_t>(id);
}

std::int32_t HeadlessPlatform::killTimer(std::uint32_t id) {
    MemoryPlatform::killTimer(id);
    std::lock_guard<std::mutex> guard(queueLock_);
    return timers_.erase(id) ? 1 : 0;
}

void HeadlessPlatform::requestClose() {
    MemoryPlatform::requestClose();
    // On the window thread the close is handled at once through dispatch, because queuing it and
    // waiting would block the only thread that handles the queue.
    if (onWindowThread()) {
        dispatch({wm::Close, 0, 0, nullptr});
        return;
    }
    {
        std::unique_lock<std::mutex> held(queueLock_);
        if (windowAlive_ && !quit_) {
            // From another thread the close is sent only while the window exists and the loop has
            // not quit, and it is handed to sendAndWait with the queue, its lock and the quit
            // flag.
            sendAndWait(held, queueChanged_, queue_, quit_, Message{wm::Close, 0, 0, nullptr},
                        [&] { queueChanged_.notify_all(); });
        }
    }
    worker.parkIfStopped();
}

bool HeadlessPlatform::clientSize(void* window, std::int32_t& width, std::int32_t& height) {
    // Any non-null parent stands for a screen-saver preview host of the usual size.
    width = window != nullptr ? 152 : 0;
    height = window != nullptr ? 112 : 0;
    // A null window gives 0 x 0 and false.
    return window != nullptr;
}

void* HeadlessPlatform::createWindow(const WindowRequest&) {
    {
        std::lock_guard<std::mutex> guard(queueLock_);
        // Set under the lock together with windowAlive_ and before wm::Create is delivered, so
        // calls made by the procedure during creation already count as on the window thread.
        windowThread_ = std::this_thread::get_id();
        windowAlive_ = true;
    }
    // The handle is the address of windowToken_, the same address dispatch passes, so the
    // procedure always sees one window.
    void* window = &windowToken_;
    procedure_(window, wm::Create, 0, 0);
    return window;
}

// The address of cursor_ serves only as a non-null handle.
void* HeadlessPlatform::showWindow(void*, std::int32_t) {
    return &cursor_;
}

void* HeadlessPlatform::beginPaint(void*) {
    return &cursor_;
}

// Adds one to show and takes one away to hide, then returns the counter; it starts at 0 and may go
// below zero.
std::int32_t HeadlessPlatform::showCursor(bool show) {
    cursor_ += show ? 1 : -1;
    return cursor_;
}

void HeadlessPlatform::post(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    std::lock_guard<std::mutex> guard(queueLock_);
    // Posted messages carry no done flag and are not scripted, so handling them wakes no waiter.
    queue_.push_back({message, wParam, lParam, nullptr});
    queueChanged_.notify_all();
}

void HeadlessPlatform::postQuit(std::int32_t code) {
    std::lock_guard<std::mutex> guard(queueLock_);
    // quit_ ends runMessageLoop at its next check, even with messages still queued, and releases a
    // present waiting in presentRect.
    quit_ = true;
    quitCode_ = code;
    queueChanged_.notify_all();
}

void HeadlessPlatform::destroyWindow(void* window) {
    {
        std::lock_guard<std::mutex> guard(queueLock_);
        // A second destroy does nothing, for example a close that arrives after the window is
        // gone.
        if (!windowAlive_) return;
    }
    // The procedure is called without the queue lock, so it can reach methods here that take that
    // lock.
    procedure_(window, wm::Destroy, 0, 0);
    std::lock_guard<std::mutex> guard(queueLock_);
    windowAlive_ = false;
    queueChanged_.notify_all();
}

void HeadlessPlatform::dispatch(const Message& m) {
    MessageResult result = procedure_(&windowToken_, m.message, m.wParam, m.lParam);
    // When the procedure leaves a close to the system default, the window is destroyed, as default
    // handling of a close would do.
    if (m.message == wm::Close && result.systemDefault) destroyWindow(&windowToken_);
    if (m.done != nullptr || m.scripted) {
        // Waiters are woken only when what they wait for has happened: a million scripted
        // events due at one frame must not mean a million wake-ups of the worker.
        std::lock_guard<std::mutex> guard(queueLock_);
        if (m.done != nullptr) *m.done = true;
        // A scripted message wakes waiters only if it is the last pending one; a sent message
        // always does, because its sender waits for done.
        if ((m.scripted && --scriptPending_ == 0) || m.done != nullptr) queueChanged_.notify_all();
    }
}

std::int32_t HeadlessPlatform::runMessageLoop() {
    // The lock is held except while dispatching, so the queue and timers are read consistently and
    // the procedure can take the lock itself.
    std::unique_lock<std::mutex> held(queueLock_);
    windowThread_ = std::this_thread::get_id();
    for (;;) {
        if (quit_) break;
        // Queued messages come first: timers are checked only when the queue is empty.
        if (!queue_.empty()) {
            Message m = queue_.front();
            queue_.pop_front();
            held.unlock();
            dispatch(m);
            held.lock();
            continue;
        }
        auto now = std::chrono::steady_clock::now();
        auto next = timers_.end();
        // A linear scan picks the earliest due time; on a tie the lowest id wins, because the map
        // is ordered and only a strictly earlier time replaces the choice.
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
            if (next == timers_.end() || it->second.due < next->second.due) next = it;
        }
        if (next != timers_.end() && next->second.due <= now) {
            std::uint32_t id = next->first;
            // The next due time counts from now, not from the time that was missed, so a late tick
            // does not cause a burst of catch-up ticks.
            next->second.due = now + next->second.period;
            held.unlock();
            dispatch({wm::Timer, id, 0, nullptr});
            held.lock();
            continue;
        }
        if (next == timers_.end()) {
            // With no timers the loop sleeps until notified, otherwise until the earliest due time
            // at most; each wake runs the whole check again, so spurious wake-ups do no harm.
            queueChanged_.wait(held);
        } else {
            queueChanged_.wait_until(held, next->second.due);
        }
    }
    // Anyone still waiting for a sent message is released: the loop is gone.
    queueChanged_.notify_all();
    return quitCode_;
}

}  // namespace vellica
