#include "platform/tween/TweenManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/Object.h"

namespace engine {

namespace {
inline float EaseAt(Ease ease, float t) {
    t = Clamp01(t);
    // Most tweens here are linear.
    if (ease == Ease::Linear) return t;
    constexpr float kPi = 3.14159265358979f;
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return t * (2 - t);
        case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
        case Ease::InSine: return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine: return std::sin(t * kPi / 2);
        case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
        case Ease::OutBack: {
            constexpr float c1 = 1.70158f, c3 = c1 + 1;
            float u = t - 1;
            return 1 + c3 * u * u * u + c1 * u * u;
        }
    }
    return t;
}
}  // namespace

float Evaluate(Ease ease, float t) { return EaseAt(ease, t); }

namespace detail {

double TweenData::MembersLength() const {
    double total = 0;
    for (const Member& m : children) total = std::max(total, m.offset + m.Length());
    return total;
}

TweenData::Member& TweenData::Append(Kind childKind, Object* childTarget, Vec3 childTo, double childDuration) {
    double offset = CycleDuration();
    length = std::max(length, offset + childDuration);
    if (children.capacity() == 0) children.reserve(8);
    // Teardown stops the tweens of an object only if it was marked.
    if (childTarget) childTarget->MarkTweened();
    Motion motion;
    motion.kind = childKind;
    motion.target = childTarget;
    motion.to = childTo;
    motion.duration = childDuration;
    return children.emplace_back(offset, motion);
}

void TweenData::Append(std::shared_ptr<TweenData>&& child) {
    double offset = CycleDuration();
    child->state |= kInSequence;
    if (child->kind == Kind::Sequence) holdsSequences = true;
    length = std::max(length, offset + child->CycleDuration());
    if (children.capacity() == 0) children.reserve(8);
    children.emplace_back(offset, Motion{}, std::move(child));
}

bool TweenData::Targets(const Object* o) const {
    if (target == o) return true;
    for (const Member& m : children)
        if (m.shared ? m.shared->Targets(o) : m.motion.target == o) return true;
    return false;
}

}  // namespace detail

namespace {
using detail::Motion;
using detail::TweenData;
using Kind = Motion::Kind;

Vec3 Read(const Motion& t) {
    const RectTransform& r = t.target->rect();
    switch (t.kind) {
        case Kind::AnchorPos: return {r.anchoredPosition.x, r.anchoredPosition.y, 0};
        case Kind::LocalPos: {
            Vec2 p = t.target->LocalPosition();
            return {p.x, p.y, 0};
        }
        case Kind::LocalY: return {0, t.target->LocalPosition().y, 0};
        case Kind::Scale: return r.localScale;
        default: return {};
    }
}

// Works out, and snaps, only the parts that the kind writes.
inline void Write(const Motion& t, float e) {
    RectTransform& r = t.target->rect();
    auto at = [&t, e](float from, float to) {
        float v = Lerp(from, to, e);
        return t.snap ? std::round(v) : v;
    };
    switch (t.kind) {
        case Kind::AnchorPos: r.anchoredPosition = {at(t.from.x, t.to.x), at(t.from.y, t.to.y)}; break;
        case Kind::LocalPos: t.target->SetLocalPosition({at(t.from.x, t.to.x), at(t.from.y, t.to.y)}); break;
        case Kind::LocalY: {
            // SetLocalPosition({p.x, y}) would work the layout out a second
            // time for the same answer; this is its arithmetic with one look.
            float y = at(t.from.y, t.to.y);
            Vec2 p = t.target->LocalPosition();
            Vec2 offset = p - r.anchoredPosition;
            r.anchoredPosition = Vec2{p.x, y} - offset;
            break;
        }
        case Kind::Scale: r.localScale = {at(t.from.x, t.to.x), at(t.from.y, t.to.y), at(t.from.z, t.to.z)}; break;
        default: break;
    }
}

// Times closer than this count as equal, so that a frame landing on a due
// time (fast forward does that) finishes what ends then.
constexpr double kEpsilon = 1e-9;

// Puts a plain tween or a member at local time `at` (0 .. its duration);
// `forward` false plays it backwards (yoyo).
inline void Move(Motion& t, double at, bool forward = true) {
    // Callbacks and intervals (the kinds after Scale) change nothing.
    if (t.kind > Kind::Scale || !t.target) return;
    if (!t.captured) {
        t.from = Read(t);
        if (t.kind == Kind::LocalY) t.to = {0, t.to.y, 0};
        t.captured = true;
    }
    double p = t.duration > 0 ? at / t.duration : 1;
    if (!forward) p = 1 - p;
    Write(t, EaseAt(t.ease, static_cast<float>(p)));
}

void PlaySequence(TweenData& t, double at);

// Puts one cycle of a tween at local time `at` (0 .. its cycle duration);
// `forward` false plays a plain tween's cycle backwards (yoyo).
inline void GoTo(TweenData& t, double at, bool forward = true) {
    if (t.killed()) return;
    if (t.kind == Kind::Sequence)
        PlaySequence(t, at);
    else
        Move(t, at, forward);
}

// Runs the callbacks of members whose time has come, in order.
void PlaySequence(TweenData& t, double at) {
    double total = t.CycleDuration();
    double local = total > 0 ? total * EaseAt(t.ease, static_cast<float>(at / total)) : 0;
    if (at >= total - kEpsilon) local = total;
    for (; t.nextChild < t.children.size() && !t.killed(); ++t.nextChild) {
        // Callbacks may append to the sequence and so move its members: no
        // reference into the list is kept across them.
        TweenData::Member& m = t.children[t.nextChild];
        double begin = m.offset;
        if (TweenData* child = m.shared.get()) {
            // The sequence keeps it alive.
            double length = child->CycleDuration();
            if (local < begin - kEpsilon) break;
            if (local < begin + length - kEpsilon) {
                GoTo(*child, local - begin);
                break;
            }
            GoTo(*child, length);
            child->state |= TweenData::kComplete;
            if (child->onComplete) child->onComplete();
            continue;
        }
        double length = m.motion.duration;
        if (local < begin - kEpsilon) break;
        if (local < begin + length - kEpsilon) {
            Move(m.motion, local - begin);
            break;
        }
        Move(m.motion, length);
        if (m.onComplete) {
            // Called once: taken out first, as it may move the list it lives in.
            auto fn = std::move(m.onComplete);
            fn();
        }
    }
}
}  // namespace

