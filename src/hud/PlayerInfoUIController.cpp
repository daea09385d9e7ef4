#include "hud/PlayerInfoUIController.h"

#include <algorithm>
#include <cmath>

#include "hud/ChatBubble.h"
#include "hud/ChatText.h"
#include "hud/MyTurnArrowIndicator.h"
#include "hud/PanelNotice.h"
#include "match/MatchPause.h"
#include "match/MatchReplay.h"
#include "match/OfflineGameplay.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/prefs/Preferences.h"
#include "platform/room/RoomClient.h"
#include "platform/ui/AudioSource.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/text/Hash.h"
#include "rules/Types.h"
#include "state/CustomLogger.h"
#include "state/Enumerations.h"
#include "state/GameManager.h"
#include "state/TempGameManager.h"
#include "state/botdetails.h"
#include "turn/OfflinePlayerController.h"

namespace crossrace {

namespace {
// One fifteenth of the ring per second, for the usual fifteen seconds.
constexpr float kFillPerSecond = 0.06666667f;

void Show(engine::Object* o, bool value) {
    if (o) o->SetActive(value);
}
}  // namespace

// ---- Who sits here ---------------------------------------------------------------

void PlayerInfoUIController::SetPlayerInfo(OfflinePlayerController* seat) {
    _offlinePlayerController = seat;
    if (playerImage) {
        if (seat->GetUserId() == engine::room::RoomClient::Instance().UserId) {
            playerImage->sprite = GameManager::Instance().MyProfileImage;
        } else if (TempGameManager::instance) {
            for (auto& record : TempGameManager::instance->playersInfo) {
                if (record.userId != seat->GetUserId()) continue;
                // A record without a picture keeps the one the panel has.
                if (record.playerImage) playerImage->sprite = record.playerImage;
                break;
            }
        }
    }
    if (playerName) playerName->text = seat->myPlayer;
    // A person's name is known from the start; a computer player's comes from the catalogue later.
    if (playerName && !seat->isBot) playerName->gameObject()->SetActive(true);
}

bool PlayerInfoUIController::IsRoomComputer(const OfflinePlayerController& seat) {
    auto& room = engine::room::RoomClient::Instance();
    return seat.isBot && !room.OfflineMode() && room.InRoom();
}

void PlayerInfoUIController::Start() {
    if (auto* first = gameObject()->GetChild(0))
        if (auto* second = first->GetChild(0))
            if (auto* button = second->GetComponent<engine::Button>()) button->onClick += [this] { ShowPlayerInfo(); };
    // The seat is a computer's or not by now.
    if (computerBadge && _offlinePlayerController) computerBadge->SetActive(IsRoomComputer(*_offlinePlayerController));
    // A room's computer player has its name from the room at once; only a
    // match on this device draws names, and that draw keeps its moment.
    if (NameRoomComputer()) return;
    StartCoroutine(player_details());
}

bool PlayerInfoUIController::NameRoomComputer() {
    auto* seat = _offlinePlayerController;
    auto* game = OfflineGameplay::instance;
    if (!seat || !game || !IsRoomComputer(*seat) || !botss || botss->name.empty() || botss->profilepic.empty())
        return false;
    // Every device names the room's computer players alike: by their place
    // among the computer seats of the shared order, from a start the room's
    // name gives.
    std::size_t k = 0;
    for (auto* other : game->orderedOfflinePlayerControllers) {
        if (other == seat) break;
        if (other->isBot) ++k;
    }
    std::uint32_t base = engine::text::Fnv1a32(engine::room::RoomClient::Instance().CurrentRoom().name);
    const std::string& name = botss->name[(base + k) % botss->name.size()];
    if (playerName) {
        playerName->text = name;
        playerName->gameObject()->SetActive(true);
    }
    if (playerImage) playerImage->sprite = botss->profilepic[(base + k) % botss->profilepic.size()];
    seat->myPlayer = name;
    return true;
}

engine::Routine PlayerInfoUIController::player_details() {
    co_await engine::WaitForSeconds(3);
    auto* seat = _offlinePlayerController;
    if (seat && seat->isBot && botss && !botss->name.empty() && !botss->profilepic.empty()) {
        // Two computer players of one match never share a name: the ranking
        // would not tell them apart.
        auto taken = [seat](const std::string& n) {
            auto* game = OfflineGameplay::instance;
            if (!game) return false;
            for (auto* other : game->OfflinePlayerControllers)
                if (other != seat && other->myPlayer == n) return true;
            return false;
        };
        std::string name;
        // A replay shows the names the match was played with.
        auto* replay = MatchReplay::instance;
        bool recorded = replay && replay->RecordedName(seat->GetUserId(), name);
        for (int tries = 0; tries < 16 && !recorded; ++tries) {
            name = botss->name[static_cast<std::size_t>(engine::Random::Range(0, int(botss->name.size())))];
            if (!taken(name)) break;
        }
        // Nor a picture: one draw, then on to the next picture nobody shows.
        std::size_t count = botss->profilepic.size();
        auto first = static_cast<std::size_t>(engine::Random::Range(0, int(count)));
        auto shown = [seat](const engine::SpriteRef& pic) {
            auto* game = OfflineGameplay::instance;
            if (!game) return false;
            for (auto* other : game->OfflinePlayerControllers) {
                auto* image = other != seat ? other->GetPlayerUiInfo()->playerImage : nullptr;
                if (image && image->sprite == pic) return true;
            }
            return false;
        };
        auto pic = botss->profilepic[first];
        for (std::size_t step = 1; step < count && shown(pic); ++step) pic = botss->profilepic[(first + step) % count];
        if (playerName) playerName->text = name;
        if (playerImage) playerImage->sprite = pic;
        seat->myPlayer = name;
    } else {
        int w = engine::Preferences::GetInt("win");
        int l = engine::Preferences::GetInt("loss");
        win = std::to_string(w);
        loss = std::to_string(l);
        total = std::to_string(static_cast<long long>(w) + l);
        // Online another player's seat keeps the picture the lobby fetched for it.
        auto& room = engine::room::RoomClient::Instance();
        bool remote = seat && !room.OfflineMode() && room.InRoom() && seat->GetUserId() != room.UserId;
        if (playerImage && !remote) playerImage->sprite = GameManager::Instance().MyProfileImage;
    }
    if (playerName) playerName->gameObject()->SetActive(true);
}

void PlayerInfoUIController::ShowPlayerInfo() {
    if (!player_information) return;
    engine::Object* c = player_information->GetChild(0);
    bool bot = _offlinePlayerController && _offlinePlayerController->isBot;
    const std::string* own[3] = {&total, &win, &loss};
    int slot = 0;
    for (int child : {0, 3, 6}) {
        engine::Object* o = c ? c->GetChild(child) : nullptr;
        if (auto* label = o ? o->GetComponent<engine::Text>() : nullptr)
            label->text = bot ? std::to_string(engine::Random::Range(2, 200)) : *own[slot];
        ++slot;
    }
    player_information->SetActive(true);
}

// ---- Dice -----------------------------------------------------------------------

void PlayerInfoUIController::SetPlayerDice(bool value) {
    Show(diceUI, value);
    if (!value) {
        // Every seat's dice is put away at each change of turn: mostly it shows the star already.
        if (diceBtn && _offlinePlayerController)
            if (auto* image = diceBtn->gameObject()->GetComponent<engine::Image>()) {
                const auto& star = _offlinePlayerController->starDice;
                if (image->sprite != star) image->sprite = star;
            }
        for (engine::Image* img : availableMoves) PutAwayDiceImage(img);
        availableMoves.clear();
    }
    if (myTurnArrowIndicator) {
        if (value)
            myTurnArrowIndicator->EnableMovement();
        else
            myTurnArrowIndicator->DisableMovement();
    }
}

void PlayerInfoUIController::SetBtnInteractable(bool value) {
    if (diceBtn) diceBtn->interactable = value;
}

void PlayerInfoUIController::EnableAnimation() {
    if (!diceBtn) return;
    if (auto* animator = diceBtn->gameObject()->GetComponent<engine::Animator>()) {
        animator->SetEnabled(true);
        animator->SetBool(Rotate, true);
    }
}

void PlayerInfoUIController::OnValueReceived(int value) {
    if (!diceBtn || !_offlinePlayerController) return;
    if (auto* animator = diceBtn->gameObject()->GetComponent<engine::Animator>()) {
        animator->SetBool(Rotate, false);
        animator->SetEnabled(false);
    }
    auto& faces = _offlinePlayerController->diceSprites;
    if (value >= 1 && value <= static_cast<int>(faces.size()))
        if (auto* image = diceBtn->gameObject()->GetComponent<engine::Image>()) image->sprite = faces[value - 1];
    AddNewDiceImageMove(value);
}

void PlayerInfoUIController::AddNewDiceImageMove(int value) {
    auto* seat = _offlinePlayerController;
    if (!seat || !seat->diceMoveTemplate || !diceMovesParentTransform) return;
    if (value < 1 || value > static_cast<int>(seat->diceSprites.size())) return;
    engine::Image* image = nullptr;
    if (!_spareDiceImages.empty()) {
        image = _spareDiceImages.back();
        _spareDiceImages.pop_back();
        image->gameObject()->SetAsLastSibling();  // after the images shown, as a new one would be
        image->gameObject()->SetActive(true);
    } else {
        engine::Object* copy =
            gameObject()->engine().Instantiate(*seat->diceMoveTemplate->gameObject(), diceMovesParentTransform);
        copy->SetActive(true);
        image = copy->GetComponent<engine::Image>();
    }
    image->sprite = seat->diceSprites[static_cast<std::size_t>(value - 1)];
    availableMoves.push_back(image);
}

void PlayerInfoUIController::RemoveDiceImageBasedOnPressedValue(int value) {
    auto* seat = _offlinePlayerController;
    if (!seat || value < 1 || value > static_cast<int>(seat->diceSprites.size())) return;
    const auto& face = seat->diceSprites[static_cast<std::size_t>(value - 1)];
    auto it = std::find_if(availableMoves.begin(), availableMoves.end(), [&](auto* img) { return img->sprite == face; });
    if (it == availableMoves.end()) return;
    PutAwayDiceImage(*it);
    availableMoves.erase(it);
}

void PlayerInfoUIController::PutAwayDiceImage(engine::Image* image) {
    image->gameObject()->SetActive(false);
    _spareDiceImages.push_back(image);
}

void PlayerInfoUIController::SetAvailableMoves(const std::string& moves) {
    if (movesText) movesText->text = moves;
}

void PlayerInfoUIController::ShowNotice(const std::string& message) {
    if (notice && gameObject()->activeInHierarchy()) notice->Show(message);
}

// ---- Score ----------------------------------------------------------------------

void PlayerInfoUIController::UpdatePlayerScore(int scoreToAdd) {
    PlayerScore = std::max(0, PlayerScore + scoreToAdd);
    UpdateScoreInfo();
}

void PlayerInfoUIController::MutiplyPlayerScore() {
    PlayerScore += rules::kHomeBonus;
    UpdateScoreInfo();
}

void PlayerInfoUIController::UpdateScoreInfo() {
    if (scoreInfo) scoreInfo->text = std::to_string(PlayerScore);
}

void PlayerInfoUIController::DisableAll() {
    gameObject()->SetActive(false);
    PlayerScore = 0;
}

// ---- Chat -------------------------------------------------------------------------

void PlayerInfoUIController::OnEndEditInput(const std::string& text) {
    if (!_offlinePlayerController || chat::Clean(text).empty()) return;
    std::string message = text;
    if (messageBox && messageBox->characterLimit > 0)
        message = chat::FirstCharacters(text, static_cast<std::size_t>(messageBox->characterLimit));
    engine::room::RoomClient::Instance().RaiseEvent(
        ToInt(MessageEvents::TextMessage),
        engine::room::Table{{"MESSAGE", message}, {"PLAYERID", _offlinePlayerController->myPlayer}});
    // The others see it beside this panel; so does the sender. An emptied
    // field cannot send the same text again when it next loses the focus.
    ShowReceivedMessage(message);
    if (messageBox) messageBox->SetText("");
}

void PlayerInfoUIController::ShowReceivedMessage(const std::string& message) {
    if (chatBubble && gameObject()->activeInHierarchy()) chatBubble->Show(message);
}

// ---- The turn countdown -----------------------------------------------------------

void PlayerInfoUIController::StartTimer() {
    if (turnSeconds <= 0) return;  // no countdown: it stays stopped and hidden
    Show(timerFillImage ? timerFillImage->gameObject() : nullptr, true);
    _isStarted = true;
    _isPaused = false;
    Wake();
}

// Holds the countdown while a chosen move walks or after a win: a turn that has
// been played cannot run out. StartTimer goes on from where it stood.
void PlayerInfoUIController::PauseTimer() { _isPaused = true; }

void PlayerInfoUIController::RestartTimer() {
    _isStarted = false;
    _isPaused = true;
    _tickedSecond = 0;
    if (timerFillImage) {
        timerFillImage->SetFillAmount(1);
        timerFillImage->color = timerColour;
        timerFillImage->gameObject()->SetActive(false);
    }
}

void PlayerInfoUIController::RestartAndStartTimer() {
    // A ring that is shown stays shown: hiding and showing it again within one
    // call is seen by nobody (the ring holds a plain image) and costs the
    // engine a deactivation and an activation.
    if (!timerFillImage || turnSeconds <= 0 || !timerFillImage->gameObject()->activeSelf()) {
        RestartTimer();
        StartTimer();
        return;
    }
    _tickedSecond = 0;
    timerFillImage->SetFillAmount(1);
    timerFillImage->color = timerColour;
    _isStarted = true;
    _isPaused = false;
    Wake();
}

void PlayerInfoUIController::Update() {
    // Only the panel whose turn runs counts down; the others sleep until
    // StartTimer or RestartAndStartTimer sets it going.
    if (!_isStarted || _isPaused) {
        Sleep();
        return;
    }
    // A panel over the board holds the countdown where it stands. The match's
    // hold is read in place (MatchPause::Current, without the call).
    auto* game = OfflineGameplay::instance;
    if (!(game && !game->IsDestroyed() && game->pause.IsHeld())) UpdateTimer();
}

void PlayerInfoUIController::UpdateTimer() {
    if (!timerFillImage || turnSeconds <= 0) return;
    float perSecond = turnSeconds == AppConstants::TimeForMoveTimer ? kFillPerSecond : 1.0f / static_cast<float>(turnSeconds);
    timerFillImage->SetFillAmount(timerFillImage->fillAmount() - engine::Time::deltaTime * perSecond);
    const float fill = timerFillImage->fillAmount();
    if (fill == 0) {
        CustomLogger::ShowLog("TIME 0");
        RestartTimer();
        SendFinishTurn();
        return;
    }
    // The last seconds turn the ring red and tick once a second.
    float left = fill / perSecond;
    if (left <= kWarningSeconds) {
        timerFillImage->color = timerWarningColour;
        int second = static_cast<int>(std::ceil(left));
        if (second != _tickedSecond) {
            _tickedSecond = second;
            auto* game = OfflineGameplay::instance;
            auto* seat = _offlinePlayerController;
            if (game && game->timerTickClip && seat && seat->audioSource)
                seat->audioSource->PlayOneShot(game->timerTickClip);
        }
    }
    // When fast forwarding, the frame that empties the ring comes no later
    // than it would in real time.
    gameObject()->engine().RequestWakeAt(engine::Time::time + fill / perSecond + 1e-4);
}

void PlayerInfoUIController::SendFinishTurn() {
    auto* game = OfflineGameplay::instance;
    auto* seat = _offlinePlayerController;
    int position = game && seat ? game->SharedIndexOf(seat) : -1;
    if (position == -1 || game->GetCurrentPlayer() != seat) {
        CustomLogger::ShowErrorLog("THIS SHOULD NOT BECOME ERROR MY DEAR DEVIL!!!!!!!!!!!!!");
        return;
    }
    // Online the relay's clock decides, and its TurnSwitch comes to every device.
    if (game->Refereed()) {
        CustomLogger::ShowLog([&] { return "Turn time ran out for " + seat->myPlayer + " here; the relay ends it"; });
        return;
    }
    // One device decides that the turn ran out, the one that plays the seat;
    // the others hear it from that device, so each device counts it once.
    if (!seat->IsPlayedOnThisDevice()) {
        CustomLogger::ShowLog(
            [&] { return "Turn time ran out for " + seat->myPlayer + "; the device that plays the seat ends it"; });
        return;
    }
    // Raised, then applied here through the path received events take.
    engine::room::Table content{{"PlayerTurn", position}};
    engine::room::RoomClient::Instance().RaiseEvent(ToInt(GameplayValues::TurnSwitch), content);
    game->OnEventCallback(ToInt(GameplayValues::TurnSwitch), content, 0);
}

engine::Routine PlayerInfoUIController::skip(int i) {
    int marker = i == 2 ? 1 : i == 1 ? 2 : i == 0 ? 3 : -1;
    if (marker < 0 || !skip_box) co_return;
    skip_box->SetActive(true);
    if (auto* o = skip_box->GetChild(marker))
        if (auto* image = o->GetComponent<engine::Image>()) image->color = engine::Color::Red();
    co_await engine::WaitForSeconds(2);
    skip_box->SetActive(false);
}

}  // namespace crossrace
