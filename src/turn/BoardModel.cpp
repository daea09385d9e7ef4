#include "turn/BoardModel.h"

#include <algorithm>

#include "board/PawnController.h"
#include "hud/PlayerInfoUIController.h"
#include "match/OfflineGameplay.h"
#include "state/AppConstants.h"
#include "state/TempGameManager.h"
#include "turn/OfflinePlayerController.h"

namespace crossrace {

static_assert(AppConstants::CellValueWhenEmpty == rules::kLandEmpty &&
              AppConstants::CellValueWhenAtProtectedPlace == rules::kLandProtected &&
              AppConstants::CellValueWhenItsHome == rules::kLandHome &&
              AppConstants::CellValueWhenCanKillEnemyPawn == rules::kLandKill);

rules::Mode BoardModel::ModeOf(SelectedGameMode mode) {
    switch (mode) {
        case SelectedGameMode::Classic: return rules::Mode::Classic;
        case SelectedGameMode::Terminate: return rules::Mode::Terminate;
        case SelectedGameMode::Raid: return rules::Mode::Raid;
        case SelectedGameMode::TeamBattle: return rules::Mode::TeamBattle;
        case SelectedGameMode::Offline: break;
    }
    return rules::Mode::Offline;
}

namespace {
rules::Strength StrengthOf(const OfflinePlayerController& seat) {
    if (!seat.isBot) return rules::Strength::Human;
    switch (seat.botStrength) {
        case BotStrength::Easy: return rules::Strength::Easy;
        case BotStrength::Normal: return rules::Strength::Normal;
        case BotStrength::Hard: break;
    }
    return rules::Strength::Hard;
}

int FirstSeat(const OfflineGameplay& game) {
    // The arm at the first screen position is the first seat on screen.
    int first = game.OfflinePlayerControllers.empty() ? 0 : game.SharedIndexOf(game.OfflinePlayerControllers.front());
    return first < 0 ? 0 : first;
}
rules::Mode ModeNow() {
    auto mode = TempGameManager::instance ? TempGameManager::instance->selectedGameMode : SelectedGameMode::Offline;
    return BoardModel::ModeOf(mode);
}
int SeatsOf(const OfflineGameplay& game) {
    int n = static_cast<int>(game.orderedOfflinePlayerControllers.size());
    return n < rules::kMaxSeats ? n : rules::kMaxSeats;
}
std::size_t PawnsOf(const OfflinePlayerController& seat) {
    return std::min(seat.pawns.size(), static_cast<std::size_t>(rules::kPawns));
}
}  // namespace

void BoardModel::ReadSeatsAndTurn(const OfflineGameplay& game, rules::Match& m) {
    const auto& seats = game.orderedOfflinePlayerControllers;
    for (int s = 0; s < SeatsOf(game); ++s) {
        const OfflinePlayerController& seat = *seats[static_cast<std::size_t>(s)];
        rules::Match::Seat& r = m.EditSeat(s);
        r.strength = StrengthOf(seat);
        r.points = seat.playerInfoUIController ? seat.playerInfoUIController->PlayerScore : 0;
        r.sixes = seat._sixCount;
        r.missed = rules::kMissedTurnsAllowed - seat._maxTurns;
        r.playing = seat.canPlayTheGame;
        r.out = seat.stopTheGamePlay;
        r.left = seat.leftTheMatch;
    }
    if (game.gameover) {
        m.SetTurn(-1, rules::Phase::Over);
    } else if (const OfflinePlayerController* turn = game._currentPlayerTurn) {
        int held = turn->_movesInTheList;
        m.SetTurn(game.SharedIndexOf(turn), held > 0 ? rules::Phase::AwaitChoice : rules::Phase::AwaitRoll, held);
        m.SetExtraRollPending(turn->_hasExtraKillMove);
    } else {
        m.SetTurn(-1, rules::Phase::Waiting);
        m.SetExtraRollPending(false);
    }
}

rules::Match BoardModel::Of(const OfflineGameplay& game) {
    const auto& seats = game.orderedOfflinePlayerControllers;
    rules::Match m(ModeNow(), OfflineGameplay::Layout(game.Refereed(), static_cast<int>(seats.size()), FirstSeat(game)));
    for (int s = 0; s < SeatsOf(game); ++s) {
        const OfflinePlayerController& seat = *seats[static_cast<std::size_t>(s)];
        for (std::size_t p = 0; p < PawnsOf(seat); ++p)
            m.Place(s, static_cast<int>(p), seat.pawns[p]->GetCurrentIndex());
    }
    for (const OfflinePlayerController* won : game._playersWonList) {
        int s = game.SharedIndexOf(won);
        if (s < 0 || game.gameover) continue;
        m.AddFinisher(s);
        m.EditSeat(s).finished = true;
    }
    ReadSeatsAndTurn(game, m);
    return m;
}

const rules::Match& BoardModel::Follow(const OfflineGameplay& game) {
    const auto& seats = game.orderedOfflinePlayerControllers;
    // The first seat on screen is read by its controller, not searched for.
    const OfflinePlayerController* front =
        game.OfflinePlayerControllers.empty() ? nullptr : game.OfflinePlayerControllers.front();
    rules::Mode mode = ModeNow();
    bool same = _built && _mode == mode && _front == front && _won == game._playersWonList.size() &&
                _over == game.gameover && static_cast<int>(seats.size()) == _match.SeatCount();
    for (int s = 0; same && s < SeatsOf(game); ++s)
        same = _seats[static_cast<std::size_t>(s)] == seats[static_cast<std::size_t>(s)];
    if (!same) {
        _match = Of(game);
        _built = true;
        _mode = mode;
        _front = front;
        _won = game._playersWonList.size();
        _over = game.gameover;
        _seats.fill(nullptr);
        _cells.fill(nullptr);
        for (int s = 0; s < SeatsOf(game); ++s) {
            const OfflinePlayerController* seat = seats[static_cast<std::size_t>(s)];
            _seats[static_cast<std::size_t>(s)] = seat;
            for (std::size_t p = 0; p < PawnsOf(*seat); ++p)
                _cells[static_cast<std::size_t>(s) * rules::kPawns + p] = seat->pawns[p]->_currentPlace;
        }
        _placeChanges = PawnController::placeChanges;
        return _match;
    }
    for (int s = 0; _placeChanges != PawnController::placeChanges && s < SeatsOf(game); ++s) {
        const OfflinePlayerController& seat = *seats[static_cast<std::size_t>(s)];
        for (std::size_t p = 0; p < PawnsOf(seat); ++p) {
            const PawnController& pawn = *seat.pawns[p];
            const CellManager*& seen = _cells[static_cast<std::size_t>(s) * rules::kPawns + p];
            if (seen == pawn._currentPlace) continue;
            seen = pawn._currentPlace;
            _match.Place(s, static_cast<int>(p), pawn.GetCurrentIndex());
        }
    }
    _placeChanges = PawnController::placeChanges;
    ReadSeatsAndTurn(game, _match);
    return _match;
}

}  // namespace crossrace
