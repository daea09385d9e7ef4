#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "match/MatchCatchUp.h"
#include "platform/core/Callback.h"
#include "platform/core/Routine.h"

namespace engine {
class Component;
}

namespace crossrace {

// Holds a match on this device while panels cover the board (leave, pause,
// help, settings): the turn timers, the computer's waits, the walks of the
// pawns and the match clock stop and go on where they were. Each panel takes
// the pause while it is open and releases it when it closes; the match is
// held while anyone holds it.
//
// Only a match whose every seat is played on this device is held. Online the
// other devices play on, so there taking the pause stops nothing.
class MatchPause {
public:
    // The pause of the match being played, nullptr outside a match.
    static MatchPause* Current();

    void Take();
    void Release();
    int Holders() const { return _holders; }
    // Whether holding stops anything (a match on this device alone).
    void SetApplies(bool value);
    bool Applies() const { return _applies; }
    bool IsHeld() const { return _applies && _holders > 0; }
    // Seconds the match has been held so far, the running hold included.
    double HeldSeconds() const { return IsHeld() ? HeldSecondsWhileHeld() : _heldBefore; }

    // When the match stops and when it goes on.
    engine::Callback<> onHold;
    engine::Callback<> onResume;

    // What co_await MatchPause::Wait(s) awaits. It resumes the awaiting
    // routine itself, through the routine's gate, rather than running a
    // routine of its own: a match waits thousands of times.
    class Waiting {
    public:
        explicit Waiting(double seconds) : _seconds(seconds) {}
        // A board catching up waits for nothing.
        bool await_ready() const noexcept { return MatchCatchUp::Active(); }
        void await_suspend(std::coroutine_handle<engine::Routine::promise_type> h);
        void await_resume() const noexcept {}

    private:
        static bool GoOn(void* self, engine::RoutineState& state);
        double _seconds;
        double _due = 0;   // engine time it is due at, counting the holds up to `_held`
        double _held = 0;  // HeldSeconds() when `_due` was reckoned
    };

    // The waits of the match. Like WaitForSeconds and Component::Invoke, but
    // time the match is held does not count; without a match they are plain.
    static Waiting Wait(double seconds) { return Waiting(seconds); }
    static void Invoke(engine::Component* owner, std::string_view name, double delay, std::function<void()> fn);

private:
    // A delayed call that came due while the match was held, or is on its way.
    struct Call {
        engine::Component* owner;
        std::uint32_t name;  // in _names
        double due;   // engine time it is due at, counting the holds up to `held`
        double held;  // HeldSeconds() when `due` was reckoned
        std::function<void()> fn;
    };
    static void Fire(Call call);
    double HeldSecondsWhileHeld() const;
    static std::uint32_t NameIndex(std::string_view name);
    // The names of the match's delayed calls, kept once for the process: a
    // call carries its name's index, not a copy of it. There are a handful.
    static inline std::vector<std::string> _names;
    void Changed(bool wasHeld);

    int _holders = 0;
    bool _applies = false;
    double _heldBefore = 0;  // seconds of holds that have ended
    double _heldSince = 0;
    std::vector<Call> _parked;
};

}  // namespace crossrace
