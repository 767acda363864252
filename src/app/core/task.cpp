#include "app/core/task.h"

namespace cb {

namespace {
// The runner whose resume() is on the stack: a task awaited inside it joins its work.
thread_local TaskRunner* running = nullptr;
}  // namespace

void Task::await_suspend(std::coroutine_handle<>) const {
    running->stack_.push_back(h_);
}

bool TaskRunner::resume() {
    TaskRunner* outer = std::exchange(running, this);
    struct Restore {
        TaskRunner* outer;
        ~Restore() { running = outer; }
    } restore{outer};
    while (!stack_.empty()) {
        Task::Handle h = stack_.back();
        h.resume();
        if (stack_.back() != h) continue;  // it awaits a task just pushed: run that now
        if (!h.done()) return true;        // it waits for the next frame
        // Finished: the awaiting task goes on (its await_resume rethrows what this threw).
        stack_.pop_back();
    }
    std::exception_ptr error = root_.h_ ? root_.h_.promise().error : nullptr;
    root_ = Task{};
    if (error) std::rethrow_exception(error);
    return false;
}

}  // namespace cb
