// Work that needs frames without running them: a Task is a coroutine that goes on until it
// waits for the next frame (`co_await next_loop_step()`) or for another Task (`co_await task`),
// and a TaskRunner resumes it at each step of the loop. Nothing under a step blocks, so the
// same script commands run in a native `while` and in a browser's animation frames.
#pragma once

#include <coroutine>
#include <exception>
#include <utility>
#include <vector>

namespace cb {

class TaskRunner;

class Task {
  public:
    struct promise_type {
        std::exception_ptr error;
        Task get_return_object() {
            return Task{std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h) : h_(h) {}
    Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Task& operator=(Task&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { reset(); }

    bool done() const { return !h_ || h_.done(); }

    // Awaiting a task runs it (on the runner that runs the awaiting one) and rethrows what it
    // threw.
    bool await_ready() const noexcept { return done(); }
    void await_suspend(std::coroutine_handle<>) const;
    void await_resume() const {
        if (h_ && h_.promise().error) std::rethrow_exception(h_.promise().error);
    }

  private:
    friend class TaskRunner;
    void reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    Handle h_;
};

// `co_await next_loop_step();` ends the task's part of this step; it goes on after the next frame.
struct NextStep {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<>) const noexcept {}
    void await_resume() const noexcept {}
};
inline NextStep next_loop_step() {
    return {};
}

class TaskRunner {
  public:
    void start(Task task) {
        root_ = std::move(task);
        stack_.clear();
        if (!root_.done()) stack_.push_back(root_.h_);
    }
    // Runs the task until it waits for a frame (true) or ends (false); rethrows what it threw.
    bool resume();
    bool busy() const { return !stack_.empty(); }
    // Drops unfinished work (its frames are destroyed, innermost first).
    void stop() {
        stack_.clear();
        root_ = Task{};
    }

  private:
    friend class Task;
    Task root_;
    // The task that runs and the tasks awaiting it, innermost last.
    std::vector<Task::Handle> stack_;
};

}  // namespace cb
