#include "app/ReplaySetup.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "match/MatchRecorder.h"
#include "match/MatchReplay.h"
#include "match/RelayMatchRecord.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/room/RoomClient.h"
#include "scenes/SceneNames.h"
#include "state/GameManager.h"
#include "state/TempGameManager.h"

namespace crossrace::app {

MatchReplay* StartReplay(engine::Engine& engine, const MatchRecord& record) {
    MatchRecorder::Close();
    // Replaces the seed set at startup, so draws from here on follow the recorded one.
    engine::Random::InitState(record.seed);
    auto& gm = GameManager::Instance();
    auto& room = engine::room::RoomClient::Instance();
    room.UserId = record.me;
    gm.SetMyPlayFabId(record.me);
    gm.MyName = room.NickName = record.myName;
    room.AttachTo(engine);

    // An unknown mode name falls back to Offline, which also skips the room below.
    SelectedGameMode mode = SelectedGameModeFromString(record.mode).value_or(SelectedGameMode::Offline);
    auto& temp = *TempGameManager::instance;
    temp.selectedGameMode = mode;
    temp.betAmount = 0;
    temp.numberOfPlayers = record.seats;
    temp.numberOfPlayersEnum = NumberOfPlayersFor(record.seats);
    temp.playersInfo = record.players;
    temp.botStrength = BotStrengthFromString(record.strength).value_or(BotStrength::Normal);
    temp.turnTimerSeconds = record.turnSeconds;
    bool bots = false;
    // One bot among the seats is enough; an empty list leaves this false.
    for (const auto& p : record.players) bots = bots || p.isBot;
    gm.isPlayWithBots = bots;
    gm.PrivateRoomSelected = record.privateRoom;

    room.SetOfflineMode(true);
    if (mode != SelectedGameMode::Offline)
        room.CreateRoom("", {{"SelectedMode", std::string(ToString(mode))},
                             {"NumberOfPlayers", std::to_string(record.seats)}}, record.seats);
    engine.LoadSceneNow(mode == SelectedGameMode::Terminate ? scenes::kTerminateMode : scenes::kOfflinePlay);
    // Created after the load, so the object belongs to the new scene.
    auto* replay = engine.CreateObject("Replay")->AddComponent<MatchReplay>();
    replay->Load(record);
    return replay;
}

MatchReplay* ReplayUnderWay(engine::Engine& engine, const MatchRecord& record) {
    if (MatchReplay::instance) return MatchReplay::instance;
    const std::string& scene = engine.ActiveSceneName();
    if (engine.IsLoadingScene() || (scene != scenes::kOfflinePlay && scene != scenes::kTerminateMode)) return nullptr;
    return StartReplay(engine, record);
}

std::optional<MatchRecord> ReadRecordFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "crossrace: cannot read %s\n", file.c_str());
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    // The relay's own record, as crossrace-web hands it out, reads as well.
    auto record =
        IsRelayRecord(text.str()) ? FromRelayRecord(text.str(), "", error) : MatchRecord::Parse(text.str(), error);
    if (!record) std::fprintf(stderr, "crossrace: %s is not a match record: %s\n", file.c_str(), error.c_str());
    return record;
}

int ReportReplay(const MatchReplay& replay, const std::string& file) {
    if (replay.state() == MatchReplay::State::DoesNotFit) {
        std::fprintf(stderr, "crossrace: %s: %s\n", file.c_str(), replay.message().c_str());
        return 1;
    }
    return 0;
}

}  // namespace crossrace::app
