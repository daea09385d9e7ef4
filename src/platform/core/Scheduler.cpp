#include "platform/core/Scheduler.h"

#include <algorithm>
#include <new>
#include <utility>

#include "platform/core/Engine.h"

namespace engine {

namespace {
// Routine frames by size class (64 bytes each, up to 1 KiB); a frame given
// back waits in its class's list, threaded through the free frames
// themselves, so the lists need no destructor.
constexpr std::size_t kFrameClass = 64;
constexpr std::size_t kFrameClasses = 16;
constexpr int kFramesKept = 64;
struct FreeFrame {
    FreeFrame* next;
};
thread_local FreeFrame* freeFrames[kFrameClasses] = {};
thread_local int framesKept[kFrameClasses] = {};

std::size_t FrameClass(std::size_t size) { return (size + kFrameClass - 1) / kFrameClass - 1; }
}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    std::size_t c = FrameClass(size);
    if (c >= kFrameClasses) return ::operator new(size);
    if (FreeFrame* frame = freeFrames[c]) {
        freeFrames[c] = frame->next;
        --framesKept[c];
        return frame;
    }
    return ::operator new((c + 1) * kFrameClass);
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
    std::size_t c = FrameClass(size);
    if (c >= kFrameClasses || framesKept[c] >= kFramesKept) {
        ::operator delete(frame);
        return;
    }
    freeFrames[c] = ::new (frame) FreeFrame{freeFrames[c]};
    ++framesKept[c];
}

Scheduler::~Scheduler() {
    for (auto& slot : slots_)
        if (slot.id) slot.state->root.destroy();
}

std::uint64_t Scheduler::Start(Component* owner, Routine routine) {
    auto handle = routine.Release();
    if (!handle) return 0;
    std::size_t slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = slots_.size();
        slots_.push_back(Slot{0, std::make_unique<RoutineState>()});
    }
    RoutineState* state = slots_[slot].state.get();
    *state = RoutineState{};
    state->id = (nextId_++ << kSlotBits) | slot;
    state->owner = owner;
    state->root = handle;
    state->leaf = handle;
    handle.promise().root = state;
    slots_[slot].id = state->id;
    ++ownedIn_[OwnerBucket(owner)];
    ++running_;
    auto id = state->id;
    ResumeNow(state);  // at once up to its first wait; a new routine has no gate
    return slots_[slot].id == id ? id : 0;
}

void Scheduler::Resume(std::uint64_t id) {
    RoutineState* state = Find(id);
    if (!state) return;
    if (auto gate = std::exchange(state->gate, nullptr); gate && !gate(state->gateData, *state)) return;
    ResumeNow(state);
}

void Scheduler::ResumeNow(RoutineState* state) {
    state->running = true;
    state->leaf.resume();
    state->running = false;
    if (state->stopRequested || state->root.done()) Free(state);
}

void Scheduler::Destroy(std::uint64_t id) {
    RoutineState* state = Find(id);
    if (!state) return;
    if (state->running) {
        state->stopRequested = true;
        return;
    }
    Free(state);
}

void Scheduler::Free(RoutineState* state) {
    auto slot = SlotOf(state->id);
    slots_[slot].id = 0;
    freeSlots_.push_back(slot);
    --ownedIn_[OwnerBucket(state->owner)];
    --running_;
    auto root = state->root;
    state->root = {};
    root.destroy();  // destroys the routines it awaits with it
}

void Scheduler::Stop(std::uint64_t id) { Destroy(id); }

void Scheduler::StopAll(const Component* owner) {
    // Called for every component that goes inactive; most own no routine, and
    // the rest mostly one.
    if (ownedIn_[OwnerBucket(owner)] == 0) return;
    std::uint64_t first = 0;
    std::size_t count = 0;
    for (auto& slot : slots_)
        if (slot.id && slot.state->owner == owner && count++ == 0) first = slot.id;
    if (count <= 1) {
        if (count) Destroy(first);
        return;
    }
    std::vector<std::uint64_t> ids;
    ids.reserve(count);
    for (auto& slot : slots_)
        if (slot.id && slot.state->owner == owner) ids.push_back(slot.id);
    std::sort(ids.begin(), ids.end());
    for (auto id : ids) Destroy(id);
}

void Scheduler::Push(const Entry& entry) {
    if (entry.due == now_)
        soon_.push_back(entry);
    else
        PushTimed(entry);
}

void Scheduler::PushTimed(const Entry& entry) {
    timed_.push_back(entry);
    std::push_heap(timed_.begin(), timed_.end(), Later{});
}

Scheduler::Entry Scheduler::Pop() const {
    std::pop_heap(timed_.begin(), timed_.end(), Later{});
    Entry entry = timed_.back();
    timed_.pop_back();
    return entry;
}

void Scheduler::ResumeAt(RoutineState* state, double due) {
    // A wait of NaN or less than nothing is a wait for the next frame; NaN in
    // the heap would stop everything after it.
    if (!(due >= now_)) due = now_;
    Push(Entry{due, nextSeq_++, state->id, true});
}

void Scheduler::ResumeNextFrame(RoutineState* state) { ResumeAt(state, now_); }

void Scheduler::ResumeAtEndOfFrame(RoutineState* state) { endOfFrame_.push_back(state->id); }

void Scheduler::ResumeWhen(RoutineState* state, std::function<bool()> condition) {
    polls_.push_back(Poll{state->id, std::move(condition)});
}

