// Fuzz target of what a device receives from the room in an online match: a
// real board scene on the headless engine, this device a player that is not
// the master, and a sequence of events from the room's other players (and
// room property changes, and players leaving) delivered through the room
// client, with time passing between them. Whatever the codes and tables (the
// three value kinds, any keys), each is applied or refused; the match never
// crashes and no pawn leaves its path.
//
// Input: one set-up byte (seats, a computer seat, mode, private room), then
// messages: code, sender, entry count (255: no content), entries, a wait.
// Code 255 is a change of room properties, 254 the sender leaving, any
// other an event. An entry is a key (a known key by index, or a short text)
// and a value: kind 0 an int32, 1 a text (length byte first), 2 a float64.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/PawnController.h"
#include "match/OfflineGameplay.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/log/Log.h"
#include "platform/prefs/Preferences.h"
#include "platform/room/RoomClient.h"
#include "scenes/SceneNames.h"
#include "state/GameManager.h"
#include "state/TempGameManager.h"
#include "turn/OfflinePlayerController.h"

using namespace crossrace;
using engine::room::Table;
using engine::room::Value;

namespace {

const char* const kKeys[] = {"PlayerIndex", "ClickedPawn", "MoveValue", "DiceValue",
                             "PlayerTurn",  "turn",        "MESSAGE",   "PLAYERID",
                             "StartTime",   "SentAt"};
// The user ids of the seats: this device is "M", the master "A".
const char* const kUserIds[] = {"A", "M", "_Bot7", "C"};
constexpr SelectedGameMode kModes[] = {SelectedGameMode::Classic, SelectedGameMode::Raid,
                                       SelectedGameMode::TeamBattle, SelectedGameMode::Terminate};

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    bool empty() const { return at >= size; }
    std::uint8_t Byte() { return at < size ? data[at++] : 0; }
    template <class T>
    T Raw() {
        unsigned char bytes[sizeof(T)] = {};
        for (auto& b : bytes) b = Byte();
        T value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
    std::string Text(std::size_t length) {
        std::string out;
        while (out.size() < length && !empty()) out += static_cast<char>(Byte());
        return out;
    }
};

engine::Engine& Engine() {
    // Made once and never destroyed: the scenes' singletons outlive inputs.
    static engine::Engine* engine = [] {
        engine::Log::SetStderr(std::getenv("FUZZ_LOG") != nullptr);
        engine::Log::SetVerbose(std::getenv("FUZZ_LOG") != nullptr);
        engine::Preferences::OpenInMemory();
        scenes::RegisterAllScenes();
        auto* e = new engine::Engine();
        e->LoadSceneNow(scenes::kStart);
        return e;
    }();
    return *engine;
}

void SetUpMatch(engine::Engine& engine, std::uint8_t setup) {
    engine::Random::InitState(setup);
    auto& room = engine::room::RoomClient::Instance();
    room.Reset();
    room.SetOfflineMode(false);
    const int seats = (setup & 1) ? 4 : 2;
    const bool bot = setup & 2;
    std::vector<NumberOfPlayersAndIsBot> infos;
    std::vector<engine::room::Player> players;
    for (int i = 0; i < seats; ++i) {
        std::string id = (i == 2 && !bot) ? "B" : kUserIds[i];
        NumberOfPlayersAndIsBot info;
        info.playerIndex = i;
        info.isBot = (i == 2 && bot);
        info.playerName = id + "name";
        info.userId = id;
        infos.push_back(info);
        if (!info.isBot) players.push_back({i + 1, id, info.playerName, id == "M", false});
    }
    room.EnterRoom({{"StartTime", 0.0}}, players);
    auto& gm = GameManager::Instance();
    room.UserId = "M";
    gm.SetMyPlayFabId("M");
    gm.MyName = room.NickName = "Mname";
    gm.PrivateRoomSelected = setup & 16;
    auto& temp = *TempGameManager::instance;
    temp.selectedGameMode = kModes[(setup >> 2) & 3];
    temp.numberOfPlayers = seats;
    temp.numberOfPlayersEnum = NumberOfPlayersFor(seats);
    temp.playersInfo = infos;
    room.AttachTo(engine);
    engine.LoadSceneNow(temp.selectedGameMode == SelectedGameMode::Terminate ? scenes::kTerminateMode
                                                                           : scenes::kOfflinePlay);
    engine.Step(1.0 / 30.0);  // the scene's objects start
}

std::optional<Table> ReadContent(Reader& in) {
    std::uint8_t count = in.Byte();
    if (count == 255) return std::nullopt;
    Table table;
    for (int i = 0; i < count % 9 && !in.empty(); ++i) {
        std::uint8_t k = in.Byte();
        std::string key = k < std::size(kKeys) ? kKeys[k] : in.Text(k % 16);
        switch (in.Byte() % 3) {
            case 0: table[key] = Value(in.Raw<std::int32_t>()); break;
            case 1: table[key] = Value(in.Text(in.Byte())); break;
            default: table[key] = Value(in.Raw<double>()); break;
        }
    }
    return table;
}

void CheckPawns() {
    auto* game = OfflineGameplay::instance;
    if (!game) return;
    for (auto* seat : game->OfflinePlayerControllers)
        for (auto* pawn : seat->pawns) {
            int index = pawn->GetCurrentIndex();
            if (index < -1 || index >= static_cast<int>(pawn->path.size())) std::abort();
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    auto& engine = Engine();
    Reader in{data, size};
    SetUpMatch(engine, in.Byte());
    auto& room = engine::room::RoomClient::Instance();
    while (!in.empty()) {
        engine::room::EventData event;
        event.code = in.Byte();
        event.sender = in.Byte() % 5;
        event.content = ReadContent(in);
        if (event.code == 255)
            room.SetRoomProperties(event.content.value_or(Table{}));
        else if (event.code == 254)
            room.PlayerLeft(event.sender);
        else
            room.Receive(event);
        engine.Advance(in.Byte() / 64.0, 1.0 / 30.0);
        CheckPawns();
    }
    engine.Advance(3, 1.0 / 30.0);
    CheckPawns();
    return 0;
}
