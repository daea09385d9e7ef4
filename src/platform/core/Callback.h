#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <list>
#include <utility>
#include <vector>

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
        // While a call runs, its subscribers must stay where they are.
        if (depth_ != 0)
            added_.push_back(Entry{id, std::move(fn)});
        else
            subscribers_.push_back(Entry{id, std::move(fn)});
        return id;
    }
    void operator-=(Id id) {
        for (auto& e : subscribers_) Drop(e, id);
        for (auto& e : added_) Drop(e, id);
        Compact();
    }
    void Clear() {
        for (auto& e : subscribers_) e.id = 0;
        for (auto& e : added_) e.id = 0;
        removed_ = !subscribers_.empty() || !added_.empty();
        Compact();
    }
    bool HasSubscribers() const { return Count() != 0; }
    std::size_t Count() const {
        std::size_t n = 0;
        for (auto& e : subscribers_) n += e.id != 0;
        for (auto& e : added_) n += e.id != 0;
        return n;
    }
    explicit operator bool() const { return HasSubscribers(); }

    // A subscriber removed while the call runs is not called after its
    // removal; one added during the call waits for the next call (a call made
    // from inside a subscriber already has it).
    void operator()(Args... args) const {
        if (subscribers_.empty() && added_.empty()) return;
        ++depth_;
        std::size_t count = subscribers_.size();
        std::size_t late = added_.size();
        for (std::size_t i = 0; i < count; ++i)
            if (subscribers_[i].id != 0) subscribers_[i].fn(args...);
        if (late != 0) {
            auto it = added_.begin();
            for (std::size_t i = 0; i < late; ++i, ++it)
                if (it->id != 0) it->fn(args...);
        }
        --depth_;
        Compact();
    }

private:
    struct Entry {
        Id id;  // 0: removed
        Fn fn;
    };
    void Drop(Entry& e, Id id) {
        if (e.id != id) return;
        e.id = 0;  // dropped now, erased when no call is running
        removed_ = true;
    }
    void Compact() const {
        if (depth_ != 0) return;
        if (!added_.empty()) {
            for (auto& e : added_) subscribers_.push_back(std::move(e));
            added_.clear();
        }
        if (!removed_) return;
        std::erase_if(subscribers_, [](const Entry& e) { return e.id == 0; });
        removed_ = false;
    }
    mutable std::vector<Entry> subscribers_;
    // Added while a call ran; a list keeps them where they are should a call
    // from inside a subscriber run them and add more.
    mutable std::list<Entry> added_;
    mutable int depth_ = 0;
    mutable bool removed_ = false;  // some entry waits to be erased
    Id nextId_ = 1;
};

}  // namespace engine
