// Sending a message to the window thread and waiting until it is handled: the way the X11 and
// headless backends carry a close asked from another thread through their message queues.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace vellica {

// Queues `message` with its `done` pointing at a flag on this stack, calls `wake` so that the
// window thread sees it, and waits on `changed` until the window thread has handled it and set
// the flag. If the loop ends first (`quit`), the message is either still queued, and is taken
// back here, or being handled at this moment: then the wait goes on, as this frame must outlive
// the handler's write. `held` locks the queue; the window thread sets `done` and notifies
// `changed` under that lock.
template <class Message, class Wake>
void sendAndWait(std::unique_lock<std::mutex>& held, std::condition_variable& changed,
                 std::deque<Message>& queue, const bool& quit, Message message, Wake wake) {
    bool done = false;
    message.done = &done;
    queue.push_back(message);
    wake();
    auto ours = [&](const Message& m) { return m.done == &done; };
    changed.wait(held, [&] { return done || (quit && std::ranges::any_of(queue, ours)); });
    if (!done) std::erase_if(queue, ours);
}

}  // namespace vellica