std::shared_ptr<TweenData> TweenManager::Add(std::shared_ptr<TweenData> tween) {
    active_.push_back(tween);
    return tween;
}

void TweenManager::Adopted(const TweenData* tween) {
    // Only one the running step does not walk (made during it or outside one).
    if (active_.size() > running_ && active_.back().get() == tween) active_.pop_back();
}

int TweenManager::Update(float, double now) {
    now_ = now;
    if (active_.empty()) return 0;
    int completed = 0;
    bool ended = false;
    // Tweens made during the step start in the next one; they are appended, so
    // the step runs those that were there when it began.
    std::size_t count = active_.size();
    auto cleared = cleared_;
    // Callbacks may add tweens (appended: the pointer stays good) or kill
    // this one (a flag); KillAll keeps what it takes off until the step ends.
    running_ = count;
    stepping_ = true;
    for (std::size_t i = 0; i < count && cleared == cleared_; ++i) {
        TweenData* t = active_[i].get();
        if (unsigned state = t->state) {
            if (state & TweenData::kGone) {
                ended = true;
                continue;
            }
            if (state & TweenData::kPaused) continue;
            // An endless loop on a hidden object changes nothing anyone sees;
            // its place in the cycle comes from the clock when it shows again.
            if (t->target && !t->target->activeInHierarchy()) continue;
        }
        double cycle = t->CycleDuration();
        double elapsed = now - t->startTime;
        if (t->loops < 0 || t->loops > 1) {
            double total = t->loops < 0 ? std::numeric_limits<double>::infinity() : cycle * t->loops;
            if (cycle <= 0) continue;
            if (elapsed < total - kEpsilon) {
                // std::floor, without the call.
                double cycles = elapsed / cycle;
                auto k = static_cast<long long>(cycles);
                if (static_cast<double>(k) > cycles) --k;
                double within = elapsed - double(k) * cycle;
                bool forward = t->loopType == LoopType::Restart || k % 2 == 0;
                GoTo(*t, within, forward);
                continue;
            }
            bool forward = t->loopType == LoopType::Restart || (t->loops % 2 == 1);
            GoTo(*t, cycle, forward);
        } else {
            if (elapsed < cycle - kEpsilon) {
                GoTo(*t, elapsed);
                continue;
            }
            GoTo(*t, cycle);
        }
        ended = true;
        if (t->killed()) continue;
        t->state |= TweenData::kComplete;
        ++completed;
        if (t->onComplete) t->onComplete();
    }
    running_ = 0;
    stepping_ = false;
    retired_.clear();
    if (ended) std::erase_if(active_, [](auto& t) { return (t->state & TweenData::kGone) != 0; });
    return completed;
}

void TweenManager::Finish(TweenData& t) {
    if (t.state & (TweenData::kKilled | TweenData::kComplete)) return;
    bool forward = t.loops <= 1 || t.loopType == LoopType::Restart || (t.loops % 2 == 1);
    GoTo(t, t.CycleDuration(), forward);
    if (t.killed()) return;
    t.state |= TweenData::kComplete;
    if (t.onComplete) t.onComplete();
}

double TweenManager::NextDue() const {
    double next = std::numeric_limits<double>::infinity();
    for (auto& t : active_) {
        // Endless, gone or held.
        if (t->state) continue;
        next = std::min(next, t->startTime + t->CycleDuration() * std::max(1, t->loops));
    }
    return next;
}

void TweenManager::KillTarget(const Object* target, bool complete) {
    // Those there now: what completing one starts is not killed with it.
    std::size_t count = active_.size();
    for (std::size_t i = 0; i < count && i < active_.size(); ++i) {
        if (active_[i]->killed() || !active_[i]->Targets(target)) continue;
        Tween(active_[i]).Kill(complete);
    }
}

void TweenManager::PauseTarget(const Object* target, bool pause) {
    for (auto& t : active_) {
        if ((t->state & (TweenData::kKilled | TweenData::kInSequence)) || !t->Targets(target)) continue;
        Tween handle(t);
        pause ? handle.Pause() : handle.Play();
    }
}

void TweenManager::KillLinked(const Component* link) {
    for (auto& t : active_)
        if (t->link == link) t->state |= TweenData::kKilled;
}

void TweenManager::KillAll() {
    for (auto& t : active_) t->state |= TweenData::kKilled;
    if (stepping_)
        for (auto& t : active_) retired_.push_back(std::move(t));
    active_.clear();
    running_ = 0;
    ++cleared_;
}

}  // namespace engine
