#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Routine.h"

namespace engine {

class Component;

// Runs started routines and delayed calls. Everything due in a frame runs in
// the order of its due time, then of scheduling; whatever is scheduled during a
// frame runs in a later frame at the earliest.
class Scheduler {
public:
    Scheduler() = default;
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Routines.
    std::uint64_t Start(Component* owner, Routine routine);
    void Stop(std::uint64_t id);
    void StopAll(const Component* owner);
    bool IsRunning(std::uint64_t id) const { return Find(id) != nullptr; }
    std::size_t RunningCount() const { return running_; }

    // Called by the awaitables from inside a suspending routine.
    void ResumeAt(RoutineState* state, double due);
    void ResumeNextFrame(RoutineState* state);
    void ResumeAtEndOfFrame(RoutineState* state);
    void ResumeWhen(RoutineState* state, std::function<bool()> condition);

    // Delayed calls.
    void Invoke(Component* owner, std::string_view name, double delay, std::function<void()> fn);
    void CancelInvoke(const Component* owner, std::string_view name);
    void CancelInvokes(const Component* owner);
    bool IsInvoking(const Component* owner, std::string_view name) const;


    // Frame steps, called by the engine.
    void BeginFrame(std::uint64_t frame, double now) {
        frame_ = frame;
        now_ = now;
        frameSeq_ = nextSeq_;
    }
    // Each returns how many routines and delayed calls it ran. Most frames
    // have nothing due: that is found out here, inline in the frame loop.
    int RunDue() {
        if (soon_.empty() && polls_.empty() && (timed_.empty() || timed_.front().due > now_)) return 0;
        return RunDueNow();
    }
    int RunEndOfFrame() { return endOfFrame_.empty() ? 0 : RunEndOfFrameNow(); }

    // The earliest time something is due; -inf when something waits for the
    // next frame, +inf when nothing waits.
    double NextDue() const {
        if (!polls_.empty() || !endOfFrame_.empty()) return -std::numeric_limits<double>::infinity();
        // Asked before every frame: the usual answer is the heap's live front.
        if (soonHead_ == soon_.size() && !timed_.empty() && !Stale(timed_.front())) return timed_.front().due;
        return NextDueNow();
    }

private:
    // Scheduled during this frame when its seq is frameSeq_ or later.
    struct Entry {
        double due;
        std::uint64_t seq;
        std::uint64_t id;
        bool isRoutine;
        bool operator<(const Entry& o) const { return due < o.due || (due == o.due && seq < o.seq); }
    };
    // Orders the heap so that its front is the earliest entry.
    struct Later {
        bool operator()(const Entry& a, const Entry& b) const { return b < a; }
    };
    // A delayed call's slot, found by its id like a routine's. A freed slot
    // keeps its name's room, so the next call's name needs no allocation.
    struct InvokeRecord {
        std::uint64_t id = 0;  // 0: free
        const Component* owner = nullptr;
        std::string name;
        std::function<void()> fn;
    };
    struct Poll {
        std::uint64_t id;
        std::function<bool()> condition;
    };

    int RunDueNow();
    double NextDueNow() const;
    int RunEndOfFrameNow();
    void Push(const Entry& entry);
    void PushTimed(const Entry& entry);
    Entry Pop() const;
    bool Stale(const Entry& e) const { return e.isRoutine ? !Find(e.id) : !HasInvoke(e.id); }
    // Runs what the entry stands for: a routine's resume or a delayed call.
    void Run(const Entry& entry);
    void Resume(std::uint64_t id);
    // Resumes a live routine that is past its gate; frees it when it ends.
    void ResumeNow(RoutineState* state);
    void Destroy(std::uint64_t id);
    // Frees a live routine that is not running.
    void Free(RoutineState* state);
    // Frees the slot and hands over what it was to call.
    std::function<void()> FreeInvoke(std::size_t slot);

    std::uint64_t frame_ = 0;
    double now_ = 0;
    std::uint64_t nextSeq_ = 1;
    std::uint64_t frameSeq_ = 0;  // the first seq given out in this frame
    std::uint64_t nextId_ = 1;
    // A binary heap: no allocation per wait, and only the front is ever read.
    // Cancelled entries stay until they reach the front.
    mutable std::vector<Entry> timed_;
    std::vector<Entry> notYet_;
    // Entries due at the time they were scheduled at (a wait for the next
    // frame, a call without delay), in the order of scheduling from `soonHead_`
    // on. Each is due at the time of the frame that scheduled it, so it comes
    // before everything in the heap, all of which was due later than that:
    // the order is the heap's, without the heap's work.
    mutable std::vector<Entry> soon_;
    mutable std::size_t soonHead_ = 0;
    std::vector<std::uint64_t> endOfFrame_;
    std::vector<std::uint64_t> endOfFrameRunning_;
    std::vector<Poll> polls_;
    // Started routines by slot. A routine's id carries its slot in the low
    // bits and a serial above them, so finding one is an index, ids never
    // repeat and sort in the order of starting; a freed slot's state is used
    // again, so starting a routine allocates only its coroutine frame.
    static constexpr int kSlotBits = 24;
    struct Slot {
        std::uint64_t id = 0;  // 0: free
        std::unique_ptr<RoutineState> state;
    };
    static std::size_t SlotOf(std::uint64_t id) {
        return static_cast<std::size_t>(id & ((std::uint64_t{1} << kSlotBits) - 1));
    }
    RoutineState* Find(std::uint64_t id) const {
        auto slot = SlotOf(id);
        if (id == 0 || slot >= slots_.size() || slots_[slot].id != id) return nullptr;
        return slots_[slot].state.get();
    }
    bool HasInvoke(std::uint64_t id) const {
        auto slot = SlotOf(id);
        return id != 0 && slot < invokes_.size() && invokes_[slot].id == id;
    }
    std::vector<Slot> slots_;
    std::vector<std::size_t> freeSlots_;
    std::size_t running_ = 0;
    // Running routines counted by a hash of their owner: StopAll for one that
    // owns none (nearly every component that goes inactive) returns at once.
    static constexpr std::size_t kOwnerBuckets = 256;
    static std::size_t OwnerBucket(const Component* owner) {
        auto p = reinterpret_cast<std::uintptr_t>(owner);
        return ((p >> 4) ^ (p >> 12)) & (kOwnerBuckets - 1);
    }
    std::array<std::uint32_t, kOwnerBuckets> ownedIn_{};
    std::vector<InvokeRecord> invokes_;
    std::vector<std::size_t> freeInvokes_;
};

}  // namespace engine
