#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/MatchSetup.h"
#include "board/CellManager.h"
#include "board/PawnController.h"
#include "common/LogCapture.h"
#include "hud/PlayerInfoUIController.h"
#include "match/OfflineGameplay.h"
#include "platform/backend/AudioDriver.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/prefs/Preferences.h"
#include "platform/room/RoomClient.h"
#include "scenes/SceneNames.h"
#include "state/GameManager.h"
#include "state/TempGameManager.h"
#include "turn/OfflinePlayerController.h"

namespace testing_support {

// A real board scene on the headless engine. With friends every seat is a
// human on this device, so nothing rolls by itself and a test scripts the dice
// and the pawn choices through the same calls a click makes.
class MatchFixture : public ::testing::Test {
protected:
    LogCapture log;
    engine::Engine engine;

    crossrace::OfflineGameplay* game = nullptr;

    void SetUp() override {
        engine::Preferences::OpenInMemory();
        engine::Random::InitState(1234);
        engine::room::RoomClient::Instance().Reset();
        engine::room::RoomClient::Instance().RecordSentEvents(true);
        crossrace::scenes::RegisterAllScenes();
        engine.LoadSceneNow(crossrace::scenes::kStart);
    }

    // Builds the board with these seats and runs to the first turn.
    void Start(crossrace::SelectedGameMode mode, int seats, bool bots = false) {
        crossrace::app::MatchSetup setup;
        setup.mode = mode;
        setup.seats = seats;
        setup.bots = bots;
        crossrace::app::StartLocalMatch(engine, setup);
        game = crossrace::OfflineGameplay::instance;
        RunUntil([&] { return game->GetCurrentPlayer() != nullptr; }, 10);
    }

    // Builds the board from a seat list of one's own; `me` is this device's id.
    void StartWith(crossrace::SelectedGameMode mode, const std::vector<crossrace::NumberOfPlayersAndIsBot>& seats,
                   const std::string& me) {
        auto& gm = crossrace::GameManager::Instance();
        auto& room = engine::room::RoomClient::Instance();
        room.UserId = me;
        gm.SetMyPlayFabId(me);
        for (auto& s : seats)
            if (s.userId == me) gm.MyName = room.NickName = s.playerName;
        auto& temp = *crossrace::TempGameManager::instance;
        temp.selectedGameMode = mode;
        temp.numberOfPlayers = static_cast<int>(seats.size());
        temp.numberOfPlayersEnum = crossrace::NumberOfPlayersFor(static_cast<int>(seats.size()));
        temp.playersInfo = seats;
        room.SetOfflineMode(true);
        room.AttachTo(engine);
        engine.LoadSceneNow(mode == crossrace::SelectedGameMode::Terminate ? crossrace::scenes::kTerminateMode
                                                                           : crossrace::scenes::kOfflinePlay);
        game = crossrace::OfflineGameplay::instance;
        RunUntil([&] { return game->GetCurrentPlayer() != nullptr; }, 10);
    }

    // Joins a room of the service as the second player "M" ("Me"): the master is
    // the room's player "A"/"R" with actor number 1. Then builds the board.
    void JoinAsSecondPlayer(crossrace::SelectedGameMode mode, const std::vector<crossrace::NumberOfPlayersAndIsBot>& seats,
                            const engine::room::Table& roomProperties) {
        auto& room = engine::room::RoomClient::Instance();
        room.SetOfflineMode(false);
        std::vector<engine::room::Player> players;
        for (auto& s : seats)
            if (!s.isBot) players.push_back({s.userId == "M" ? 2 : 1, s.userId, s.playerName, s.userId == "M", false});
        room.EnterRoom(roomProperties, players);
        auto& gm = crossrace::GameManager::Instance();
        room.UserId = "M";
        gm.SetMyPlayFabId("M");
        gm.MyName = room.NickName = "Me";
        auto& temp = *crossrace::TempGameManager::instance;
        temp.selectedGameMode = mode;
        temp.numberOfPlayers = static_cast<int>(seats.size());
        temp.numberOfPlayersEnum =
            seats.size() == 2 ? crossrace::NumberOfPlayers::TwoPlayers : crossrace::NumberOfPlayers::FourPlayers;
        temp.playersInfo = seats;
        room.AttachTo(engine);
        engine.LoadSceneNow(crossrace::scenes::kOfflinePlay);
        game = crossrace::OfflineGameplay::instance;
    }

    crossrace::OfflinePlayerController* Seat(int screenPosition) const {
        return game->OfflinePlayerControllers.at(static_cast<std::size_t>(screenPosition));
    }
    crossrace::OfflinePlayerController* Current() const { return game->GetCurrentPlayer(); }
    crossrace::PawnController* Pawn(crossrace::OfflinePlayerController* seat, int i) const {
        return seat->pawns.at(static_cast<std::size_t>(i));
    }
    crossrace::PlayerInfoUIController* Panel(crossrace::OfflinePlayerController* seat) const {
        return seat->GetPlayerUiInfo();
    }

    // Fast forward until the condition holds; fails the test after `seconds`.
    void RunUntil(const std::function<bool()>& done, double seconds) {
        double end = engine.time() + seconds;
        while (!done()) {
            ASSERT_LT(engine.time(), end) << "condition not reached in " << seconds << " s";
            engine.StepFastForward();
        }
    }
    void Wait(double seconds) { engine.Advance(seconds, 1.0 / 60.0); }

    // The current seat rolls this value, as its device would after a click.
    void Roll(int value) {
        auto* seat = Current();
        ASSERT_NE(seat, nullptr);
        game->onDiceRotateCallback(value, seat);
        Wait(0.35);  // the roll settles after 0.3 s
    }

    // Clicks a pawn as the player would and waits until its move has ended.
    void Pick(crossrace::PawnController* pawn) {
        ASSERT_TRUE(pawn->_selectionButton->IsInteractable()) << pawn->gameObject()->name();
        engine.input().ClickAt(pawn->gameObject()->GetCanvasRect().Center());
        engine.Step(1.0 / 60.0);
        ASSERT_TRUE(pawn->isPawnMoving);
        RunUntil([&] { return !pawn->isPawnMoving; }, 5);
    }

    // Puts a pawn on its path at that index at once, as if it had walked there.
    static void Place(crossrace::PawnController* pawn, int pathIndex) {
        if (auto* cell = pawn->GetCurrentCell()) cell->RemovePawnFromTheCell(pawn);
        crossrace::CellManager* cell = pawn->path.at(static_cast<std::size_t>(pathIndex));
        pawn->SetCurrentPlace(cell);
        cell->_pawnInTheCell.push_back(pawn);
        cell->MoveThePawnsToShowBetter();
    }

    // The path index of `seat`'s path that is the same cell as `other`'s index.
    static int SameCell(crossrace::OfflinePlayerController* seat, crossrace::OfflinePlayerController* other,
                        int otherIndex) {
        auto* cell = other->pawns[0]->path.at(static_cast<std::size_t>(otherIndex));
        const auto& path = seat->pawns[0]->path;
        for (std::size_t i = 0; i < path.size(); ++i)
            if (path[i] == cell) return static_cast<int>(i);
        return -1;
    }

    engine::HeadlessAudio& Audio() { return static_cast<engine::HeadlessAudio&>(engine.audio()); }
    std::vector<engine::room::EventData> Sent() { return engine::room::RoomClient::Instance().TakeSentEvents(); }
};

}  // namespace testing_support
