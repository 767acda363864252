/*
 * Sequences and timers share one list of entries, told apart by whether the handle is set. start()
 * and run() both resume a sequence through step() and then store its next wait with suspend(),
 * while invoke() queues a plain call. Ending work only marks entries dead, because run() walks the
 * list by index while game code may be changing it; collect() later destroys the frames and erases
 * the entries.
 */
#include "engine/scheduler.h"

#include <algorithm>

#include "platform/behaviour.h"

namespace cb {

namespace {
// Clocks are sums of float frame times; a wait that ends "now" must not slip a frame.
constexpr double kEpsilon = 1e-6;
}  // namespace

Scheduler::~Scheduler() {
    for (auto& e : entries_)
        if (e.handle) e.handle.destroy();
}

void Scheduler::suspend(Entry& e) {
    // The promise holds the wait the sequence has just reached, so this must follow a step that
    // left it unfinished. A 0.5 s wait reached at clock 2.0 is due at 2.5.
    const Wait& w = e.handle.promise().wait;
    e.clock = w.clock;
    e.due = now(w.clock) + w.seconds;
    e.frame = time_.frame_count();
}

bool Scheduler::step(Sequence::Handle h, const Behaviour* owner) {
    running_.push_back({h, owner, false});
    h.resume();
    // Read through back(), since a nested start() may have reallocated the vector. Nested steps
    // pop their own record, so the top is this one again.
    bool dead = running_.back().dead;
    running_.pop_back();
    return !dead && !h.done();
}

void Scheduler::start(Behaviour& owner, Sequence sequence) {
    auto h = sequence.release();
    if (!h) return;
    // A hidden object runs nothing.
    if (!owner.game_object().active_in_hierarchy() || !step(h, &owner)) {
        // No entry holds the handle yet, so a sequence that is refused, finished or ended in its
        // first step must be freed here.
        h.destroy();
        return;
    }
    Entry e;
    e.owner = &owner;
    e.handle = h;
    suspend(e);
    entries_.push_back(std::move(e));
}

void Scheduler::invoke(Behaviour& owner, Key key, std::function<void()> call, double delay) {
    if (!owner.game_object().active_in_hierarchy()) return;
    Entry e;
    e.owner = &owner;
    e.call = std::move(call);
    e.key = key;
    e.clock = Clock::game;
    e.due = time_.time() + delay;
    // Even with a delay of 0 the call waits for a later frame, because run() skips entries stamped
    // with the current one.
    e.frame = time_.frame_count();
    entries_.push_back(std::move(e));
}

void Scheduler::cancel(const Behaviour& owner, const Key& key) {
    for (auto& e : entries_)
        if (!e.handle && e.owner == &owner && e.key == key) e.dead = true;
}

bool Scheduler::invoking(const Behaviour& owner, const Key& key) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return !e.dead && !e.handle && e.owner == &owner && e.key == key;
    });
}

void Scheduler::cancel_all_invokes(const Behaviour& owner) {
    for (auto& e : entries_)
        if (!e.handle && e.owner == &owner) e.dead = true;
}

void Scheduler::end_owner(const Behaviour& owner) {
    for (auto& e : entries_)
        if (e.owner == &owner) e.dead = true;
    // A sequence in its first step has no entry yet; only this mark tells start() to drop it.
    for (auto& r : running_)
        if (r.owner == &owner) r.dead = true;
}

void Scheduler::move_owner(const Behaviour& owner, Scheduler& to) {
    for (auto& e : entries_)
        if (e.owner == &owner && !e.dead) {
            to.entries_.push_back(e);
            e.handle = {};
            e.dead = true;
        }
}

void Scheduler::run() {
    const long frame = time_.frame_count();
    // Entries added while running wait for a later frame.
    const std::size_t n = entries_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Entry& probe = entries_[i];
        if (probe.dead || probe.frame >= frame) continue;
        // With due at 2.5, a clock of 2.4999995 passes.
        if (now(probe.clock) + kEpsilon < probe.due) continue;
        if (!probe.handle) {
            // Copy out: the call may add entries and move the vector.
            probe.dead = true;
            auto call = std::move(probe.call);
            call();
            continue;
        }
        Sequence::Handle h = probe.handle;
        bool alive = step(h, probe.owner);
        Entry& e = entries_[i];  // the step may have grown the vector
        if (!alive || e.dead) {
            e.dead = true;
            // Cleared so that collect() cannot destroy the same frame again.
            e.handle = {};
            h.destroy();
        } else {
            // The new wait counts from now, not from the old due time: due at 2.5 but resumed at
            // 2.6, a 0.5 s wait ends at 3.1.
            suspend(e);
        }
    }
    collect();
}

void Scheduler::collect() {
    for (auto& e : entries_)
        if (e.dead && e.handle) {
            e.handle.destroy();
            e.handle = {};
        }
    std::erase_if(entries_, [&](const Entry& e) { return e.dead && !e.handle; });
}

std::size_t Scheduler::sequence_count() const {
    return std::count_if(entries_.begin(), entries_.end(),
                         [](const Entry& e) { return !e.dead && e.handle; });
}

std::size_t Scheduler::timer_count() const {
    return std::count_if(entries_.begin(), entries_.end(),
                         [](const Entry& e) { return !e.dead && !e.handle; });
}

}  // namespace cb
