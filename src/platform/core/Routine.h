#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

struct RoutineState;

// A resumable routine: a C++20 coroutine run by the engine on the main thread.
//
//   Routine Blink(Object* box) {
//       box->SetActive(true);
//       co_await WaitForSeconds(1.5f);
//       box->SetActive(false);
//   }
//   component->StartCoroutine(Blink(box));
//
// A routine does nothing until it is started (by a component, which then owns
// it) or awaited by another routine (which then owns it and resumes when it
// ends).
class Routine {
public:
    struct promise_type {
        RoutineState* root = nullptr;           // the started routine this one runs under
        std::coroutine_handle<> continuation;   // the routine awaiting this one

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                if (auto c = h.promise().continuation) return c;
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }

        // Frames come from blocks kept for reuse: a match starts thousands.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    bool valid() const { return static_cast<bool>(handle_); }
    Handle Release() { return std::exchange(handle_, {}); }

    // Awaiting a routine runs it to its end before the awaiting one goes on.
    struct Awaiter {
        Handle child;
        bool await_ready() const noexcept { return !child || child.done(); }
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) noexcept {
            child.promise().root = parent.promise().root;
            child.promise().continuation = parent;
            return child;
        }
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() && noexcept { return Awaiter{handle_}; }

private:
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// What a started routine is doing; owned by the engine's scheduler.
struct RoutineState {
    std::uint64_t id = 0;
    class Component* owner = nullptr;
    Routine::Handle root;           // the coroutine that was started
    std::coroutine_handle<> leaf;   // the innermost coroutine, the one to resume
    bool running = false;           // inside resume() right now
    bool stopRequested = false;     // stopped while running: destroy once it suspends
    // Asked once when the current wait is over, before the routine resumes. A
    // wait that must go on (a held match) schedules itself again, sets the gate
    // again and answers false. Saves an awaitable a routine frame of its own.
    bool (*gate)(void* data, RoutineState& state) = nullptr;
    void* gateData = nullptr;
};

// Waits for this many seconds of game time; resumes in the first frame at or
// after that time, never in the frame that started the wait.
struct WaitForSeconds {
    double seconds;
    explicit WaitForSeconds(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h);
    void await_resume() const noexcept {}
};

// Resumes in the next frame's routine step.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h);
    void await_resume() const noexcept {}
};

// Resumes at the end of the current frame, after every Update, routine and
// tween of the frame.
struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h);
    void await_resume() const noexcept {}
};

// Resumes in the first frame's routine step where the condition holds; does not
// wait at all when it holds already.
struct WaitUntil {
    std::function<bool()> condition;
    explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
    bool await_ready() const { return condition(); }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h);
    void await_resume() const noexcept {}
};

}  // namespace engine
