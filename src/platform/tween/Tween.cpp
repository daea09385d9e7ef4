/*
 * Gives callers handles for making, setting up, pausing and ending tweens, and supplies the
 * recycled memory behind them. The functions in the tween namespace build a TweenData, stamp it
 * with the engine's current time and hand it to the engine's tween list, which returns what the
 * handle wraps. Handle copies share that data, so a setter called on one shows through all of
 * them, and on an empty handle setters do nothing. A Sequence is a tween too, holding its members
 * in its children, either adopted from finished handles or made in place. The free lists are kept
 * per thread and need no lock.
 */
#include "platform/tween/Tween.h"

#include <new>

#include "platform/core/Engine.h"
#include "platform/core/Sanitizer.h"
#include "platform/tween/TweenManager.h"

namespace engine {

using detail::TweenData;

namespace {
// A match makes thousands of tweens, each a block of one size: blocks given
// back are kept (up to a limit) for the next ones instead of going back to
// the heap. The list is threaded through the free blocks themselves, so it
// needs no destructor and outlives any tween freed late at exit.
template <class T>
struct Pooled {
    using value_type = T;
    // A free block holds the list's link in its own first bytes, so it must have room for a
    // pointer.
    static_assert(sizeof(T) >= sizeof(void*));
    static constexpr int kKept = 512;
    struct Free {
        Free* next;
    };
    // One list for each T and thread. allocate_shared rebinds the allocator, so the T that gets
    // allocated is the library's block holding the reference counts together with the TweenData.
    static inline thread_local Free* head = nullptr;
    static inline thread_local int kept = 0;

    Pooled() = default;
    // Rebinding needs this conversion; there is nothing to copy, as the state is all static.
    template <class U>
    Pooled(const Pooled<U>&) {}

