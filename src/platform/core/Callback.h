#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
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
        subscribers_.push_back(std::make_shared<Entry>(Entry{id, std::move(fn)}));
        return id;
    }
    void operator-=(Id id) {
        std::erase_if(subscribers_, [&](auto& e) { return e->id == id; });
    }
    void Clear() { subscribers_.clear(); }
    bool HasSubscribers() const { return !subscribers_.empty(); }
    std::size_t Count() const { return subscribers_.size(); }
    explicit operator bool() const { return HasSubscribers(); }

    // A subscriber removed while the call runs is not called after its
    // removal; one added during the call waits for the next call.
    void operator()(Args... args) const {
        if (subscribers_.empty()) return;
        auto snapshot = subscribers_;
        for (auto& e : snapshot) {
            if (std::find(subscribers_.begin(), subscribers_.end(), e) == subscribers_.end()) continue;
            e->fn(args...);
        }
    }

private:
    struct Entry {
        Id id;
        Fn fn;
    };
    std::vector<std::shared_ptr<Entry>> subscribers_;
    Id nextId_ = 1;
};

}  // namespace engine
