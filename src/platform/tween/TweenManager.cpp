#include "platform/tween/TweenManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/Object.h"

namespace engine {

float Evaluate(Ease ease, float t) {
    t = Clamp01(t);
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

namespace detail {

double TweenData::CycleDuration() const {
    if (kind != Kind::Sequence) return duration;
    if (!holdsSequences) return length;
    double total = 0;
    for (const Member& m : children) total = std::max(total, m.offset + m.tween->CycleDuration());
    return total;
}

void TweenData::Append(std::shared_ptr<TweenData> child) {
    double offset = CycleDuration();
    child->inSequence = true;
    if (child->kind == Kind::Sequence) holdsSequences = true;
    length = std::max(length, offset + child->CycleDuration());
    if (children.empty() && children.capacity() == 0) children.reserve(8);
    children.push_back({offset, std::move(child)});
}

bool TweenData::Targets(const Object* o) const {
    if (target == o) return true;
    for (const Member& m : children)
        if (m.tween->Targets(o)) return true;
    return false;
}

}  // namespace detail

namespace {
using detail::TweenData;

Vec3 Read(const TweenData& t) {
    const RectTransform& r = t.target->rect();
    switch (t.kind) {
        case TweenData::Kind::AnchorPos: return {r.anchoredPosition.x, r.anchoredPosition.y, 0};
        case TweenData::Kind::LocalPos: {
            Vec2 p = t.target->LocalPosition();
            return {p.x, p.y, 0};
        }
        case TweenData::Kind::LocalY: return {0, t.target->LocalPosition().y, 0};
        case TweenData::Kind::Scale: return r.localScale;
        default: return {};
    }
}

void Write(TweenData& t, Vec3 v) {
    if (t.snap) v = {std::round(v.x), std::round(v.y), std::round(v.z)};
    RectTransform& r = t.target->rect();
    switch (t.kind) {
        case TweenData::Kind::AnchorPos: r.anchoredPosition = {v.x, v.y}; break;
        case TweenData::Kind::LocalPos: t.target->SetLocalPosition({v.x, v.y}); break;
        case TweenData::Kind::LocalY: {
            // SetLocalPosition({p.x, v.y}) would work the layout out a second
            // time for the same answer; this is its arithmetic with one look.
            Vec2 p = t.target->LocalPosition();
            Vec2 offset = p - r.anchoredPosition;
            r.anchoredPosition = Vec2{p.x, v.y} - offset;
            break;
        }
        case TweenData::Kind::Scale: r.localScale = v; break;
        default: break;
    }
}

// Times closer than this count as equal, so that a frame landing on a due
// time (fast forward does that) finishes what ends then.
constexpr double kEpsilon = 1e-9;

// Puts one cycle of a tween at local time `at` (0 .. its cycle duration);
// `forward` false plays the cycle backwards (yoyo). Runs the callbacks of
// sequence members whose time has come, in order.
void GoTo(TweenData& t, double at, bool forward = true) {
    if (t.killed) return;
    if (t.kind == TweenData::Kind::Sequence) {
        double total = t.CycleDuration();
        double local = total > 0 ? total * Evaluate(t.ease, static_cast<float>(at / total)) : 0;
        if (at >= total - kEpsilon) local = total;
        for (; t.nextChild < t.children.size() && !t.killed; ++t.nextChild) {
            // The sequence keeps its members alive; callbacks may append to it,
            // so no reference into its list is kept across them.
            TweenData* child = t.children[t.nextChild].tween.get();
            double begin = t.children[t.nextChild].offset;
            double length = child->CycleDuration();
            if (local < begin - kEpsilon) break;
            if (local < begin + length - kEpsilon) {
                GoTo(*child, local - begin);
                break;
            }
            GoTo(*child, length);
            child->complete = true;
            if (child->kind == TweenData::Kind::Callback && child->callback) child->callback();
            if (child->onComplete) child->onComplete();
        }
        return;
    }
    if (t.kind == TweenData::Kind::Callback || t.kind == TweenData::Kind::Interval || !t.target) return;
    if (!t.captured) {
        t.from = Read(t);
        if (t.kind == TweenData::Kind::LocalY) t.to = {0, t.to.y, 0};
        t.captured = true;
    }
    double p = t.duration > 0 ? at / t.duration : 1;
    if (!forward) p = 1 - p;
    Write(t, Lerp(t.from, t.to, Evaluate(t.ease, static_cast<float>(p))));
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
        if (t->killed || t->complete || t->inSequence) {
            ended = true;
            continue;
        }
        if (t->paused) continue;
        // An endless loop on a hidden object changes nothing anyone sees;
        // its place in the cycle comes from the clock when it shows again.
        if (t->loops < 0 && t->target && !t->target->activeInHierarchy()) continue;
        double cycle = t->CycleDuration();
        double elapsed = now - t->startTime;
        if (t->loops < 0 || t->loops > 1) {
            double total = t->loops < 0 ? std::numeric_limits<double>::infinity() : cycle * t->loops;
            if (cycle <= 0) continue;
            if (elapsed < total - kEpsilon) {
                auto k = static_cast<long long>(std::floor(elapsed / cycle));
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
        if (t->killed) continue;
        t->complete = true;
        ++completed;
        if (t->onComplete) t->onComplete();
    }
    running_ = 0;
    stepping_ = false;
    retired_.clear();
    if (ended) std::erase_if(active_, [](auto& t) { return t->killed || t->complete || t->inSequence; });
    return completed;
}

void TweenManager::Finish(TweenData& t) {
    if (t.killed || t.complete) return;
    bool forward = t.loops <= 1 || t.loopType == LoopType::Restart || (t.loops % 2 == 1);
    GoTo(t, t.CycleDuration(), forward);
    if (t.killed) return;
    t.complete = true;
    if (t.onComplete) t.onComplete();
}

double TweenManager::NextDue() const {
    double next = std::numeric_limits<double>::infinity();
    for (auto& t : active_) {
        if (t->loops < 0 || t->killed || t->complete || t->inSequence || t->paused) continue;
        next = std::min(next, t->startTime + t->CycleDuration() * std::max(1, t->loops));
    }
    return next;
}

void TweenManager::KillTarget(const Object* target, bool complete) {
    // Those there now: what completing one starts is not killed with it.
    std::size_t count = active_.size();
    for (std::size_t i = 0; i < count && i < active_.size(); ++i) {
        if (active_[i]->killed || !active_[i]->Targets(target)) continue;
        Tween(active_[i]).Kill(complete);
    }
}

void TweenManager::PauseTarget(const Object* target, bool pause) {
    for (auto& t : active_) {
        if (t->killed || t->inSequence || !t->Targets(target)) continue;
        Tween handle(t);
        pause ? handle.Pause() : handle.Play();
    }
}

void TweenManager::KillLinked(const Component* link) {
    for (auto& t : active_)
        if (t->link == link) t->killed = true;
}

void TweenManager::KillAll() {
    for (auto& t : active_) t->killed = true;
    if (stepping_)
        for (auto& t : active_) retired_.push_back(std::move(t));
    active_.clear();
    running_ = 0;
    ++cleared_;
}

}  // namespace engine
