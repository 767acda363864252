// Timed sequences: operations of a behaviour that wait in game time or real time.
//
//     Sequence loadlevel() {
//         co_await game_seconds(3);     // stands still while the time scale is 0
//         ...
//         co_await real_seconds(2.5);   // runs on unscaled time
//     }
//     start_sequence(loadlevel());      // runs at once up to the first wait
//
// The engine resumes a sequence in step 4 of the frame that first finds its wait over.
// A sequence belongs to the behaviour that started it and ends (its frame is destroyed,
// locals included) when that behaviour's object stops being active or is destroyed.
#pragma once

#include <coroutine>
#include <exception>
#include <utility>

namespace cb {

enum class Clock { game, real };

struct Wait {
    Clock clock = Clock::game;
    double seconds = 0;  // 0 waits until the next frame
};

class Sequence {
  public:
    struct promise_type {
        Wait wait;
        Sequence get_return_object() {
            return Sequence{std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }  // game code does not throw
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : handle_(h) {}
    Sequence(Sequence&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    ~Sequence() {
        if (handle_) handle_.destroy();
    }
    Handle release() { return std::exchange(handle_, {}); }

  private:
    Handle handle_;
};

struct WaitAwaiter {
    Wait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept { h.promise().wait = wait; }
    void await_resume() const noexcept {}
};

// A wait in game time: scaled by the time scale, so it stands still while the game is paused.
inline WaitAwaiter game_seconds(double s) {
    return {{Clock::game, s}};
}
// A wait in real time: unaffected by the time scale.
inline WaitAwaiter real_seconds(double s) {
    return {{Clock::real, s}};
}
// Resumes on the next frame.
inline WaitAwaiter next_frame() {
    return {{Clock::real, 0}};
}

}  // namespace cb
