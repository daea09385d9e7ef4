#include "turn/BoardModel.h"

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
}  // namespace

rules::Match BoardModel::Of(const OfflineGameplay& game) {
    const auto& seats = game.orderedOfflinePlayerControllers;
    int n = static_cast<int>(seats.size());
    // The arm at the first screen position is the first seat on screen.
    int first = game.OfflinePlayerControllers.empty() ? 0 : game.SharedIndexOf(game.OfflinePlayerControllers.front());
    auto mode = TempGameManager::instance ? TempGameManager::instance->selectedGameMode : SelectedGameMode::Offline;
    rules::Match m(ModeOf(mode), OfflineGameplay::Layout(game.Refereed(), n, first < 0 ? 0 : first));
    for (int s = 0; s < n && s < rules::kMaxSeats; ++s) {
        const OfflinePlayerController& seat = *seats[static_cast<std::size_t>(s)];
        for (std::size_t p = 0; p < seat.pawns.size() && p < static_cast<std::size_t>(rules::kPawns); ++p)
            m.Place(s, static_cast<int>(p), seat.pawns[p]->GetCurrentIndex());
        rules::Match::Seat& r = m.EditSeat(s);
        r.strength = StrengthOf(seat);
        r.points = seat.playerInfoUIController ? seat.playerInfoUIController->PlayerScore : 0;
        r.sixes = seat._sixCount;
        r.missed = rules::kMissedTurnsAllowed - seat._maxTurns;
        r.playing = seat.canPlayTheGame;
        r.out = seat.stopTheGamePlay;
        r.left = seat.leftTheMatch;
    }
    for (const OfflinePlayerController* won : game._playersWonList) {
        int s = game.SharedIndexOf(won);
        if (s < 0 || game.gameover) continue;
        m.AddFinisher(s);
        m.EditSeat(s).finished = true;
    }
    if (game.gameover) {
        m.SetTurn(-1, rules::Phase::Over);
    } else if (const OfflinePlayerController* turn = game._currentPlayerTurn) {
        int held = turn->_movesInTheList;
        m.SetTurn(game.SharedIndexOf(turn), held > 0 ? rules::Phase::AwaitChoice : rules::Phase::AwaitRoll, held);
        m.SetExtraRollPending(turn->_hasExtraKillMove);
    }
    return m;
}

}  // namespace crossrace
