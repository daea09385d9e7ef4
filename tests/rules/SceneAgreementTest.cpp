// Seeded matches played through the real board scene, the rules core fed the
// same actions beside it: whenever the board stands still (a turn given, a
// roll about to be applied, the end), both must show the same pawns, points,
// sixes, missed turns, seats playing and turn.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "app/MatchSetup.h"
#include "board/PawnController.h"
#include "hud/PlayerInfoUIController.h"
#include "match/OfflineGameplay.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/log/Log.h"
#include "platform/prefs/Preferences.h"
#include "platform/room/RoomClient.h"
#include "rules/Computer.h"
#include "rules/HardComputer.h"
#include "scenes/SceneNames.h"
#include "state/TempGameManager.h"
#include "turn/BoardModel.h"
#include "turn/HardBot.h"
#include "turn/OfflinePlayerController.h"

namespace {

using crossrace::BotStrength;
using crossrace::OfflineGameplay;
using crossrace::OfflinePlayerController;
using crossrace::SelectedGameMode;
namespace rules = crossrace::rules;

struct Variant {
    SelectedGameMode mode;
    int seats;
    BotStrength strength;
    std::uint64_t seed;
    bool autopilot;     // the local seat is played by the computer too; else it misses every turn
    int departAtTurn;   // at this turn given, a seat not holding the turn leaves; 0 never
};

std::string Describe(const Variant& v) {
    return std::to_string(static_cast<int>(v.mode)) + " mode, " + std::to_string(v.seats) + " seats, strength " +
           std::to_string(static_cast<int>(v.strength)) + ", seed " + std::to_string(v.seed) +
           (v.autopilot ? ", autopilot" : "") + (v.departAtTurn ? ", a departure" : "");
}

// Plays one match and keeps the core in step with it.
class Mirror {
public:
    explicit Mirror(const Variant& v) : _v(v) {}

    void Play() {
        engine::Random::InitState(_v.seed);
        engine::Engine engine;
        engine::room::RoomClient::Instance().Reset();
        engine.LoadSceneNow(crossrace::scenes::kStart);
        crossrace::app::MatchSetup setup;
        setup.mode = _v.mode;
        setup.seats = _v.seats;
        setup.strength = _v.strength;
        crossrace::app::StartLocalMatch(engine, setup);
        if (_v.autopilot) crossrace::TempGameManager::instance->playersInfo[0].isBot = true;
        _game = OfflineGameplay::instance;
        _game->onTurnGiven += [this](OfflinePlayerController* seat) { OnTurnGiven(seat); };
        _game->onDiceRotateCallback += [this](int value, OfflinePlayerController*) { OnRoll(value); };
        _game->onPawnClickedCallback += [this](int pawn, int value, OfflinePlayerController* seat) {
            OnChoice(pawn, value, seat);
        };
        while (!_game->gameover && engine.time() < 6 * 3600 && !::testing::Test::HasFatalFailure())
            engine.StepFastForward();
        ASSERT_TRUE(_game->gameover) << "the match did not end";
        // The last kill's pawn hops home.
        for (int i = 0; i < 10; ++i) engine.StepFastForward();
        if (!_endedByDeparture) Sync("at the end");
        // On its clock the board ends a moment after the core passed the turn.
        bool endedOnTheClock = _v.mode == SelectedGameMode::Terminate && _game->_timerIncrementValue >= _game->timer;
        if (!endedOnTheClock || _core.GetPhase() != rules::Phase::AwaitRoll) {
            EXPECT_EQ(_core.GetPhase(), rules::Phase::Over);
        }
        EXPECT_GT(_actions, _v.autopilot && !_v.departAtTurn ? 40 : 3);
    }

private:
    void OnTurnGiven(OfflinePlayerController* seat) {
        int index = _game->SharedIndexOf(seat);
        if (!_started) {
            _started = true;
            // Seated as the board seats them, nothing played yet.
            rules::Match seen = crossrace::BoardModel::Of(*_game);
            _core = rules::Match(seen.GetMode(), seen.SeatCount(), seen.GetBoard().SeatAt(0));
            for (int s = 0; s < _core.SeatCount(); ++s) _core.SetStrength(s, seen.GetSeat(s).strength);
            ASSERT_TRUE(_core.GiveFirstTurn(index));
            return;
        }
        Sync("when the turn was given");
        EXPECT_EQ(_core.Turn(), index);
        if (++_turnsGiven == _v.departAtTurn) Depart(index);
    }