    T* allocate(std::size_t n) {
        // Kept blocks are each exactly one T long, so a request for several goes to the heap.
        if (n == 1 && head) {
            Free* block = head;
            head = block->next;
            --kept;
            // Must come before the block is handed out, or building the new object in it would be
            // reported. The link read above was never poisoned.
            CROSSRACE_UNPOISON(block, sizeof(T));
            return reinterpret_cast<T*>(block);
        }
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) {
        // With 512 blocks kept, the next one freed goes back to the heap.
        if (n == 1 && kept < kKept) {
            head = ::new (static_cast<void*>(p)) Free{head};
            ++kept;
            // A kept block is as good as freed: the sanitizer reports any use of it.
            CROSSRACE_POISON(reinterpret_cast<char*>(p) + sizeof(Free), sizeof(T) - sizeof(Free));
            return;
        }
        ::operator delete(p);
    }
    // Blocks come from the global operator new whichever instance asked, so any instance may free
    // another's.
    template <class U>
    bool operator==(const Pooled<U>&) const {
        return true;
    }
};

// Free member lists by length, threaded through the lists themselves.
constexpr std::size_t kPooledLength = 24;  // members; a walk of six steps holds 18
constexpr int kKeptPerLength = 8;
struct FreeLists {
    struct Free {
        Free* next;
    };
    // Indexed by the length itself, hence the extra slot: a list of 18 members sits in head[18]
    // and serves only requests for exactly 18.
    Free* head[kPooledLength + 1] = {};
    int kept[kPooledLength + 1] = {};
};
thread_local FreeLists freeLists;

std::shared_ptr<TweenData> NewData() { return std::allocate_shared<TweenData>(Pooled<TweenData>{}); }

// Leaves startTime alone; Make sets it. The target may be null.
std::shared_ptr<TweenData> NewTween(TweenData::Kind kind, Object* target, Vec3 to, double duration) {
    auto d = NewData();
    d->kind = kind;
    d->target = target;
    if (target) target->MarkTweened();
    d->to = to;
    d->duration = duration;
    return d;
}
}  // namespace

TweenData::Member* TweenData::MemberLists::allocate(std::size_t n) {
    if (n <= kPooledLength && freeLists.head[n]) {
        FreeLists::Free* list = freeLists.head[n];
        freeLists.head[n] = list->next;
        --freeLists.kept[n];
        CROSSRACE_UNPOISON(list, n * sizeof(Member));
        return reinterpret_cast<Member*>(list);
    }
    return static_cast<Member*>(::operator new(n * sizeof(Member)));
}

// n is the length the list was allocated with, not the members in use, so it finds the same slot
// that allocate looks in.
void TweenData::MemberLists::deallocate(Member* p, std::size_t n) noexcept {
    if (n <= kPooledLength && freeLists.kept[n] < kKeptPerLength) {
        freeLists.head[n] = ::new (static_cast<void*>(p)) FreeLists::Free{freeLists.head[n]};
        ++freeLists.kept[n];
        // A kept list is as good as freed: the sanitizer reports any use of it.
        CROSSRACE_POISON(reinterpret_cast<char*>(p) + sizeof(FreeLists::Free),
                         n * sizeof(Member) - sizeof(FreeLists::Free));
        return;
    }
    ::operator delete(p);
}

Tween& Tween::SetEase(Ease ease) {
    if (data_) data_->ease = ease;
    return *this;
}

Tween& Tween::SetSnapping(bool snap) {
    if (data_) data_->snap = snap;
    return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
    if (data_) {
        // Zero loops count as one. Any negative number means endless, and kEndless must change
        // together with loops: going from -1 to 3 clears it again.
        data_->loops = loops == 0 ? 1 : loops;
        data_->loopType = type;
        if (data_->loops < 0)
            data_->state |= TweenData::kEndless;
        else
            data_->state &= ~TweenData::kEndless;
    }
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> fn) {
    if (data_) data_->onComplete = std::move(fn);
    return *this;
}

Tween& Tween::SetLink(Component* component) {
    if (!data_) return *this;
    data_->link = component;
    // A null component removes the link.
    if (component) component->MarkTweenLinked();
    return *this;
}

void Tween::Kill(bool complete) {
    // A tween that has ended stays ended, so a second Kill cannot run the completion again.
    if (!data_ || (data_->state & (TweenData::kKilled | TweenData::kComplete))) return;
    // A tween inside a sequence is only marked killed, even when completion is asked for.
    if (complete && !data_->inSequence()) {
        TweenManager::Finish(*data_);
        return;
    }
    data_->state |= TweenData::kKilled;
}

void Tween::Pause() {
    // A repeated Pause must not overwrite pausedAt, or the time already spent paused would be
    // lost. Members of a sequence cannot be paused by themselves.
    if (!data_ || (data_->state & (TweenData::kPaused | TweenData::kInSequence))) return;
    data_->state |= TweenData::kPaused;
    data_->pausedAt = Engine::Current().time();
}

void Tween::Play() {
    if (!data_ || !data_->paused()) return;
    data_->state &= ~TweenData::kPaused;
    // Moves the start by the length of the pause. Started at 10, paused at 12 and resumed at 15,
    // it now starts at 13, so 2 seconds have still elapsed.
    data_->startTime += Engine::Current().time() - data_->pausedAt;
}

bool Tween::IsPaused() const { return data_ && data_->paused(); }

bool Tween::IsActive() const { return data_ && !(data_->state & (TweenData::kKilled | TweenData::kComplete)); }

bool Tween::IsComplete() const { return data_ && data_->complete(); }

double Tween::Duration() const { return data_ ? data_->CycleDuration() : 0; }

Sequence& Sequence::Append(Tween tween) {
    if (!data_ || !tween.data_) return *this;
    auto child = std::move(tween.data_);
    // The sequence takes the first target a member brings; callbacks and intervals bring none.
    if (!data_->target) data_->target = child->target;
    // Has to run before the move below, which leaves child empty.
    if (auto* engine = Engine::CurrentOrNull()) engine->tweens().Adopted(child.get());
    data_->Append(std::move(child));
    return *this;
}

Sequence& Sequence::Reserve(std::size_t members) {
    if (data_) data_->children.reserve(members);
    return *this;
}

// A member made in place runs on its sequence's clock and is set up through
// its index: it needs neither a start time nor a block of its own.
SequenceMember Sequence::AppendAnchorPos(Object* target, Vec2 to, double duration) {
    if (!data_) return {nullptr, 0};
    if (!data_->target) data_->target = target;
    data_->Append(TweenData::Kind::AnchorPos, target, {to.x, to.y, 0}, duration);
    // An index stays right when children grows and moves its members, where a pointer would
    // dangle. The third member gets index 2.
    return {data_.get(), data_->children.size() - 1};
}

Sequence& Sequence::AppendScale(Object* target, Vec3 to, double duration) {
    if (!data_) return *this;
    if (!data_->target) data_->target = target;
    data_->Append(TweenData::Kind::Scale, target, to, duration);
    return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> fn) {
    if (!data_) return *this;
    // A callback is a member of zero length whose work is its onComplete.
    data_->Append(TweenData::Kind::Callback, nullptr, {}, 0).onComplete = std::move(fn);
    return *this;
}

Sequence& Sequence::AppendInterval(double seconds) {
    if (!data_) return *this;
    data_->Append(TweenData::Kind::Interval, nullptr, {}, seconds);
    return *this;
}

SequenceMember& SequenceMember::SetEase(Ease ease) {
    if (sequence_) sequence_->children[index_].motion.ease = ease;
    return *this;
}

SequenceMember& SequenceMember::SetSnapping(bool snap) {
    if (sequence_) sequence_->children[index_].motion.snap = snap;
    return *this;
}

SequenceMember& SequenceMember::OnComplete(std::function<void()> fn) {
    if (sequence_) sequence_->children[index_].onComplete = std::move(fn);
    return *this;
}

namespace tween {
namespace {
Tween Make(TweenData::Kind kind, Object* target, Vec3 to, double duration) {
    auto& engine = Engine::Current();
    auto d = NewTween(kind, target, to, duration);
    d->startTime = engine.time();
    return Tween(engine.tweens().Add(std::move(d)));
}
}  // namespace

Tween AnchorPos(Object* target, Vec2 to, double duration) {
    return Make(TweenData::Kind::AnchorPos, target, {to.x, to.y, 0}, duration);
}

Tween LocalMove(Object* target, Vec2 to, double duration) {
    return Make(TweenData::Kind::LocalPos, target, {to.x, to.y, 0}, duration);
}

Tween LocalMoveY(Object* target, float to, double duration) {
    return Make(TweenData::Kind::LocalY, target, {0, to, 0}, duration);
}

Tween Scale(Object* target, Vec3 to, double duration) { return Make(TweenData::Kind::Scale, target, to, duration); }

Sequence NewSequence() {
    auto& engine = Engine::Current();
    auto d = NewData();
    d->kind = TweenData::Kind::Sequence;
    d->startTime = engine.time();
    return Sequence(engine.tweens().Add(std::move(d)));
}

// Throughout this namespace an engine must be current.
void Kill(Object* target, bool complete) { Engine::Current().tweens().KillTarget(target, complete); }

void Pause(Object* target) { Engine::Current().tweens().PauseTarget(target, true); }

void Play(Object* target) { Engine::Current().tweens().PauseTarget(target, false); }
}  // namespace tween

}  // namespace engine
