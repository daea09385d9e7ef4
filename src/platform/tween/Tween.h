#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Math.h"

namespace engine {

class Component;
class Object;

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, InSine, OutSine, InOutSine, OutBack };
// The easing a tween gets unless told otherwise.
constexpr Ease kDefaultEase = Ease::OutQuad;
float Evaluate(Ease ease, float t);

enum class LoopType { Restart, Yoyo };

namespace detail {
struct TweenData;
}

// A handle to a running tween. Handles are cheap to copy; the tween runs on
// whether or not anybody holds one. Setters return the handle for chaining:
//
//   tween::AnchorPos(pawn, cell, 0.3f).SetEase(Ease::Linear).SetSnapping(true).OnComplete(done);
class Tween {
public:
    Tween() = default;
    explicit Tween(std::shared_ptr<detail::TweenData> d) : data_(std::move(d)) {}

    Tween& SetEase(Ease ease);
    // Round positions to whole units as they change.
    Tween& SetSnapping(bool snap);
    // loops -1: endless.
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    Tween& OnComplete(std::function<void()> fn);
    // Dies with this component too (it always dies with its target object).
    Tween& SetLink(Component* component);

    // Stops it where it is; with complete, jumps to the end and runs the
    // completion callback.
    void Kill(bool complete = false);
    // Holds it where it stands; Play goes on from there, as if no time had passed.
    void Pause();
    void Play();
    bool IsPaused() const;
    bool IsActive() const;
    bool IsComplete() const;
    double Duration() const;

    const std::shared_ptr<detail::TweenData>& data() const { return data_; }

protected:
    friend class Sequence;
    std::shared_ptr<detail::TweenData> data_;
};

// A tween made inside a sequence, to be set up further while the sequence is
// built; good while the sequence's own handle is held.
class SequenceMember {
public:
    SequenceMember(detail::TweenData* sequence, std::size_t index) : sequence_(sequence), index_(index) {}
    SequenceMember& SetEase(Ease ease);
    SequenceMember& SetSnapping(bool snap);
    SequenceMember& OnComplete(std::function<void()> fn);

private:
    detail::TweenData* sequence_;
    std::size_t index_;
};

// Tweens and callbacks run one after another.
class Sequence : public Tween {
public:
    Sequence() = default;
    explicit Sequence(std::shared_ptr<detail::TweenData> d) : Tween(std::move(d)) {}

    // Moves the tween into the sequence, after what is there.
    Sequence& Append(Tween tween);
    Sequence& AppendCallback(std::function<void()> fn);
    Sequence& AppendInterval(double seconds);
    // Room for this many members, when the caller knows how many will come.
    Sequence& Reserve(std::size_t members);
    // Append(tween::AnchorPos(...)) and Append(tween::Scale(...)) made in
    // place: the member never enters the engine's list, nor has a handle of
    // its own. AppendAnchorPos returns the member, to be set up further.
    SequenceMember AppendAnchorPos(Object* target, Vec2 to, double duration);
    Sequence& AppendScale(Object* target, Vec3 to, double duration);
    Sequence& SetEase(Ease ease) {
        Tween::SetEase(ease);
        return *this;
    }
    Sequence& OnComplete(std::function<void()> fn) {
        Tween::OnComplete(std::move(fn));
        return *this;
    }
    Sequence& SetLink(Component* component) {
        Tween::SetLink(component);
        return *this;
    }
};

namespace tween {
// Anchored position of an object's rectangle.
Tween AnchorPos(Object* target, Vec2 to, double duration);
// Position relative to the parent's pivot.
Tween LocalMove(Object* target, Vec2 to, double duration);
Tween LocalMoveY(Object* target, float to, double duration);
Tween Scale(Object* target, Vec3 to, double duration);
Sequence NewSequence();
// Kills every tween of that object.
void Kill(Object* target, bool complete = false);
// Holds, or lets go on, every tween of that object.
void Pause(Object* target);
void Play(Object* target);
}  // namespace tween

}  // namespace engine
