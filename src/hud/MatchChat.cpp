#include "hud/MatchChat.h"

#include "hud/PlayerInfoUIController.h"
#include "match/OfflineGameplay.h"
#include "platform/core/Object.h"
#include "platform/room/RoomClient.h"
#include "platform/ui/InputField.h"
#include "state/CustomLogger.h"
#include "state/Enumerations.h"
#include "turn/OfflinePlayerController.h"

namespace crossrace {

using engine::room::RoomClient;

const std::vector<std::string>& MatchChat::Phrases() {
    static const std::vector<std::string> phrases = {"Hi!",   "Good luck!",   "Nice move!",
                                                     "Oops!", "Well played!", "Good game!"};
    return phrases;
}

bool MatchChat::InRoomMatch() {
    auto& room = RoomClient::Instance();
    // Offline mode rules chat out even if the client reports a room.
    return !room.OfflineMode() && room.InRoom();
}

bool MatchChat::IsShown() const {
    return chatRow && chatRow->activeInHierarchy();
}

void MatchChat::Start() {
    auto& room = RoomClient::Instance();
    // The order matters: OnDestroy takes the first id for onEvent and the second for onLeftRoom.
    _subscriptions = {
        room.onEvent += [this](const engine::room::EventData& e) { OnEvent(e); },
        room.onLeftRoom += [this] { Show(false); },
    };
    if (field)
        field->onEndEdit += [this](const std::string& text) {
            if (auto* panel = LocalPanel()) panel->OnEndEditInput(text);
        };
    Show(InRoomMatch() && LocalPanel());
}


void MatchChat::Show(bool value) {
    if (chatRow) chatRow->SetActive(value);
    if (replaces) replaces->SetActive(!value);
    // Hiding the row closes the phrases too, but showing it leaves them closed until they are
    // toggled.
    if (phrases && !value) phrases->SetActive(false);
    // The panel holds the field only while the row shows.
    if (auto* panel = LocalPanel()) panel->messageBox = value ? field : nullptr;
}

PlayerInfoUIController* MatchChat::LocalPanel() const {
    auto* game = OfflineGameplay::instance;
    if (!game) return nullptr;
    const std::string& me = RoomClient::Instance().UserId;
    for (auto* seat : game->OfflinePlayerControllers)
        if (!seat->isBot && seat->GetUserId() == me) return seat->GetPlayerUiInfo();
    return nullptr;
}

void MatchChat::TogglePhrases() {
    if (phrases && IsShown()) phrases->SetActive(!phrases->activeSelf());
}

void MatchChat::SendPhrase(const std::string& phrase) {
    if (phrases) phrases->SetActive(false);
    // Checked after closing the list, so a phrase picked once the row is hidden closes the list
    // but is not sent.
    if (!IsShown()) return;
    if (auto* panel = LocalPanel()) panel->OnEndEditInput(phrase);
}

void MatchChat::OnEvent(const engine::room::EventData& event) {
    // Events with other codes arrive through the same callback.
    if (event.code != ToInt(MessageEvents::TextMessage)) return;
    auto message = event.content ? engine::room::GetText(*event.content, "MESSAGE") : std::nullopt;
    if (!message) {
        CustomLogger::ShowErrorLog("A chat message without its text was dropped");
        return;
    }
    // The service names the sender; the name in the message is only what the
    // sender says it is.
    const engine::room::Player* sender = nullptr;
    // The sender is traced from actor number to player to user id to seat; if a step finds
    // nothing, the message is logged and dropped.
    for (const auto& p : RoomClient::Instance().PlayerList())
        if (p.actorNumber == event.sender) sender = &p;
    auto* game = OfflineGameplay::instance;
    if (sender && game)
        for (auto* seat : game->OfflinePlayerControllers)
            if (!seat->isBot && seat->GetUserId() == sender->userId) {
                seat->GetPlayerUiInfo()->ShowReceivedMessage(*message);
                return;
            }
    CustomLogger::ShowErrorLog("A chat message from actor " + std::to_string(event.sender) +
                               ", who plays no seat here, was dropped");
}

}  // namespace crossrace
