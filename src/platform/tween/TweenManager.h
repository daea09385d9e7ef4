#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/tween/Tween.h"

namespace engine {

namespace detail {
struct TweenData {
    enum class Kind { AnchorPos, LocalPos, LocalY, Scale, Callback, Interval, Sequence } kind;
    Object* target = nullptr;
    Component* link = nullptr;
    Vec3 from, to;
    bool captured = false;  // start value taken (when the tween first runs)
    double duration = 0;
    Ease ease = kDefaultEase;
    bool snap = false;
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    std::function<void()> onComplete;
    std::function<void()> callback;  // Kind::Callback

    struct Member {
        double offset;  // start within the sequence
        std::shared_ptr<TweenData> tween;
    };
    std::vector<Member> children;  // Kind::Sequence
    // A sequence of plain tweens and callbacks keeps its length as it grows;
    // one holding sequences (which may grow after) works it out each time.
    double length = 0;
    bool holdsSequences = false;
    std::size_t nextChild = 0;  // children before this one have finished

    double startTime = 0;
    bool inSequence = false;
    bool killed = false;
    bool complete = false;
    bool paused = false;
    double pausedAt = 0;

    double CycleDuration() const;
    bool Targets(const Object* o) const;
    // Adds a member after what is there.
    void Append(std::shared_ptr<TweenData> child);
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