    void Depart(int holding) {
        for (int s = 0; s < _core.SeatCount(); ++s) {
            const auto* seat = _game->orderedOfflinePlayerControllers[static_cast<std::size_t>(s)];
            if (s == holding || !seat->canPlayTheGame) continue;
            _game->OnPlayerLeftRoom(seat->GetUserId());
            EXPECT_TRUE(_core.Depart(s).accepted);
            ++_actions;
            Sync("after a departure");
            // A computer's roll under way still plays out on the board behind the ranking.
            _endedByDeparture = _game->gameover;
            return;
        }
    }

    void OnRoll(int value) {
        if (_game->gameover) return;  // a computer's roll already under way when the match ended
        Sync("before a roll");
        ClockCheck();
        auto r = _core.ApplyRoll(value);
        ASSERT_NE(r.result, rules::RollResult::Refused) << "a roll of " << value;
        _lastRoll = r;
        ++_actions;
    }

    void OnChoice(int pawn, int value, OfflinePlayerController* seat) {
        if (_game->gameover) return;
        int index = _game->SharedIndexOf(seat);
        if (_lastRoll.result == rules::RollResult::Forced && _core.GetPhase() != rules::Phase::AwaitChoice) {
            // The computer sends the one move it had; the core made it already.
            EXPECT_EQ(_lastRoll.move.pawn, pawn);
            EXPECT_EQ(_lastRoll.seat, index);
            _lastRoll = {};
            return;
        }
        ASSERT_EQ(_core.GetPhase(), rules::Phase::AwaitChoice);
        ASSERT_EQ(_core.Held(), value);
        ASSERT_EQ(_core.Turn(), index);
        CheckComputerChoice(pawn, seat);
        EXPECT_TRUE(_core.ApplyChoice(pawn).accepted) << "pawn " << pawn << " by " << value;
        _lastRoll = {};
        ++_actions;
    }

    void CheckComputerChoice(int pawn, const OfflinePlayerController* seat) {
        if (!seat->isBot) return;
        auto strength = _core.GetSeat(_core.Turn()).strength;
        if (strength == rules::Strength::Hard) {
            EXPECT_EQ(rules::HardChoice(_core, crossrace::HardBot::Tuning()), pawn);
        } else if (strength == rules::Strength::Normal) {
            // Among the best landings; which of equals is the draw's.
            int best = 0;
            auto legal = _core.LegalPawns(_core.Held());
            for (int i = 0; i < legal.count; ++i)
                best = std::max(best, _core.LandingValue(_core.Turn(), legal[i], _core.Held()));
            EXPECT_EQ(_core.LandingValue(_core.Turn(), pawn, _core.Held()), best);
        }
    }

    // Terminate's clock, as the board reads it when a turn passes.
    void ClockCheck() {
        _core.ClockReads(_game->_timerIncrementValue);
        bool ranOut = _v.mode == SelectedGameMode::Terminate && _game->_timerIncrementValue >= _game->timer;
        EXPECT_EQ(_core.ClockHasRunOut(), ranOut);  // the core knows the scene's lengths
    }

