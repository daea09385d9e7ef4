#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/core/Component.h"

namespace engine {
class Text;
namespace room {
struct MatchSeating;
}
}  // namespace engine

namespace crossrace {

// Watching a running online match without a seat: a friend's (Friends,
// "Watch"), by the key the friend's presence carries, or a private room's by
// its code. Signs in to the relay when the screen has no connection, asks,
// and opens the board when the relay sends the match; says why when it
// cannot.
class MatchWatcher : public engine::Component {
public:
    static inline MatchWatcher* instance = nullptr;
    // What it is doing, or why it could not; optional.
    engine::Text* status = nullptr;
    // Told why it could not, for a screen that shows it its own way.
    std::function<void(const std::string&)> onFailed;
    // The status line holds its word (asking, or why not) until this clears it.
    bool HasNote() const { return _noted; }
    void ClearNote() { _noted = false; }

    void WatchFriend(const std::string& playerId, const std::string& key);
    void WatchCode(const std::string& code);
    bool Asking() const { return _asking; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void Ask(std::function<bool()> request);
    void Listen();
    void Failed(const std::string& why);
    void Show(const std::string& text);
    void OpenBoard(const engine::room::MatchSeating& seats);

    std::function<bool()> _request;
    bool _asking = false;
    bool _connectedHere = false;
    bool _noted = false;
    engine::Subscriptions _subscriptions;  // end with this component
};

}  // namespace crossrace
