// Timed sequences and timers of a scene's behaviours.
//
// A sequence runs at once up to its first wait (start); afterwards run() resumes it in the
// first frame, after the one it waited in, whose clock has reached the end of the wait
// (game-time waits against scaled time, real-time waits against unscaled time). Timers are
// single calls after a game-time delay. end_owner() ends everything a behaviour started:
// a sequence that is running at that moment finishes its current step and is then destroyed.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "platform/sequence.h"
#include "platform/time.h"

namespace cb {

class Behaviour;

class Scheduler {
  public:
    using Key = std::array<unsigned char, 2 * sizeof(void*)>;

    explicit Scheduler(const Time& time) : time_(time) {}
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    void start(Behaviour& owner, Sequence sequence);
    void invoke(Behaviour& owner, Key key, std::function<void()> call, double delay);
    void cancel(const Behaviour& owner, const Key& key);
    bool invoking(const Behaviour& owner, const Key& key) const;
    void cancel_all_invokes(const Behaviour& owner);
    void end_owner(const Behaviour& owner);
    // Moves everything owned by `owner` to another scheduler (objects kept across loads).
    void move_owner(const Behaviour& owner, Scheduler& to);

    void run();
    // Frees what end_owner() and cancel() ended (run() does it too).
    void collect();
    std::size_t sequence_count() const;
    std::size_t timer_count() const;

  private:
    struct Entry {
        Behaviour* owner = nullptr;
        Sequence::Handle handle;  // a sequence, or empty for a timer
        std::function<void()> call;
        Key key{};
        Clock clock = Clock::game;
        double due = 0;
        long frame = 0;  // the frame it was suspended in; it resumes in a later one
        bool dead = false;
    };
    double now(Clock c) const { return c == Clock::game ? time_.time() : time_.real_time(); }
    void suspend(Entry& e);

    // Resumes one step; false when the sequence finished or its owner ended it meanwhile.
    bool step(Sequence::Handle h, const Behaviour* owner);

    struct Running {
        Sequence::Handle handle;
        const Behaviour* owner;
        bool dead;
    };
    const Time& time_;
    std::vector<Entry> entries_;
    std::vector<Running> running_;  // a stack: a step may start another sequence
};

}  // namespace cb
