// The main-thread queue of the simulated services. An SDK call posts its callbacks here with a
// due time on the real clock; the owning service's update(), run by the app in step 1 of every
// frame, delivers them. Nothing posted is ever run inside the call that posted it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

namespace cb {

class EventQueue {
  public:
    void post(double due, std::function<void()> event);

    // Runs, in due order (posting order for equal times), every event due at `now` that was
    // posted before this call began. Events posted by the callbacks wait for the next frame
    // even when already due, so two services answering each other cannot spin forever.
    void deliver(double now);

    std::size_t size() const { return events_.size(); }
    void clear() { events_.clear(); }

  private:
    std::map<std::pair<double, std::uint64_t>, std::function<void()>> events_;
    std::uint64_t next_seq_ = 0;
};

}  // namespace cb
