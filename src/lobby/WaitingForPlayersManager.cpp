#include "lobby/WaitingForPlayersManager.h"

#include <string>

#include "lobby/RoomSetupManager.h"
#include "platform/core/Engine.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "state/CustomLogger.h"
#include "state/DecimalText.h"
#include "state/GameManager.h"
#include "state/StaticProfilePicManager.h"
#include "state/TempGameManager.h"

namespace crossrace {

namespace {
// Null when no StaticProfilePicManager exists, so callers may assign an empty sprite.
engine::SpriteRef DefaultSprite() {
    return StaticProfilePicManager::instance ? StaticProfilePicManager::instance->defaultProfileSprite : nullptr;
}
}  // namespace

void WaitingForPlayersManager::OnEnable() { Refresh(); }

std::string WaitingForPlayersManager::MatchLine(SelectedGameMode mode, int seats, float stake) {
    std::string name = mode == SelectedGameMode::Terminate    ? "Quick"
                       : mode == SelectedGameMode::TeamBattle ? "Team Battle"
                                                              : std::string(ToString(mode));
    std::string money = stake > 0 ? DecimalText(stake) + " coins" : "free";
    return name + " \xC2\xB7 " + std::to_string(seats) + " players \xC2\xB7 " + money;
}

void WaitingForPlayersManager::Refresh() {
    for (auto* frame : playerAvatars) frame->SetActive(false);
    int seats = TempGameManager::instance ? TempGameManager::instance->numberOfPlayers : 0;
    if (matchText && TempGameManager::instance)
        matchText->text =
            MatchLine(TempGameManager::instance->selectedGameMode, seats, TempGameManager::instance->betAmount);
    std::vector<int> shown;
    switch (seats) {
        case 4: shown = {0, 1, 2, 3}; break;
        case 3: shown = {0, 1, 2}; break;
        case 2: shown = {0, 2}; break;
        default:
            CustomLogger::ShowErrorLog("Oops Something happened in Number of Players" + std::to_string(seats));
    }
    for (int f : shown)
        if (f < static_cast<int>(playerAvatars.size())) playerAvatars[static_cast<std::size_t>(f)]->SetActive(true);
    SetDefaultProfilePics();
    UpdateProfilePics();
}

void WaitingForPlayersManager::SetDefaultProfilePics() {
    for (std::size_t f = 0; f < playerAvatars.size(); ++f) {
        auto* image = playerAvatars[f]->GetComponent<engine::Image>();
        if (f < playerNames.size() && playerNames[f]) playerNames[f]->text = f == 0 ? GameManager::Instance().MyName : "";
        if (f == 0) {
            if (image) image->sprite = GameManager::Instance().MyProfileImage ? GameManager::Instance().MyProfileImage
                                                                              : DefaultSprite();
            // Marks the local player's frame as occupied from the start.
            if (auto* animator = playerAvatars[f]->GetComponent<engine::Animator>()) animator->Play("stop_player");
            continue;
        }
        if (image) image->sprite = DefaultSprite();
        if (auto* animator = playerAvatars[f]->GetComponent<engine::Animator>()) animator->Rebind();
    }
}

// Frame 0 and indexes out of range give false; a frame without an animator counts as still
// waiting.
bool WaitingForPlayersManager::IsPlaceholder(int frame) const {
    if (frame <= 0 || frame >= static_cast<int>(playerAvatars.size())) return false;
    auto* animator = playerAvatars[static_cast<std::size_t>(frame)]->GetComponent<engine::Animator>();
    return !animator || animator->currentState() != "stop_player";
}

// Returns the lowest free visible frame, or -1. With two seats frames 0 and 2 are active, so frame
// 1 is passed over and the opponent gets 2.
int WaitingForPlayersManager::GetEmptyIndex() const {
    // Frame 0 is the local player's, whatever picture it shows.
    for (std::size_t f = 1; f < playerAvatars.size(); ++f)
        if (playerAvatars[f]->activeInHierarchy() && IsPlaceholder(static_cast<int>(f))) return static_cast<int>(f);
    return -1;
}

void WaitingForPlayersManager::UpdateProfilePics() {
    auto* lobby = gameObject()->engine().FindObjectOfType<RoomSetupManager>(true);
    if (!lobby) return;
    // The seats change as players come and go: every frame but the local
    // player's starts from its placeholder, then the seated players fill them.
    for (std::size_t f = 1; f < playerAvatars.size(); ++f) {
        // Frames already waiting are left alone, so their animation does not restart on each
        // update.
        if (IsPlaceholder(static_cast<int>(f))) continue;
        if (auto* image = playerAvatars[f]->GetComponent<engine::Image>()) image->sprite = DefaultSprite();
        if (auto* animator = playerAvatars[f]->GetComponent<engine::Animator>()) animator->Rebind();
        if (f < playerNames.size() && playerNames[f]) playerNames[f]->text = "";
    }
    auto* pics = StaticProfilePicManager::instance;
    const std::string& me = GameManager::Instance().MyPlayFabId;
    for (const auto& seat : lobby->Seats()) {
        // The local player is skipped because frame 0 already shows them.
        if (!seat || seat->userId == me) continue;
        int f = GetEmptyIndex();
        if (f < 0) continue;
        auto* frame = playerAvatars[static_cast<std::size_t>(f)];
        engine::SpriteRef sprite = seat->playerImage;
        // The seat's own image wins, then the stock picture if its index is in range, then the
        // default sprite.
        if (!sprite && pics && seat->profilePicIndex >= 0 &&
            seat->profilePicIndex < static_cast<int>(pics->staticProfilePics.size()))
            sprite = pics->staticProfilePics[static_cast<std::size_t>(seat->profilePicIndex)];
        if (auto* image = frame->GetComponent<engine::Image>()) image->sprite = sprite ? sprite : DefaultSprite();
        // This claims the frame; without it the next seat would be given the same one.
        if (auto* animator = frame->GetComponent<engine::Animator>()) animator->Play("stop_player");
        if (static_cast<std::size_t>(f) < playerNames.size() && playerNames[static_cast<std::size_t>(f)])
            playerNames[static_cast<std::size_t>(f)]->text = seat->playerName;
    }
}

void WaitingForPlayersManager::OnClickBack_Btn() {
    if (auto* lobby = gameObject()->engine().FindObjectOfType<RoomSetupManager>(true)) lobby->CancelSearch();
}

}  // namespace crossrace
