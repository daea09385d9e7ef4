#include "match/MatchPause.h"

#include "match/OfflineGameplay.h"
#include "platform/core/Component.h"
#include "platform/core/Engine.h"

namespace crossrace {

namespace {
double Now() {
    auto* engine = engine::Engine::CurrentOrNull();
    return engine ? engine->time() : 0;
}

// Times closer than this are the same (a due time reckoned in two ways).
constexpr double kEpsilon = 1e-9;
}  // namespace

// The pause lives inside the match object, so the pointer is good only as long as that match; the
// waits here ask for it anew each time they come due.
MatchPause* MatchPause::Current() {
    auto* game = OfflineGameplay::instance;
    return game && !game->IsDestroyed() ? &game->pause : nullptr;
}

void MatchPause::Take() {
    bool was = IsHeld();
    ++_holders;
    Changed(was);
}

void MatchPause::Release() {
    if (_holders == 0) return;
    bool was = IsHeld();
    --_holders;
    Changed(was);
}

// Switching this while panels are open starts or ends a hold at once, just as Take and Release do.
void MatchPause::SetApplies(bool value) {
    bool was = IsHeld();
    _applies = value;
    Changed(was);
}

// Meaningful only during a hold, since _heldSince keeps its old value afterwards.
double MatchPause::HeldSecondsWhileHeld() const { return _heldBefore + (Now() - _heldSince); }

void MatchPause::Changed(bool wasHeld) {
    // A second holder, or a release that leaves another holder, changes nothing here.
    if (wasHeld == IsHeld()) return;
    if (IsHeld()) {
        _heldSince = Now();
        onHold();
        return;
    }
    // The total is updated before onResume, so listeners already see the finished hold.
    _heldBefore += Now() - _heldSince;
    onResume();
    // Calls that came due while held go on with the time they had left.
    auto parked = std::move(_parked);
    // The list is emptied first because a listener may have taken the pause again; Fire then parks
    // the calls anew without disturbing this loop.
    _parked.clear();
    for (auto& call : parked) Fire(std::move(call));
}

void MatchPause::Waiting::await_suspend(std::coroutine_handle<engine::Routine::promise_type> h) {
    engine::RoutineState* state = h.promise().root;
    state->leaf = h;
    MatchPause* pause = Current();
    auto& engine = engine::Engine::Current();
    _due = engine.time() + _seconds;
    _held = pause ? pause->HeldSeconds() : 0;
    // The plain wait first: a match that is never held waits exactly as long.
    state->gate = &GoOn;
    // The awaiter lives in the suspended coroutine's frame, so this pointer stays valid until the
    // routine resumes.
    state->gateData = this;
    engine.scheduler().ResumeAt(state, _due);
}

// Each time a wait is over: resume, or wait on for the time the match was held.
bool MatchPause::Waiting::GoOn(void* self, engine::RoutineState& state) {
    auto* wait = static_cast<Waiting*>(self);
    MatchPause* pause = Current();
    if (!pause) return true;
    if (pause->IsHeld()) {
        state.gate = &GoOn;
        state.gateData = self;
        engine::Engine::Current().scheduler().ResumeWhen(&state, [] {
            auto* p = Current();
            return !p || !p->IsHeld();
        });
        return false;
    }
    double now = pause->HeldSeconds();
    if (now == wait->_held) return true;
    // A wait of 2 s begun at 10 is due at 12. Held from 11 to 15, it is stopped at 12, looks again
    // at 15, moves its due time to 16 and waits 1 s more.
    wait->_due += now - wait->_held;
    wait->_held = now;
    auto& engine = engine::Engine::Current();
    double left = wait->_due - engine.time();
    if (left <= kEpsilon) return true;
    state.gate = &GoOn;
    state.gateData = self;
    engine.scheduler().ResumeAt(&state, engine.time() + left);
    return false;
}

// Names are only appended, so an index once given out stays valid.
std::uint32_t MatchPause::NameIndex(std::string_view name) {
    for (std::size_t i = 0; i < _names.size(); ++i)
        if (_names[i] == name) return static_cast<std::uint32_t>(i);
    _names.emplace_back(name);
    return static_cast<std::uint32_t>(_names.size() - 1);
}

void MatchPause::Invoke(engine::Component* owner, std::string_view name, double delay, std::function<void()> fn) {
    if (MatchCatchUp::Active()) {
        MatchCatchUp::Later(delay, std::move(fn));
        return;
    }
    MatchPause* pause = Current();
    if (!pause) {
        owner->Invoke(name, delay, std::move(fn));
        return;
    }
    Call call{owner, NameIndex(name), Now() + delay, pause->HeldSeconds(), std::move(fn)};
    owner->Invoke(name, delay, [call = std::move(call)]() mutable { Fire(std::move(call)); });
}

void MatchPause::Fire(Call call) {
    MatchPause* pause = Current();
    if (!pause) {
        call.fn();
        return;
    }
    if (pause->IsHeld()) {
        pause->_parked.push_back(std::move(call));
        return;
    }
    // A call due at 13 and held from 12 to 20 is parked at 13. On resume 8 s are added, making it
    // due at 21, so it is invoked again with 1 s left.
    double held = pause->HeldSeconds();
    if (held == call.held) {
        call.fn();
        return;
    }
    call.due += held - call.held;
    call.held = held;
    double left = call.due - Now();
    if (left <= kEpsilon) {
        call.fn();
        return;
    }
    engine::Component* owner = call.owner;
    std::string_view name = _names[call.name];
    owner->Invoke(name, left, [call = std::move(call)]() mutable { Fire(std::move(call)); });
}

}  // namespace crossrace
