#include "board/PawnController.h"

#include <algorithm>

#include "board/CellManager.h"
#include "hud/PlayerInfoUIController.h"
#include "match/MatchCatchUp.h"
#include "match/MatchReplay.h"
#include "match/OfflineGameplay.h"
#include "platform/core/Engine.h"
#include "platform/room/RoomClient.h"
#include "platform/tween/Tween.h"
#include "platform/ui/AudioSource.h"
#include "platform/ui/Button.h"
#include "rules/Rules.h"
#include "state/CustomLogger.h"
#include "state/TempGameManager.h"
#include "turn/MovesPopUpManager.h"
#include "turn/OfflinePlayerController.h"

namespace crossrace {

using engine::Vec2;
using engine::Vec3;

namespace {
// Every seat of an offline match is played on this device.
bool OfflineMatch() {
    return TempGameManager::instance && TempGameManager::instance->selectedGameMode == SelectedGameMode::Offline;
}
}  // namespace

void PawnController::Awake() {
    PawnValue = 0;
    _possibleHighestPointMove = -1;
    _availableMoveForThisPawn.clear();
    _pawnRt = &rect();
    _initPosition = _pawnRt->anchoredPosition;
    SetCurrentPlace(nullptr);
    _selectionButton = gameObject()->GetComponent<engine::Button>();
    if (_selectionButton) _selectionButton->onClick += [this] { EnableMovesPop(); };
}

bool PawnController::IsOnPath(const CellManager* cell) const {
    if (cell == _currentPlace && GetCurrentIndex() >= 0) return true;
    return std::find(path.begin(), path.end(), cell) != path.end();
}

void PawnController::SetPlayerInfo(OfflinePlayerController* obj, const std::string& player) {
    Player = player;
    _offlinePlayerController = obj;
    if (_movesPopUpManager) _movesPopUpManager->SetPlayerController(obj);
    SetCurrentPlace(nullptr);
    LookChanged();
}

bool PawnController::IsAtBase() const {
    return (_pawnRt->anchoredPosition - _initPosition).SqrMagnitude() < 1e-10f;
}

int PawnController::GetCurrentIndex() const {
    if (!_currentPlace) return -1;
    // Asked many times a roll: the last answer stands while its cell is still the pawn's.
    auto seen = static_cast<std::size_t>(_indexSeen);
    if (_indexSeen >= 0 && seen < path.size() && path[seen] == _currentPlace) return _indexSeen;
    auto it = std::find(path.begin(), path.end(), _currentPlace);
    if (it == path.end()) return -1;
    _indexSeen = static_cast<int>(it - path.begin());
    return _indexSeen;
}

bool PawnController::PawnCanMove(int diceValue) {
    // The board says where the pawn stands; which values fit is the rules' answer.
    bool atBase = IsAtBase();
    int i = atBase ? rules::kInBase : GetCurrentIndex();
    if (!atBase && i < 0) return false;
    if (!rules::Rules::CanMove(i, diceValue, static_cast<int>(path.size()) - 1)) return false;
    _availableMoveForThisPawn.push_back(diceValue);
    return true;
}

int PawnController::GetHighestMoveValue(const rules::Match* seen) {
    _possibleHighestPointMove = -1;
    if (!_currentPlace) return 0;
    const OfflineGameplay* game = OfflineGameplay::instance;
    int seat = game ? game->SharedIndexOf(_offlinePlayerController) : -1;
    if (seat < 0 || pawnIndex < 0 || pawnIndex >= rules::kPawns) return 0;
    // The landing values are the rules core's, on the board as the scene shows it.
    const rules::Match& board = seen ? *seen : game->BoardNow();
    int best = 0;
    for (int v : _availableMoveForThisPawn) {
        if (!board.CanMove(seat, pawnIndex, v)) continue;
        int p = board.LandingValue(seat, pawnIndex, v);
        if (p > best) {
            best = p;
            _possibleHighestPointMove = v;
        }
    }
    CustomLogger::ShowErrorLog([&] { return "The returned Highest value is   " + std::to_string(best); });
    return best;
}

void PawnController::DoBotMove() {
    int number = _possibleHighestPointMove;
    if (number == -1) {
        if (_availableMoveForThisPawn.empty()) return;
        number = _availableMoveForThisPawn.front();
        _possibleHighestPointMove = number;
    }
    StartCoroutine(MovePawnBasedOnSelectedNumber(number));
}

void PawnController::EnableMovesPop() {
    onThisPawnClicked(this);
    if (_availableMoveForThisPawn.size() == 1) {
        StartCoroutine(MovePawnBasedOnSelectedNumber(_availableMoveForThisPawn.front()));
    } else if (_movesPopUpManager) {
        _movesPopUpManager->gameObject()->SetActive(true);
    }
}

engine::Routine PawnController::MovePawnBasedOnSelectedNumber(int number) {
    auto* seat = _offlinePlayerController;
    seat->GetPlayerUiInfo()->PauseTimer();
    co_await engine::EndOfFrame();
    auto& room = engine::room::RoomClient::Instance();
    auto* game = OfflineGameplay::instance;
    if (!game) co_return;
    // The turn may have run out in this frame: a choice for a turn that has
    // passed is not sent.
    if (game->GetCurrentPlayer() != seat || seat->_turnEnding) co_return;
    if (OfflineMatch() || seat->GetIsLocalPlayer() || (seat->isBot && room.OfflineMode()))
        game->onPawnClickedCallback(pawnIndex, number, seat);
}

void PawnController::OnPawnClicked(int moveValue) {
    if (isPawnMoving) return;
    // A value that does not fit this pawn (from another device) is refused
    // before the seat hears of it, so its turn and timer stay as they were.
    bool atBase = IsAtBase();
    int i = atBase ? rules::kInBase : GetCurrentIndex();
    if (path.empty() || (!atBase && i < 0) ||
        !rules::Rules::CanMove(i, moveValue, static_cast<int>(path.size()) - 1)) {
        CustomLogger::ShowErrorLog("Unable to Take index");
        return;
    }
    bool entering = atBase;
    isPawnMoving = true;
    LookChanged();
    CustomLogger::ShowLog([&] { return "Calling Pawn Clicked" + std::to_string(moveValue); });
    onPawnClickCallback(moveValue);

    if (entering && MatchCatchUp::Active()) {
        _currentPlace = path[0];
        _pawnRt->anchoredPosition = _currentPlace->GetAnchoredPosition();
        OnMoveCompleted();
        return;
    }
    if (entering) {
        SetCurrentPlace(path[0]);
        engine::tween::AnchorPos(gameObject(), _currentPlace->GetAnchoredPosition(), 0.3)
            .SetEase(engine::Ease::Linear)
            .SetSnapping(true)
            .SetLink(this)
            .OnComplete([this] { OnMoveCompleted(); });
        return;
    }
    _currentPlace->RemovePawnFromTheCell(this);

    auto* seat = _offlinePlayerController;
    if (MatchCatchUp::Active()) {
        // Step by step all the same: the steps count and each lands as a walk's would.
        PawnValue = 0;
        for (int j = i + 1; j <= i + moveValue; ++j) OnInbetweenCallback(j);
        _pawnRt->anchoredPosition = _currentPlace->GetAnchoredPosition();
        _pawnRt->localScale = seat->endScaleWhileEnd;
        OnMoveCompleted();
        return;
    }
    auto seq = engine::tween::NewSequence();
    seq.Reserve(3 * static_cast<std::size_t>(moveValue));
    PawnValue = 0;
    for (int j = i + 1; j <= i + moveValue; ++j) {
        seq.AppendScale(gameObject(), seat->startScaleWhileMove, 0.08);
        // The pawn stands on each cell as it lands: the completion of a member
        // runs where a callback member after it would, at the same time.
        seq.AppendAnchorPos(gameObject(), path[j]->GetAnchoredPosition(), 0.06)
            .SetEase(engine::Ease::Linear)
            .SetSnapping(true)
            .OnComplete([this, j] { OnInbetweenCallback(j); });
        seq.AppendScale(gameObject(), seat->endScaleWhileEnd, 0.08);
    }
    seq.SetEase(engine::Ease::Linear).SetLink(this).OnComplete([this] { OnMoveCompleted(); });
}

void PawnController::OnInbetweenCallback(int j) {
    SetCurrentPlace(path[j]);
    ++PawnValue;  // a cell walked is a point, as the rules count a move's steps
    inBetweenMovementCallBack();
}

void PawnController::OnMoveCompleted() {
    auto* game = OfflineGameplay::instance;
    if (_currentPlace && game) _pawnRt->localScale = game->whenInsideTheBoard;
    LookChanged();
    // The steps count before the arrival is handled, so that a move that ends
    // the match is in the ranking's scores.
    _offlinePlayerController->GetPlayerUiInfo()->UpdatePlayerScore(PawnValue);
    PawnValue = 0;
    if (_currentPlace) _currentPlace->AddPawnToTheCell(this);
}

void PawnController::OnPawnAdded(PawnController* pawn) {
    if (pawn != this) return;
    if (CheckPawnReachedHome()) {
        CustomLogger::ShowLog("Reached Home......");
        if (auto* game = OfflineGameplay::instance) game->home_();
        kickedByThisPawn();
    }
    isPawnMoving = false;
    LookChanged();
    onPawnMoveCompleted();
}

bool PawnController::CheckPawnReachedHome() {
    if (path.empty() || _currentPlace != path.back()) return false;
    if (_isReachedHome) return true;
    _isReachedHome = true;
    _offlinePlayerController->GetPlayerUiInfo()->MutiplyPlayerScore();
    auto* game = OfflineGameplay::instance;
    if (game && game->reachedHomeClip && _offlinePlayerController->audioSource && !MatchCatchUp::Active())
        _offlinePlayerController->audioSource->PlayOneShot(game->reachedHomeClip);
    return true;
}

void PawnController::ResetToOriginalPos() {
    if (GetCurrentIndex() == -1) {
        CustomLogger::ShowErrorLog("Unable To Find Index while Resetting the Position!!!");
        return;
    }
    // Both sides of a capture hear of it: the seat sent back and the one whose move did it.
    if (auto* own = _offlinePlayerController) own->GetPlayerUiInfo()->ShowNotice("Captured!");
    if (auto* game = OfflineGameplay::instance)
        if (auto* mover = game->GetCurrentPlayer(); mover && mover != _offlinePlayerController)
            mover->GetPlayerUiInfo()->ShowNotice("Captured!");
    LookChanged();
    auto backHome = [this] {
        _pawnRt->anchoredPosition = _initPosition;
        _pawnRt->localScale = Vec3::One();
        SetCurrentPlace(nullptr);
        LookChanged();
        pawnKickedOut();
    };
    // Caught up, it is back in its base as late as a hop would bring it.
    if (MatchCatchUp::Active()) {
        MatchCatchUp::Later(0.05, backHome);
        return;
    }
    engine::tween::AnchorPos(gameObject(), _initPosition, 0.05).SetSnapping(true).SetLink(this).OnComplete(backHome);
}

void PawnController::SetHighLight(bool value) {
    auto* seat = _offlinePlayerController;
    auto* game = OfflineGameplay::instance;
    // Every pawn of a seat is switched off on every pick and turn: the figure
    // hears only of calls that change what it is drawn from.
    bool wasPickable = _selectionButton && _selectionButton->interactable;
    Vec3 wasScale = _pawnRt->localScale;
    if (_selectionButton) {
        // Cheapest tests first: most calls switch a pawn off, and offline no
        // seat is played elsewhere.
        auto remote = [seat] {
            return MatchReplay::Playing() || (!OfflineMatch() && !(seat && seat->GetIsLocalPlayer()));
        };
        _selectionButton->interactable = value && !(seat && seat->isBot) && !remote();
    }
    if (!game) {
        LookChanged();
        return;
    }
    if (value) {
        _pawnRt->localScale = _currentPlace ? game->highlightInsideBoardScale : game->highlightScaleValue;
        // Drawn over the others; one already drawn last stays where it is.
        auto* self = gameObject();
        auto* parent = self->parent();
        if (!parent || parent->children().back().get() != self) self->SetAsLastSibling();
    } else {
        _pawnRt->localScale = _currentPlace ? game->whenInsideTheBoard : Vec3::One();
    }
    bool pickable = _selectionButton && _selectionButton->interactable;
    if (value || pickable != wasPickable || !(_pawnRt->localScale == wasScale)) LookChanged();
}

bool PawnController::IsHomeForThisCell(const CellManager* cell) const {
    return !path.empty() && cell == path.back() && !_isReachedHome;
}

void PawnController::DisableAll() {
    // A walk in progress stops here: a hidden pawn must not arrive anywhere.
    engine::tween::Kill(gameObject());
    isPawnMoving = false;
    gameObject()->SetActive(false);
    if (_currentPlace) {
        _currentPlace->RemovePawnFromTheCell(this);
        SetCurrentPlace(nullptr);
    }
    LookChanged();
}

}  // namespace crossrace
