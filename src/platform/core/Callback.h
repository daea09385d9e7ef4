#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>

namespace engine {

// A multicast notification. Subscribers run synchronously, in the order they
// were added; calling it with no subscriber does nothing.
//
//   auto id = pawn.onPawnMoveCompleted += [this] { OnMovementCompleted(); };
//   pawn.onPawnMoveCompleted -= id;
//
// Copying a Callback gives one without subscribers: subscriptions belong to the
// object that made them, not to a copy of a template.
template <class... Args>
class Callback {
public:
    using Id = std::uint64_t;
    using Fn = std::function<void(Args...)>;

    Callback() = default;
    Callback(const Callback&) {}
    Callback& operator=(const Callback&) { return *this; }

    Id operator+=(Fn fn) {
        Id id = nextId_++;
        subscribers_.push_back(Entry{id, std::move(fn)});
        return id;
    }
    void operator-=(Id id) {
        for (auto& e : subscribers_)
            if (e.id == id) {
                e.id = 0;  // dropped now, erased when no call is running
                removed_ = true;
            }
        Compact();
    }
    void Clear() {
        for (auto& e : subscribers_) e.id = 0;
        removed_ = !subscribers_.empty();
        Compact();
    }
    bool HasSubscribers() const { return Count() != 0; }
    std::size_t Count() const {
        std::size_t n = 0;
        for (auto& e : subscribers_) n += e.id != 0;
        return n;
    }
    explicit operator bool() const { return HasSubscribers(); }

    // A subscriber removed while the call runs is not called after its
    // removal; one added during the call waits for the next call.
    void operator()(Args... args) const {
        if (subscribers_.empty()) return;
        ++depth_;
        std::size_t count = subscribers_.size();
        for (std::size_t i = 0; i < count; ++i) {
            if (subscribers_[i].id == 0) continue;
            // A deque keeps this entry where it is while subscribers are added.
            subscribers_[i].fn(args...);
        }
        --depth_;
        Compact();
    }

private:
    struct Entry {
        Id id;  // 0: removed
        Fn fn;
    };
    void Compact() const {
        if (depth_ != 0 || !removed_) return;
        std::erase_if(subscribers_, [](const Entry& e) { return e.id == 0; });
        removed_ = false;
    }
    mutable std::deque<Entry> subscribers_;
    mutable int depth_ = 0;
    mutable bool removed_ = false;  // some entry waits to be erased
    Id nextId_ = 1;
};

}  // namespace engine