    void Sync(const char* when) {
        SCOPED_TRACE(when);
        // A turn that ran out on the board is the same action for the core.
        for (int s = 0; s < _core.SeatCount(); ++s) {
            const auto* seat = _game->orderedOfflinePlayerControllers[static_cast<std::size_t>(s)];
            while (_core.GetSeat(s).missed < rules::kMissedTurnsAllowed - seat->_maxTurns) {
                ASSERT_EQ(_core.Turn(), s) << "a missed turn of a seat not holding the turn";
                ClockCheck();
                ASSERT_TRUE(_core.ApplyMissedTurn().accepted);
                ++_actions;
            }
        }
        rules::Match board = crossrace::BoardModel::Of(*_game);
        for (int s = 0; s < _core.SeatCount(); ++s) {
            const auto& a = board.GetSeat(s);
            const auto& b = _core.GetSeat(s);
            SCOPED_TRACE("seat " + std::to_string(s));
            EXPECT_EQ(a.step, b.step);
            EXPECT_EQ(a.points, b.points);
            EXPECT_EQ(a.missed, b.missed);
            EXPECT_EQ(a.out, b.out);
            if (_game->gameover) continue;  // an end for want of players stops every seat
            EXPECT_EQ(a.playing, b.playing);
            EXPECT_EQ(a.sixes, b.sixes);
        }
        if (!_game->gameover) {
            EXPECT_EQ(board.Turn(), _core.Turn());
        }
        KeptBoardIsBuiltBoard(board);
    }

    // The board the game keeps up to date between asks is the one built afresh.
    void KeptBoardIsBuiltBoard(const rules::Match& built) {
        const rules::Match& kept = _game->BoardNow();
        ASSERT_EQ(kept.SeatCount(), built.SeatCount());
        for (int s = 0; s < built.SeatCount(); ++s) {
            const auto& a = kept.GetSeat(s);
            const auto& b = built.GetSeat(s);
            SCOPED_TRACE("kept board, seat " + std::to_string(s));
            EXPECT_EQ(a.step, b.step);
            EXPECT_EQ(a.points, b.points);
            EXPECT_EQ(a.sixes, b.sixes);
            EXPECT_EQ(a.missed, b.missed);
            EXPECT_EQ(a.strength, b.strength);
            EXPECT_EQ(std::tuple(a.playing, a.finished, a.out, a.left),
                      std::tuple(b.playing, b.finished, b.out, b.left));
            for (int c = 0; c < rules::kTrackCells; ++c) EXPECT_EQ(kept.PawnsOnTrack(c, s), built.PawnsOnTrack(c, s));
        }
        EXPECT_EQ(std::tuple(kept.Turn(), kept.GetPhase(), kept.Held(), kept.ExtraRollPending()),
                  std::tuple(built.Turn(), built.GetPhase(), built.Held(), built.ExtraRollPending()));
    }

    Variant _v;
    OfflineGameplay* _game = nullptr;
    rules::Match _core;
    rules::RollOutcome _lastRoll;
    bool _started = false;
    bool _endedByDeparture = false;
    int _turnsGiven = 0;
    int _actions = 0;
};

class SceneAgreement : public ::testing::TestWithParam<std::pair<SelectedGameMode, int>> {
protected:
    void SetUp() override {
        engine::Log::SetStderr(false);
        engine::Log::CloseFile();
        engine::Preferences::OpenInMemory();
        crossrace::scenes::RegisterAllScenes();
    }
};

TEST_P(SceneAgreement, TheCoreFedTheBoardsActionsShowsTheSameBoard) {
    auto [mode, seats] = GetParam();
    for (BotStrength strength : {BotStrength::Easy, BotStrength::Normal, BotStrength::Hard})
        for (std::uint64_t seed : {1u, 2u})
            for (bool autopilot : {true, false}) {
                Variant v{mode, seats, strength, seed, autopilot, autopilot && seed == 2 ? 5 : 0};
                SCOPED_TRACE(Describe(v));
                Mirror(v).Play();
                if (HasFatalFailure()) return;
            }
}

INSTANTIATE_TEST_SUITE_P(Modes, SceneAgreement,
                         ::testing::Values(std::pair{SelectedGameMode::Offline, 4},
                                           std::pair{SelectedGameMode::Offline, 3},
                                           std::pair{SelectedGameMode::Classic, 2},
                                           std::pair{SelectedGameMode::Classic, 4},
                                           std::pair{SelectedGameMode::Raid, 3}, std::pair{SelectedGameMode::Raid, 4},
                                           std::pair{SelectedGameMode::TeamBattle, 3},
                                           std::pair{SelectedGameMode::TeamBattle, 4},
                                           std::pair{SelectedGameMode::Terminate, 2},
                                           std::pair{SelectedGameMode::Terminate, 4}));

}  // namespace