void Scheduler::Invoke(Component* owner, std::string_view name, double delay, std::function<void()> fn) {
    std::size_t slot;
    if (!freeInvokes_.empty()) {
        slot = freeInvokes_.back();
        freeInvokes_.pop_back();
    } else {
        slot = invokes_.size();
        invokes_.emplace_back();
    }
    InvokeRecord& record = invokes_[slot];
    record.id = (nextId_++ << kSlotBits) | slot;
    record.owner = owner;
    record.name.assign(name);
    record.fn = std::move(fn);
    Push(Entry{now_ + std::max(0.0, delay), nextSeq_++, record.id, false});
}

std::function<void()> Scheduler::FreeInvoke(std::size_t slot) {
    InvokeRecord& record = invokes_[slot];
    record.id = 0;
    record.owner = nullptr;
    freeInvokes_.push_back(slot);
    std::function<void()> fn = std::move(record.fn);
    record.fn = nullptr;
    return fn;
}

// By index: what a dropped call held may schedule calls as it goes.
void Scheduler::CancelInvoke(const Component* owner, std::string_view name) {
    for (std::size_t i = 0; i < invokes_.size(); ++i)
        if (invokes_[i].id && invokes_[i].owner == owner && invokes_[i].name == name) FreeInvoke(i);
}

void Scheduler::CancelInvokes(const Component* owner) {
    for (std::size_t i = 0; i < invokes_.size(); ++i)
        if (invokes_[i].id && invokes_[i].owner == owner) FreeInvoke(i);
}

bool Scheduler::IsInvoking(const Component* owner, std::string_view name) const {
    return std::any_of(invokes_.begin(), invokes_.end(),
                       [&](auto& record) { return record.id && record.owner == owner && record.name == name; });
}

void Scheduler::Run(const Entry& entry) {
    if (entry.isRoutine) {
        Resume(entry.id);
    } else if (HasInvoke(entry.id)) {
        auto fn = FreeInvoke(SlotOf(entry.id));
        fn();
    }
}

int Scheduler::RunDueNow() {
    int ran = 0;
    // Those due at an earlier frame's time first, as the heap would order
    // them; those scheduled in this frame wait for the next one.
    if (!soon_.empty()) {
        while (soonHead_ < soon_.size() && soon_[soonHead_].seq < frameSeq_) {
            Entry entry = soon_[soonHead_++];
            ++ran;
            Run(entry);
        }
        if (soonHead_ == soon_.size())
            soon_.clear();
        else
            soon_.erase(soon_.begin(), soon_.begin() + static_cast<std::ptrdiff_t>(soonHead_));
        soonHead_ = 0;
    }
    notYet_.clear();
    while (!timed_.empty() && timed_.front().due <= now_) {
        Entry entry = Pop();
        // Scheduled during this frame: it waits for the next one. (Only the
        // list above holds those due at once, so this is a guard.)
        if (entry.seq >= frameSeq_) {
            notYet_.push_back(entry);
            continue;
        }
        ++ran;
        Run(entry);
    }
    for (const Entry& entry : notYet_) PushTimed(entry);
    if (!polls_.empty()) {
        auto polls = std::move(polls_);
        polls_.clear();
        for (auto& poll : polls) {
            if (!IsRunning(poll.id)) continue;
            if (poll.condition()) {
                Resume(poll.id);
                ++ran;
            } else {
                polls_.push_back(std::move(poll));
            }
        }
    }
    return ran;
}

int Scheduler::RunEndOfFrameNow() {
    // Those that wait again wait for the next frame's end. The two lists swap
    // so that neither gives its room back.
    endOfFrameRunning_.swap(endOfFrame_);
    for (auto id : endOfFrameRunning_) Resume(id);
    auto ran = static_cast<int>(endOfFrameRunning_.size());
    endOfFrameRunning_.clear();
    return ran;
}

double Scheduler::NextDueNow() const {
    // Cancelled calls and stopped routines leave their entry behind; drop those.
    while (soonHead_ < soon_.size() && Stale(soon_[soonHead_])) ++soonHead_;
    if (soonHead_ < soon_.size()) return soon_[soonHead_].due;
    while (!timed_.empty() && Stale(timed_.front())) Pop();
    return timed_.empty() ? std::numeric_limits<double>::infinity() : timed_.front().due;
}

// The awaitables reach the scheduler of the engine that runs the frame.
void WaitForSeconds::await_suspend(std::coroutine_handle<Routine::promise_type> h) {
    auto* state = h.promise().root;
    state->leaf = h;
    auto& s = Engine::Current().scheduler();
    s.ResumeAt(state, Engine::Current().time() + seconds);
}

void NextFrame::await_suspend(std::coroutine_handle<Routine::promise_type> h) {
    auto* state = h.promise().root;
    state->leaf = h;
    Engine::Current().scheduler().ResumeNextFrame(state);
}

void EndOfFrame::await_suspend(std::coroutine_handle<Routine::promise_type> h) {
    auto* state = h.promise().root;
    state->leaf = h;
    Engine::Current().scheduler().ResumeAtEndOfFrame(state);
}

void WaitUntil::await_suspend(std::coroutine_handle<Routine::promise_type> h) {
    auto* state = h.promise().root;
    state->leaf = h;
    Engine::Current().scheduler().ResumeWhen(state, std::move(condition));
}

}  // namespace engine
