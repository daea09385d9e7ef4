#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/tween/Tween.h"

namespace engine {

namespace detail {
// What a tween changes and how: all that a plain tween, or a member made in
// its sequence, needs to play.
struct Motion {
    // What moves something comes first (Move tests for "after Scale").
    enum class Kind : std::uint8_t { AnchorPos, LocalPos, LocalY, Scale, Callback, Interval, Sequence };
    Kind kind = Kind::Interval;
    bool captured = false;  // start value taken (when the tween first runs)
    bool snap = false;
    Ease ease = kDefaultEase;
    Object* target = nullptr;
    Vec3 from, to;
    double duration = 0;
};

struct TweenData : Motion {
    // One byte, so that the step and NextDue pass over what is not theirs with
    // one test.
    enum : std::uint8_t {
        kKilled = 1,
        kComplete = 2,
        kInSequence = 4,
        kPaused = 8,
        kEndless = 16,  // loops < 0
        kGone = kKilled | kComplete | kInSequence,
    };
    std::uint8_t state = 0;
    bool killed() const { return state & kKilled; }
    bool complete() const { return state & kComplete; }
    bool inSequence() const { return state & kInSequence; }
    bool paused() const { return state & kPaused; }

    Component* link = nullptr;
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    std::function<void()> onComplete;

    // A member of a sequence: made in it (motion and onComplete, a callback
    // member's function being its onComplete), or a tween made on its own and
    // appended (shared).
    struct Member {
        Member(double start, const Motion& made, std::shared_ptr<TweenData> appended = nullptr)
            : offset(start), motion(made), shared(std::move(appended)) {}
        double offset;  // start within the sequence
        Motion motion;
        std::function<void()> onComplete;
        std::shared_ptr<TweenData> shared;
        double Length() const { return shared ? shared->CycleDuration() : motion.duration; }
    };
    // Member lists come in a few lengths (a walk holds three members a step):
    // a freed one is kept for the next list of its length.
    struct MemberLists {
        using value_type = Member;
        template <class U>
        struct rebind {
            using other = MemberLists;
        };
        static Member* allocate(std::size_t n);
        static void deallocate(Member* p, std::size_t n) noexcept;
        bool operator==(const MemberLists&) const { return true; }
    };
    std::vector<Member, MemberLists> children;  // Kind::Sequence
    // A sequence of plain tweens and callbacks keeps its length as it grows;
    // one holding sequences (which may grow after) works it out each time.
    double length = 0;
    bool holdsSequences = false;
    std::size_t nextChild = 0;  // children before this one have finished

    double startTime = 0;
    double pausedAt = 0;

    double CycleDuration() const {
        if (kind != Kind::Sequence) return duration;
        return holdsSequences ? MembersLength() : length;
    }
    double MembersLength() const;
    bool Targets(const Object* o) const;
    // Adds a member after what is there: one made in place, or a tween.
    Member& Append(Kind kind, Object* target, Vec3 to, double duration);
    void Append(std::shared_ptr<TweenData>&& child);
};
}  // namespace detail

// Runs the tweens of one engine, in the engine's tween step.
class TweenManager {
public:
    std::shared_ptr<detail::TweenData> Add(std::shared_ptr<detail::TweenData> tween);
    // A tween moved into a sequence runs as its member only: the newest one
    // made leaves the list here rather than in the next step.
    void Adopted(const detail::TweenData* tween);
    // Returns how many tweens completed.
    int Update(float dt, double now);
    // When the next tween ends (endless loops never do); +inf when none.
    double NextDue() const;
    void KillTarget(const Object* target, bool complete = false);
    void PauseTarget(const Object* target, bool pause);
    void KillLinked(const Component* link);
    void KillAll();
    // Jumps a tween to its end and runs what completing it runs.
    static void Finish(detail::TweenData& tween);
    std::size_t ActiveCount() const { return active_.size(); }
    double now() const { return now_; }

private:
    std::vector<std::shared_ptr<detail::TweenData>> active_;
    // While a step runs: how many tweens it runs, and the list KillAll took
    // from it (freed when the step ends, as the step still walks it).
    std::size_t running_ = 0;
    bool stepping_ = false;
    std::vector<std::shared_ptr<detail::TweenData>> retired_;
    std::uint64_t cleared_ = 0;  // counts KillAll calls
    double now_ = 0;
};

}  // namespace engine
