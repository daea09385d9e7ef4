#include "turn/OfflinePlayerController.h"

#include <algorithm>

#include "board/CellManager.h"
#include "board/PawnController.h"
#include "hud/ErrorPanelController.h"
#include "hud/PanelNotice.h"
#include "hud/PlayerInfoUIController.h"
#include "match/MatchCatchUp.h"
#include "match/MatchReplay.h"
#include "match/OfflineGameplay.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/room/RoomClient.h"
#include "platform/ui/AudioSource.h"
#include "platform/ui/Button.h"
#include "rules/Rules.h"
#include "state/CustomLogger.h"
#include "state/GameManager.h"
#include "state/TempGameManager.h"
#include "turn/BoardModel.h"
#include "turn/BotController.h"
#include "turn/MovesPopUpManager.h"

namespace crossrace {

namespace {
// Without a TempGameManager the match counts as offline, which makes each seat held by a person
// playable on this device.
SelectedGameMode Mode() {
    return TempGameManager::instance ? TempGameManager::instance->selectedGameMode : SelectedGameMode::Offline;
}
}  // namespace

// ---- Set-up ---------------------------------------------------------------

void OfflinePlayerController::SetPlayer(int index, const std::string& playerName, const std::string& userId) {
    _myIndex = index;
    myPlayer = playerName;
    _userId = userId;
    int counter = 0;
    // pawnIndex follows the order of the pawns list; UpdatePawnIndex numbers them the same way.
    for (PawnController* pawn : pawns) {
        pawn->playerIndex = index;
        pawn->pawnIndex = counter++;
        pawn->SetPlayerInfo(this, playerName);
    }
    StartUpSetup();
}

void OfflinePlayerController::StartUpSetup() {
    playerInfoUIController->SetPlayerInfo(this);
    playerInfoUIController->GetDice()->onClick += [this] { OnDiceClicked(); };
    DisablePlayer();
    for (PawnController* pawn : pawns) {
        _pawnSubscriptions += pawn->onPawnClickCallback += [this](int v) { OnPawnClicked(v); };
        _pawnSubscriptions += pawn->onPawnMoveCompleted += [this] { OnMovementCompleted(); };
        _pawnSubscriptions += pawn->pawnKickedOut += [this] { ThisPawnKickedOut(); };
        _pawnSubscriptions += pawn->kickedByThisPawn += [this] { KickedByThisPawn(); };
        _pawnSubscriptions += pawn->onThisPawnClicked += [this](PawnController* p) { OnPawnClickedCallback(p); };
        _pawnSubscriptions += pawn->inBetweenMovementCallBack += [this] {
            if (auto* game = OfflineGameplay::instance) PlayClip(game->inBetweenMovementClip);
        };
    }
    audioSource = gameObject()->GetComponent<engine::AudioSource>();
    if (!audioSource) audioSource = gameObject()->AddComponent<engine::AudioSource>();
}

void OfflinePlayerController::PlayClip(const engine::AudioClipRef& clip) {
    if (clip && audioSource && !MatchCatchUp::Active()) audioSource->PlayOneShot(clip);
}

bool OfflinePlayerController::IsPlayedOnThisDevice() const {
    // A replay plays every seat from its record.
    if (MatchReplay::Playing()) return false;
    auto& room = engine::room::RoomClient::Instance();
    // Online the relay plays the computer seats.
    if (isBot) return room.OfflineMode();
    return GetIsLocalPlayer() || Mode() == SelectedGameMode::Offline;
}

// ---- Turn switches --------------------------------------------------------

void OfflinePlayerController::EnableDice() {
    _turnEnding = false;
    auto* panel = playerInfoUIController;
    auto* game = OfflineGameplay::instance;
    panel->RestartAndStartTimer();
    _awaitingRoll = true;
    if (isBot && engine::room::RoomClient::Instance().OfflineMode()) {
        if (MatchReplay::Playing()) {
            // The record rolls for it, at the moment the computer did.
            panel->SetPlayerDice(true);
            panel->SetBtnInteractable(false);
            return;
        }
        StartCoroutine(I_EnableBotMove());
        return;
    }
    // Everyone sees the dice; only the device that plays the seat may click it.
    bool here = IsPlayedOnThisDevice();
    panel->SetPlayerDice(true);
    panel->SetBtnInteractable(here);
    if (game) PlayClip(here ? game->myTurnClip : game->opponentTurnClip);
}

void OfflinePlayerController::DisableDice() {
    playerInfoUIController->SetPlayerDice(false);
    playerInfoUIController->SetBtnInteractable(false);
}

void OfflinePlayerController::DisableDiceInteraction() { playerInfoUIController->SetBtnInteractable(false); }

void OfflinePlayerController::DisablePlayer() {
    DisableDice();
    for (PawnController* pawn : pawns) pawn->SetHighLight(false);
}

void OfflinePlayerController::DisableAll() {
    playerInfoUIController->DisableAll();
    for (PawnController* pawn : pawns) pawn->DisableAll();
}

void OfflinePlayerController::DisablePlayerUIIfHeLeftTheGame() {
    playerInfoUIController->gameObject()->SetActive(false);
    for (PawnController* pawn : pawns) pawn->gameObject()->SetActive(false);
}

void OfflinePlayerController::OnPlayerLeft() {
    // Only the seat that holds the turn hands it on; one that leaves while
    // another plays must not cut that turn short.
    auto* game = OfflineGameplay::instance;
    if (game && game->GetCurrentPlayer() == this && !_turnEnding)
        ClearAllAndSwitchTurn();
    else
        ClearTurnState();
    canPlayTheGame = false;
    stopTheGamePlay = false;
    leftTheMatch = true;
    playerInfoUIController->PlayerScore = 0;
    DisableAll();
}

// ---- Rolling --------------------------------------------------------------

void OfflinePlayerController::OnDiceClicked() {
    // Only picks the value. It goes out through onDiceRotateCallback, the same way as a steered
    // roll from DoBotDiceRoll, and is not stored here.
    auto* game = OfflineGameplay::instance;
    int value;
    if (game && game->inTestMode) {
        // Test mode repeats a cycle of two sixes and one roll of 1 to 5, since Range leaves out
        // its upper bound. This counter is the game's, separate from the seat's _sixCount.
        if (game->sixCount < 2) {
            ++game->sixCount;
            value = 6;
        } else {
            value = engine::Random::Range(1, 6);
            game->sixCount = 0;
        }
    } else {
        value = engine::Random::Range(1, 7);
    }
    if (game) game->onDiceRotateCallback(value, this);
}

engine::Routine OfflinePlayerController::I_OnDiceClicked(int value) {
    if (_movesInTheList != -1) {
        CustomLogger::ShowErrorLog([&] {
            return "Moves Are Already Received, Unable to Add this Move   " + std::to_string(value) +
                   "   Again!!!!   Value already in WE have is   " + std::to_string(_movesInTheList);
        });
        co_return;
    }
    _awaitingRoll = false;
    auto* panel = playerInfoUIController;
    if (auto* game = OfflineGameplay::instance) PlayClip(game->dicePressedClip);
    panel->RestartAndStartTimer();
    CustomLogger::ShowLog([&] { return "Receiving Dice Click Callback and the Value   " + std::to_string(value); });
    _hasExtraKillMove = false;
    DisableDiceInteraction();
    panel->EnableAnimation();
    _rollInFlight = true;
    co_await MatchPause::Wait(0.3);
    _rollInFlight = false;

    panel->OnValueReceived(value);
    rules::Rules::Six six = rules::Rules::OnRoll(_sixCount, value);
    _sixCount = six.sixes;
    if (six.isVoid) {
        _movesInTheList = -1;
        CustomLogger::ShowLog("Changed Move Due to 6 Six");
        if (auto* game = OfflineGameplay::instance) game->skip_();
        MoveCompleted();
        co_await engine::NextFrame();
        co_return;
    }
    _movesInTheList = value;
    if (six.extraRoll) _hasExtraKillMove = true;
    StartCoroutine(SendMovesToPawn());
    co_await engine::NextFrame();
}

// ---- Move dispatch --------------------------------------------------------

engine::Routine OfflinePlayerController::SendMovesToPawn() {
    _canMoveAtleastOnePawn = false;
    _moveablePawn.clear();
    for (PawnController* pawn : pawns) pawn->_availableMoveForThisPawn.clear();
    for (PawnController* pawn : pawns) {
        if (!pawn->PawnCanMove(_movesInTheList)) continue;
        _canMoveAtleastOnePawn = true;
        _moveablePawn.push_back(pawn);
        pawn->SetHighLight(true);
    }
    // Read before a move is set off: one that completes at once (a board
    // catching up) has ended the turn and cleared it by the time it returns.
    const bool noMove = !_canMoveAtleastOnePawn;

    if (isBot && engine::room::RoomClient::Instance().OfflineMode()) {
        co_await MatchPause::Wait(0.1);
        if (MatchReplay::Playing()) {
            // The record holds the computer's choice, but the relay moved an only pawn without one.
            if (_moveablePawn.size() == 1 && MatchReplay::instance->Refereed())
                _moveablePawn.front()->OnPawnClicked(_moveablePawn.front()->_availableMoveForThisPawn.front());
        } else if (!_moveablePawn.empty() && botStrength != BotStrength::Normal) {
            ChooseBotPawn();
        } else if (!_moveablePawn.empty()) {
            ChooseNormalBotPawn();
        }
    } else if (_canMoveAtleastOnePawn && _moveablePawn.size() == 1) {
        // Every device moves the only movable pawn by itself; no choice travels.
        PawnController* only = _moveablePawn.front();
        only->OnPawnClicked(only->_availableMoveForThisPawn.front());
    }

    if (noMove) {
        playerInfoUIController->ShowNotice("No move");
        _movesInTheList = -1;
        MatchPause::Invoke(this, "OnMovementCompleted", 0.5, [this] { OnMovementCompleted(); });
    }
}

void OfflinePlayerController::ChooseBotPawn() {
    // Relies on _moveablePawn and _movesInTheList as SendMovesToPawn has just set them; a null
    // result moves nothing.
    if (PawnController* pawn = BotController::Instance().ChoosePawn(*this)) {
        // The move goes by the held value, not by a landing score left from an earlier roll.
        pawn->_possibleHighestPointMove = -1;
        pawn->DoBotMove();
    }
}

void OfflinePlayerController::ChooseNormalBotPawn() {
    int best = -1;
    auto& candidates = _botCandidates;
    candidates.clear();
    // One look at the board for the whole choice.
    const OfflineGameplay* game = OfflineGameplay::instance;
    const rules::Match* board = game ? &game->BoardNow() : nullptr;
    for (PawnController* pawn : _moveablePawn) {
        int h = pawn->GetHighestMoveValue(board);
        CustomLogger::ShowErrorLog([&] { return "Highest value for this Pawn is " + std::to_string(h); });
        if (h > best) {
            CustomLogger::ShowErrorLog([&] { return "Now the Highest Value is   " + std::to_string(h); });
            candidates.assign(1, pawn);
            best = h;
        } else if (h == best) {
            candidates.push_back(pawn);
        }
    }
    CustomLogger::ShowErrorLog([&] {
        return "Highest Point Count" + std::to_string(candidates.size()) + "   Highest Point is " +
               std::to_string(best);
    });
    if (candidates.size() >= 2) {
        // Which of the equals moves is the rules core's draw (NormalChoice).
        PawnController* chosen = BotController::Instance().ChoosePawn(*this, board);
        auto it = std::find(candidates.begin(), candidates.end(), chosen);
        if (it == candidates.end()) {
            CustomLogger::ShowErrorLog("The rules core chose a pawn the landing values do not rank best");
            if (chosen) chosen->DoBotMove();
            return;
        }
        auto index = it - candidates.begin();
        CustomLogger::ShowErrorLog([&] { return "If Part and the Random Index is    " + std::to_string(index); });
        (*it)->DoBotMove();
    } else {
        // A single best: NormalChoice would take it without a draw.
        CustomLogger::ShowErrorLog("Else Block..............");
        for (PawnController* pawn : _moveablePawn) {
            if (pawn->GetHighestMoveValue(board) == best) {
                pawn->DoBotMove();
                break;
            }
        }
    }
}

void OfflinePlayerController::OnPawnClicked(int moveValue) {
    auto* panel = playerInfoUIController;
    panel->RestartTimer();
    // Once a value is chosen no pawn may be picked any more, so the clicked pawn loses its
    // highlight too.
    for (PawnController* pawn : pawns) pawn->SetHighLight(false);
    panel->RemoveDiceImageBasedOnPressedValue(moveValue);
    if (auto* game = OfflineGameplay::instance) PlayClip(game->pawnClickedClip);
}

void OfflinePlayerController::OnPawnClickedCallback(PawnController* clicked) {
    // The clicked pawn keeps its highlight for now, showing which one the choice of value is for.
    for (PawnController* pawn : pawns)
        if (pawn != clicked) pawn->SetHighLight(false);
}

// Reached both from a pawn that has finished moving and from the delayed call after a roll no pawn
// could use.
void OfflinePlayerController::OnMovementCompleted() { MoveCompleted(); }

// ---- Completion -----------------------------------------------------------

bool OfflinePlayerController::IsBusy() const {
    // True during the short wait after a roll, during the delay after an unusable roll and while a
    // pawn moves. The one-second handover at the end of a turn is not counted.
    if (_rollInFlight || IsInvoking("OnMovementCompleted")) return true;
    return std::any_of(pawns.begin(), pawns.end(), [](const PawnController* p) { return p->isPawnMoving; });
}

int OfflinePlayerController::PawnsHome() const {
    int home = 0;
    for (PawnController* pawn : pawns)
        if (pawn->CheckPawnReachedHome()) ++home;
    return home;
}

void OfflinePlayerController::MoveCompleted() {
    auto* panel = playerInfoUIController;
    auto* game = OfflineGameplay::instance;
    panel->RestartAndStartTimer();
    for (PawnController* pawn : pawns)
        if (CellManager* cell = pawn->GetCurrentCell()) cell->MoveThePawnsToShowBetter();
    if (game) game->OnSeatMoveCompleted(this);

    if (Mode() == SelectedGameMode::Terminate && game && game->CheckPlayerWonForTerminateMode()) {
        panel->PauseTimer();
        if (!game->gameover) game->ShowWonUI();
        return;
    }
    // Terminate has no finish of its own: its pawns are not even counted.
    bool finished =
        Mode() != SelectedGameMode::Terminate && rules::Rules::Finished(BoardModel::ModeOf(Mode()), PawnsHome());
    if (finished) {
        CustomLogger::ShowErrorLog([&] { return myPlayer + "Won the Game"; });
        canPlayTheGame = false;
        if (game && game->OnPlayerWon(this)) {
            panel->PauseTimer();
            if (!game->gameover) game->ShowWonUI();
            return;
        }
        ClearAllAndSwitchTurn();
        return;
    }
    if (_hasExtraKillMove) {
        CustomLogger::ShowErrorLog([&] { return myPlayer + " has Extra Moves"; });
        // A capture has its own message up already.
        if (!panel->notice || !panel->notice->IsShown()) panel->ShowNotice("Roll again!");
        EnableDice();
        _movesInTheList = -1;
        return;
    }
    ClearAllAndSwitchTurn();
}

// Resets the seat without handing the turn on, so it also suits a seat that leaves while another
// one plays.
void OfflinePlayerController::ClearTurnState() {
    _awaitingRoll = false;
    _sixCount = 0;
    _movesInTheList = -1;
    _canMoveAtleastOnePawn = false;
    DisableDice();
    playerInfoUIController->RestartTimer();
}

void OfflinePlayerController::ClearAllAndSwitchTurn() {
    // Set ahead of the one-second delay, so that a player leaving within it does not schedule a
    // second handover. EnableDice clears it when the seat's next turn opens.
    _turnEnding = true;
    ClearTurnState();
    CustomLogger::ShowLog([&] { return myPlayer + "Completed The Movement   Now Switching the Turn!!!!!!!!!!!! "; });
    MatchPause::Invoke(this, "SendFinishTurnWithDelay", 1.0, [this] { SendFinishTurnWithDelay(); });
}

void OfflinePlayerController::SendFinishTurnWithDelay() {
    if (auto* game = OfflineGameplay::instance) game->OnTurnCompleted();
}

void OfflinePlayerController::ResetAllAndCompleteTheMove() {
    _hasExtraKillMove = false;
    _awaitingRoll = false;
    --_maxTurns;
    _movesInTheList = -1;
    // A seat without the turn shows no pawn as movable and offers no choice.
    for (PawnController* pawn : pawns) {
        pawn->SetHighLight(false);
        if (pawn->_movesPopUpManager) pawn->_movesPopUpManager->DisablePopUp();
    }
    auto* panel = playerInfoUIController;
    if (panel->gameObject()->activeInHierarchy()) panel->StartCoroutine(panel->skip(_maxTurns));
    CustomLogger::ShowLog([&] { return "Remaining Turns for the Player is" + std::to_string(_maxTurns); });
    bool out = rules::Rules::OutOfTurns(rules::kMissedTurnsAllowed - _maxTurns);
    if (!out) panel->ShowNotice("Missed turn \u2014 " + std::to_string(_maxTurns) + " left");
    if (out) {
        // The panel goes with the seat; the board says why.
        if (auto* game = OfflineGameplay::instance; game && game->toast)
            game->toast->Show(myPlayer + ": third missed turn, out of the match", 2.5);
        CustomLogger::ShowLog("You can't play Anymore!!!!!");
        canPlayTheGame = false;
        stopTheGamePlay = true;
        auto* game = OfflineGameplay::instance;
        // The local player's seat by its id: a friend or a computer player may bear the same name.
        if (_userId == GameManager::Instance().MyPlayFabId && game) {
            game->RecordLocalLoss();
            // Friends on this device whose match goes on carry on; the panel's button would take them to
            // the menu. When the match ends here, the panel says why as before.
            int playing = 0;
            bool friendPlaysHere = false;
            for (OfflinePlayerController* seat : game->OfflinePlayerControllers) {
                if (seat == this || !seat->canPlayTheGame) continue;
                ++playing;
                if (!seat->isBot && seat->IsPlayedOnThisDevice()) friendPlaysHere = true;
            }
            if (game->errorPanelController && !(friendPlaysHere && playing > 1))
                game->errorPanelController->ShowErrorPanel("Match Ended \n You missed your Chances");
        }
        DisableAll();
    }
    MoveCompleted();
}

void OfflinePlayerController::KickedByThisPawn() {
    CustomLogger::ShowLog("Your Pawn Removed Other Pawn", this);
    _sixCount = rules::Rules::AfterKillOrArrival(_sixCount);
    _hasExtraKillMove = true;
}

void OfflinePlayerController::ThisPawnKickedOut() {
    CustomLogger::ShowLog("Your Pawn Removed", this);
    if (auto* game = OfflineGameplay::instance) PlayClip(game->pawnKickedOutClip);
}

// ---- The computer player ----------------------------------------------------

engine::Routine OfflinePlayerController::I_EnableBotMove() {
    playerInfoUIController->SetPlayerDice(true);
    playerInfoUIController->SetBtnInteractable(false);
    // A random pause of half a second to two seconds comes before the computer's roll.
    co_await MatchPause::Wait(engine::Random::Range(0.5f, 2.0f));
    DoBotDiceRoll();
}

void OfflinePlayerController::DoBotDiceRoll() {
    // Only the Normal computer steers its rolls.
    if (botStrength != BotStrength::Normal) {
        OnDiceClicked();
        return;
    }
    auto& preferred = _botPreferred;
    BotController::Instance().CalculateBotAndSendMove(pawns, preferred);
    if (preferred.empty()) {
        OnDiceClicked();
        return;
    }
    // A distance is listed once for each kill it allows, so with 3, 3 and 5 in the list a 3 is
    // drawn two times out of three.
    int value = preferred[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(preferred.size())))];
    if (auto* game = OfflineGameplay::instance) game->onDiceRotateCallback(value, this);
}

// ---- Queries --------------------------------------------------------------

// By user id, which the service makes unique: two players may share a display name.
bool OfflinePlayerController::GetIsLocalPlayer() const { return _userId == GameManager::Instance().MyPlayFabId; }

// Gives the pawns the seat's current _myIndex again, so it must run after that index changes.
void OfflinePlayerController::UpdatePawnIndex() {
    CustomLogger::ShowErrorLog([&] { return std::to_string(_myIndex); });
    int counter = 0;
    for (PawnController* pawn : pawns) {
        pawn->pawnIndex = counter++;
        pawn->playerIndex = _myIndex;
    }
}

void OfflinePlayerController::ReduceSixCountByOne() { _sixCount = rules::Rules::AfterKillOrArrival(_sixCount); }

}  // namespace crossrace
