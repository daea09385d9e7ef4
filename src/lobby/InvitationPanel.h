#pragma once

#include <optional>
#include <string>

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
    engine::Object* panel = nullptr;    // the pop-up (shade and card), hidden while nothing is pending
    engine::Text* messageText = nullptr;
    engine::Text* noticeText = nullptr;  // why an accepted invitation led nowhere
    engine::Object* buttons = nullptr;   // Accept and Decline
    engine::Object* okButton = nullptr;  // closes the notice

    static std::string MessageFor(const std::string& name, int payout);

    void OnClick_Accept();
    void OnClick_Decline();
    void OnClick_Ok();

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Show(const std::string& message, bool withChoice);
    std::string _shownKey;  // sender and room of the invitation on show
    bool _notice = false;
};

}  // namespace crossrace
