#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <list>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

namespace detail {
// What a connection reaches its callback through; gone with the callback.
struct CallbackLink {
    virtual void Drop(std::uint64_t id) = 0;

protected:
    ~CallbackLink() = default;
};
}  // namespace detail

// A handle on one subscription. Dropping the handle leaves the subscription in
// place; Release() ends it, and does nothing once the callback is gone.
class Connection {
public:
    Connection() = default;
    Connection(std::weak_ptr<detail::CallbackLink> link, std::uint64_t id) : link_(std::move(link)), id_(id) {}

    void Release() {
        if (auto link = link_.lock()) link->Drop(id_);
        link_.reset();
    }
    // Not released, and its callback still there.
    bool Connected() const { return !link_.expired(); }

private:
    std::weak_ptr<detail::CallbackLink> link_;
    std::uint64_t id_ = 0;
};

// A subscription that ends with its owner: what a component keeps of a
// subscription to something that outlives it.
//
//   engine::Subscription s = room.onLeftRoom += [this] { Show(false); };
class Subscription {
public:
    Subscription() = default;
    Subscription(Connection c) : c_(std::move(c)) {}
    Subscription(Subscription&& o) noexcept : c_(std::exchange(o.c_, {})) {}
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            c_.Release();
            c_ = std::exchange(o.c_, {});
        }
        return *this;
    }
    ~Subscription() { c_.Release(); }

    void Release() { c_.Release(); }
    explicit operator bool() const { return c_.Connected(); }

private:
    Connection c_;
};

// Several subscriptions that end together, with their owner or at Release().
//
//   subscriptions_ = {room.onJoinedRoom += [this] { OnJoinedRoom(); },
//                     room.onDisconnected += [this] { OnDisconnected(); }};
//   subscriptions_ += room.onEvent += [this](const EventData& e) { OnEvent(e); };
class Subscriptions {
public:
    Subscriptions() = default;
    Subscriptions(std::initializer_list<Connection> connections) {
        for (const auto& c : connections) kept_.emplace_back(c);
    }
    Subscriptions& operator+=(Connection c) {
        kept_.emplace_back(std::move(c));
        return *this;
    }
    void Release() { kept_.clear(); }
    bool empty() const { return kept_.empty(); }

private:
    std::vector<Subscription> kept_;
};

// A multicast notification. Subscribers run synchronously, in the order they
// were added; calling it with no subscriber does nothing. `+=` returns the
// subscription's Connection: one that must end before the callback does is
// kept in a Subscription (or Subscriptions) of its owner.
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

    Connection operator+=(Fn fn) {
        Id id = nextId_++;
        // While a call runs, its subscribers must stay where they are.
        if (depth_ != 0)
            added_.push_back(Entry{id, std::move(fn)});
        else
            subscribers_.push_back(Entry{id, std::move(fn)});
        if (!link_) link_ = std::make_shared<Link>(this);
        return Connection(link_, id);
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
    struct Link final : detail::CallbackLink {
        explicit Link(Callback* c) : self(c) {}
        void Drop(std::uint64_t id) override { self->Remove(id); }
        Callback* self;
    };
    void Remove(Id id) {
        for (auto& e : subscribers_) Drop(e, id);
        for (auto& e : added_) Drop(e, id);
        Compact();
    }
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
    std::shared_ptr<Link> link_;  // made by the first subscription
};

}  // namespace engine
