#include "match/MatchRecorder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "hud/PlayerInfoUIController.h"
#include "match/MatchRecord.h"
#include "match/OfflineGameplay.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/log/Log.h"
#include "platform/room/RoomClient.h"
#include "state/Enumerations.h"
#include "state/GameManager.h"
#include "state/TempGameManager.h"
#include "turn/OfflinePlayerController.h"

namespace crossrace {

namespace fs = std::filesystem;

namespace {
struct State {
    std::string folder, file, last;
    bool autopilot = false;
    std::FILE* out = nullptr;
    double start = 0;
    std::vector<std::string> names;
    std::string diceSeed;
};
State& S() {
    static State s;
    return s;
}

std::vector<std::string> Names(const OfflineGameplay& game) {
    std::vector<std::string> names;
    for (const auto* seat : game.orderedOfflinePlayerControllers) names.push_back(seat->myPlayer);
    return names;
}
}  // namespace

// The file pointer and _writing must change together, since the inline Applied calls look only at
// the flag. Folder and file are left alone, so the next Begin can record again.
void MatchRecorder::CloseOut() {
    if (S().out) std::fclose(S().out);
    S().out = nullptr;
    _writing = false;
}

void MatchRecorder::OpenFolder(const std::string& folder) {
    CloseOut();
    S().folder = folder;
    S().file.clear();
}

void MatchRecorder::OpenFile(const std::string& path) {
    CloseOut();
    S().folder.clear();
    S().file = path;
}

void MatchRecorder::Close() {
    CloseOut();
    S().folder.clear();
    S().file.clear();
}

void MatchRecorder::SetAutopilot(bool value) { S().autopilot = value; }

const std::string& MatchRecorder::LastFile() { return S().last; }

std::string MatchRecorder::NextFile() {
    std::error_code ec;
    // Errors go into the code instead of being thrown here; if the folder cannot be used, opening
    // the file in Begin fails and is logged there.
    fs::create_directories(S().folder, ec);
    ::chmod(S().folder.c_str(), 0700);
    // Numbered files: the next number after the highest, and the oldest go.
    std::vector<std::string> kept;
    for (const auto& entry : fs::directory_iterator(S().folder, ec)) {
        std::string name = entry.path().filename().string();
        // "match-", six digits and ".jsonl" make 18 characters. Other files in the folder are
        // neither numbered from nor removed.
        if (name.size() == 18 && name.rfind("match-", 0) == 0 && name.ends_with(".jsonl")) kept.push_back(name);
    }
    // The numbers are padded with zeros, so sorting by name sorts by number: the oldest is first
    // and the highest last. After match-000041.jsonl the next number is 42.
    std::sort(kept.begin(), kept.end());
    long next = kept.empty() ? 1 : std::atol(kept.back().substr(6, 6).c_str()) + 1;
    // Removes until 49 are left, so that the new file makes 50.
    while (kept.size() >= static_cast<std::size_t>(kKept)) {
        fs::remove(fs::path(S().folder) / kept.front(), ec);
        kept.erase(kept.begin());
    }
    char name[32];
    std::snprintf(name, sizeof name, "match-%06ld.jsonl", next % 1000000);
    return (fs::path(S().folder) / name).string();
}

void MatchRecorder::Begin(const OfflineGameplay& game) {
    CloseOut();
    if (S().folder.empty() && S().file.empty()) return;
    std::string path = S().folder.empty() ? S().file : NextFile();
    S().out = std::fopen(path.c_str(), "w");
    _writing = S().out != nullptr;
    if (!S().out) {
        engine::Log::Error("Cannot write the match record " + path);
        return;
    }
    ::chmod(path.c_str(), 0600);
    S().last = path;
    S().start = engine::Time::time;
    S().names = Names(game);

    const auto* temp = TempGameManager::instance;
    MatchRecord r;
    r.mode = std::string(ToString(temp ? temp->selectedGameMode : SelectedGameMode::Offline));
    r.seats = static_cast<int>(game.orderedOfflinePlayerControllers.size());
    r.seed = engine::Random::Seed();
    r.me = GameManager::Instance().MyPlayFabId;
    r.myName = GameManager::Instance().MyName;
    r.master = engine::room::RoomClient::Instance().IsMasterClient();
    r.privateRoom = GameManager::Instance().PrivateRoomSelected;
    r.strength = std::string(ToString(temp ? temp->botStrength : BotStrength::Normal));
    r.autopilot = S().autopilot;
    if (temp) r.turnSeconds = temp->turnTimerSeconds;
    if (temp) r.players = temp->playersInfo;
    r.commitment = game.Commitment();
    S().diceSeed.clear();
    Write(MatchRecord::HeaderLine(r));
}

void MatchRecorder::Record(const OfflineGameplay& game, MatchRecord::Action& a) {
    // Seconds since Begin, the same origin that End uses for the ranking.
    a.t = engine::Time::time - S().start;
    // Computer players draw their display names shortly after the start.
    if (auto names = Names(game); names != S().names) {
        S().names = names;
        MatchRecord::Action n;
        n.kind = MatchRecord::Action::Kind::Names;
        n.t = a.t;
        n.names = names;
        // The names line goes before the action and carries the same time, which Parse allows
        // because times may be equal.
        Write(MatchRecord::ActionLine(n));
    }
    Write(MatchRecord::ActionLine(a));
}

void MatchRecorder::RecordTurn(const OfflineGameplay& game, const std::string& userId) {
    MatchRecord::Action a;
    a.kind = MatchRecord::Action::Kind::Turn;
    a.turn = userId;
    Record(game, a);
}

void MatchRecorder::RecordDice(const OfflineGameplay& game, int value) {
    MatchRecord::Action a;
    a.kind = MatchRecord::Action::Kind::Dice;
    // The value goes to the seat holding the turn, whoever sent it.
    a.seat = game.SharedIndexOf(game.GetCurrentPlayer());
    a.value = value;
    Record(game, a);
}

void MatchRecorder::RecordPawn(const OfflineGameplay& game, int seat, int pawn, int value) {
    MatchRecord::Action a;
    a.kind = MatchRecord::Action::Kind::Pawn;
    a.seat = seat;
    a.pawn = pawn;
    a.value = value;
    Record(game, a);
}

void MatchRecorder::AppliedTimeout(const OfflineGameplay& game, int seat) {
    // This call has no inline check in front of it, so it tests for an open file itself.
    if (!S().out) return;
    MatchRecord::Action a;
    a.kind = MatchRecord::Action::Kind::Timeout;
    a.seat = seat;
    Record(game, a);
}

void MatchRecorder::AppliedDeparture(const OfflineGameplay& game, int seat) {
    if (!S().out) return;
    MatchRecord::Action a;
    a.kind = MatchRecord::Action::Kind::Left;
    a.seat = seat;
    Record(game, a);
}

void MatchRecorder::RevealedSeed(const std::string& seedHex) { S().diceSeed = seedHex; }

void MatchRecorder::End(const OfflineGameplay& game) {
    if (!S().out) return;
    std::vector<MatchRecord::Placed> ranking;
    for (const auto* seat : game._playersWonList)
        if (!seat->stopTheGamePlay)
            ranking.push_back({seat->GetUserId(), seat->myPlayer,
                               seat->GetPlayerUiInfo() ? seat->GetPlayerUiInfo()->PlayerScore : 0});
    Write(MatchRecord::RankingLine(engine::Time::time - S().start, ranking, S().diceSeed));
    CloseOut();
}

void MatchRecorder::Write(const std::string& line) {
    if (!S().out) return;
    std::fputs(line.c_str(), S().out);
    std::fputc('\n', S().out);
    // A match left half way (or a crash) keeps what was played so far.
    std::fflush(S().out);
}

}  // namespace crossrace
