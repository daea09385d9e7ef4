/*
 * Shows the pending invitation over whatever scene is loaded and lets the player accept or decline
 * it. The invitation itself stays with ChatManager; Update reads it each frame while awake and
 * compares it with the key of what is on screen, so the panel follows arrivals and withdrawals
 * without subscribing to them. Accepting passes the room to GameManager first and then raises
 * InvitationAccepted.
 */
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
    // The first live panel stays across scene loads; a later one removes itself, and its OnDestroy
    // leaves instance untouched.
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
    if (!panel) return;
    const auto* chat = ChatManager::Instance;
    // By pointer: a conditional between the invitation and nullopt would copy it every frame.
    const ChatManager::Invitation* pending =
        chat && chat->PendingInvitation() ? &*chat->PendingInvitation() : nullptr;
    // Nothing to show, nothing shown: every frame of a match. It sleeps until
    // an invitation comes (InvitationCame).
    if (!pending && _shownKey.empty()) {
        Sleep();
        return;
    }
    ShowPending(pending);
}

void InvitationPanel::InvitationCame() {
    // Static, so the caller needs no panel; without one the call does nothing.
    if (instance) instance->Wake();
}

void InvitationPanel::ShowPending(const ChatManager::Invitation* pending) {
    // Sender and room together identify what is shown, and an empty key means the panel is hidden.
    // A second invitation from the same sender to another room therefore redraws the text.
    const std::string key = pending ? pending->senderId + ";" + pending->roomCode : "";
    if (key == _shownKey) {
        // A scene loaded since: stay above its objects.
        if (!key.empty() && gameObject()->SiblingIndex() + 1 != static_cast<int>(gameObject()->engine().roots().size()))
            gameObject()->SetAsLastSibling();
        return;
    }
    _shownKey = key;
    if (!pending) {
        panel->SetActive(false);
        return;
    }
    if (messageText) messageText->text = MessageFor(pending->senderName, pending->payout);
    panel->SetActive(true);
    gameObject()->SetAsLastSibling();
}

void InvitationPanel::OnClick_Accept() {
    auto* chat = ChatManager::Instance;
    // The invitation may have been withdrawn since the panel was last drawn.
    if (!chat || !chat->PendingInvitation()) return;
    // The hook returns the reason accepting is not possible now, or an empty text when it is. A
    // refusal leaves the invitation pending and the key unchanged, so the reason stays on screen
    // and the player can try again.
    if (acceptBlocked) {
        const std::string why = acceptBlocked();
        if (!why.empty()) {
            const auto& pending = *chat->PendingInvitation();
            if (messageText) messageText->text = MessageFor(pending.senderName, pending.payout) + "\n\n" + why;
            return;
        }
    }
    auto invitation = chat->AcceptInvitation();
    auto& gm = GameManager::Instance();
    // Set before InvitationAccepted is raised, so its listeners find the room already chosen.
    gm.PrivateRoomSelected = true;
    gm.PrivateRoomName = invitation->roomCode;
    CustomLogger::ShowLog("Invitation accepted: room " + invitation->roomCode);
    // Hides the panel before the listeners run rather than at the next Update; the cleared key
    // then lets it sleep.
    _shownKey.clear();
    panel->SetActive(false);
    chat->InvitationAccepted(*invitation);
}

void InvitationPanel::OnClick_Decline() {
    // Hiding is left to the next Update, which finds nothing pending while the key is still set.
    if (ChatManager::Instance) ChatManager::Instance->DeclineInvitation();
}

}  // namespace crossrace
