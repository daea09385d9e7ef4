#include "lobby/InvitationPanel.h"

#include "lobby/ChatManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/ui/Text.h"
#include "state/CustomLogger.h"
#include "state/GameManager.h"

namespace crossrace {

std::string InvitationPanel::MessageFor(const std::string& name, int payout) {
    return name + " invites you to a private game (prize " + std::to_string(payout) + ")";
}

void InvitationPanel::Awake() {
    if (instance && !instance->IsDestroyed()) {
        gameObject()->engine().Destroy(gameObject());
        return;
    }
    instance = this;
    gameObject()->engine().DontDestroyOnLoad(gameObject());
}

void InvitationPanel::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void InvitationPanel::Update() {
    if (_notice || !panel) return;
    const auto* chat = ChatManager::Instance;
    const auto& pending = chat ? chat->PendingInvitation() : std::nullopt;
    const std::string key = pending ? pending->senderId + ";" + pending->roomCode : "";
    if (key == _shownKey) {
        // A scene loaded since: stay above its objects.
        if (!key.empty() && gameObject()->SiblingIndex() + 1 != static_cast<int>(gameObject()->engine().roots().size()))
            gameObject()->SetAsLastSibling();
        return;
    }
    _shownKey = key;
    if (pending)
        Show(MessageFor(pending->senderName, pending->payout), true);
    else
        panel->SetActive(false);
}

void InvitationPanel::Show(const std::string& message, bool withChoice) {
    if (messageText) messageText->text = withChoice ? message : "";
    if (noticeText) noticeText->text = withChoice ? "" : message;
    if (buttons) buttons->SetActive(withChoice);
    if (okButton) okButton->SetActive(!withChoice);
    panel->SetActive(true);
    gameObject()->SetAsLastSibling();
}

void InvitationPanel::OnClick_Accept() {
    auto* chat = ChatManager::Instance;
    if (!chat) return;
    auto invitation = chat->AcceptInvitation();
    if (!invitation) return;
    auto& gm = GameManager::Instance();
    gm.PrivateRoomSelected = true;
    gm.PrivateRoomName = invitation->roomCode;
    CustomLogger::ShowLog("Invitation accepted: room " + invitation->roomCode);
    if (!chat->InvitationAccepted) {
        // Nothing on this device joins rooms by code yet.
        _notice = true;
        Show("Private rooms open with the online lobby, which this version does not have yet.", false);
        return;
    }
    _shownKey.clear();
    panel->SetActive(false);
    chat->InvitationAccepted(*invitation);
}

void InvitationPanel::OnClick_Decline() {
    if (ChatManager::Instance) ChatManager::Instance->DeclineInvitation();
}

void InvitationPanel::OnClick_Ok() {
    _notice = false;
    _shownKey.clear();
    panel->SetActive(false);
}

}  // namespace crossrace
