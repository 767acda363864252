#include "sdk/event_queue.h"

namespace cb {

void EventQueue::post(double due, std::function<void()> event) {
    events_.emplace(std::make_pair(due, next_seq_++), std::move(event));
}

void EventQueue::deliver(double now) {
    const std::uint64_t first_late = next_seq_;
    for (;;) {
        auto it = events_.begin();
        while (it != events_.end() && it->first.first <= now && it->first.second >= first_late) {
            ++it;
        }
        if (it == events_.end() || it->first.first > now) return;
        // Taken out before it runs: the callback may post, or clear the queue.
        std::function<void()> event = std::move(it->second);
        events_.erase(it);
        if (event) event();
    }
}

}  // namespace cb
