#pragma once

#include <functional>
#include <string>

#include "lobby/ChatManager.h"
#include "platform/core/Component.h"

namespace engine {
class Object;
class Text;
}  // namespace engine

namespace crossrace {

// The invitation to a private game, over whatever screen is showing:
// "<name> invites you to a private game (prize <payout>)" with Accept and
// Decline. Lives across scene loads with the ChatManager.
class InvitationPanel : public engine::Component {
public:
    static inline InvitationPanel* instance = nullptr;

    // Scene references.
    engine::Object* panel = nullptr;  // the pop-up (shade and card), hidden while nothing is pending
    engine::Text* messageText = nullptr;
    // Why the invitation cannot be taken up now ("" when it can); set by the scene set-up.
    std::function<std::string()> acceptBlocked;

    static std::string MessageFor(const std::string& name, int payout);

    // The chat manager holds a new pending invitation: the panel looks again.
    static void InvitationCame();

    void OnClick_Accept();
    void OnClick_Decline();

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    // Update's work, out of line: a frame with nothing to show costs a test.
    void ShowPending(const ChatManager::Invitation* pending);
    std::string _shownKey;  // sender and room of the invitation on show
};

}  // namespace crossrace
