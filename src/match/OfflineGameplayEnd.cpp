#include "match/OfflineGameplay.h"
#include "match/OfflineGameplayShared.h"

#include <algorithm>
#include <charconv>

#include "board/PawnController.h"
#include "hud/ErrorPanelController.h"
#include "hud/PanelNotice.h"
#include "hud/PlayerInfoUIController.h"
#include "hud/RematchController.h"
#include "hud/WonUIController.h"
#include "match/MatchRecorder.h"
#include "match/RelayRanking.h"
#include "platform/core/Engine.h"
#include "platform/room/RoomClient.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Text.h"
#include "rules/Rules.h"
#include "state/CustomLogger.h"
#include "state/Enumerations.h"
#include "state/GameManager.h"
#include "state/TempGameManager.h"
#include "turn/BoardModel.h"
#include "turn/OfflinePlayerController.h"
#include "webapi/CurrentRoomInfoController.h"

// The end of a match: winners, the ranking, departures and leaving the board.
namespace crossrace {

using engine::room::RoomClient;
using engine::room::Table;
using namespace offline_gameplay;

// ---- Match end, departures and leaving --------------------------------------------

bool OfflineGameplay::OnPlayerWon(OfflinePlayerController* obj) {
    if (std::find(OfflinePlayerControllers.begin(), OfflinePlayerControllers.end(), obj) ==
        OfflinePlayerControllers.end())
        return false;
    if (std::find(_playersWonList.begin(), _playersWonList.end(), obj) == _playersWonList.end())
        _playersWonList.push_back(obj);
    auto seats = Temp().numberOfPlayersEnum;
    int count = seats == NumberOfPlayers::TwoPlayers ? 2 : seats == NumberOfPlayers::FourPlayers ? 4 : 3;
    return rules::Rules::FinishDecides(BoardModel::ModeOf(Temp().selectedGameMode), count,
                                       static_cast<int>(_playersWonList.size()));
}

int OfflineGameplay::SeatsStillPlaying() const {
    return static_cast<int>(std::count_if(OfflinePlayerControllers.begin(), OfflinePlayerControllers.end(),
                                          [](auto* s) { return s->canPlayTheGame; }));
}

bool OfflineGameplay::CheckPlayerWonForTerminateMode() const {
    return !rules::Rules::GoesOn(SeatsStillPlaying(), false);
}

std::vector<OfflinePlayerController*> OfflineGameplay::OwnRanking() const {
    // Equal scores keep the shared seat order, so every device shows the same
    // ranking and hands out the same prizes; who left comes after who stayed.
    std::vector<OfflinePlayerController*> ranking = orderedOfflinePlayerControllers;
    std::stable_sort(ranking.begin(), ranking.end(), [](auto* a, auto* b) {
        return rules::Rules::RanksBefore(a->leftTheMatch, a->GetPlayerUiInfo()->PlayerScore, b->leftTheMatch,
                                         b->GetPlayerUiInfo()->PlayerScore);
    });
    return ranking;
}

void OfflineGameplay::ShowWonUI() {
    gameover = true;
    // No turn runs out behind the ranking.
    for (auto* seat : OfflinePlayerControllers) seat->GetPlayerUiInfo()->RestartTimer();
    if (_refereed) {
        // The relay decides the match; its ranking is the one shown (MatchEnded).
        if (!_awaitingRanking && !_rankingShown) CustomLogger::ShowLog("The match is over here; the relay's ranking is awaited");
        _awaitingRanking = !_rankingShown;
        return;
    }
    if (loader) loader->SetActive(false);
    std::vector<OfflinePlayerController*> ranking = OwnRanking();
    _playersWonList = ranking;
    std::erase_if(ranking, [](auto* s) { return s->stopTheGamePlay; });
    PresentRanking(ranking);
}

void OfflineGameplay::ApplyMatchEnd(const engine::room::MatchEnd& end) {
    if (_rankingShown) return;
    if (!gameover) ShowWonUI();
    _awaitingRanking = false;
    std::vector<OfflinePlayerController*> mine = OwnRanking();
    std::erase_if(mine, [](auto* s) { return s->stopTheGamePlay; });
    std::vector<OfflinePlayerController*> ranking = RelayRanking::Seats(*this, end);
    RelayRanking::Compare(*this, mine, ranking, end);
    _diceCheck = _dice.Check(end.seed);
    if (_diceCheck.empty()) {
        CustomLogger::ShowLog("The dice of this match follow from the relay's seed");
    } else {
        CustomLogger::ShowErrorLog(std::string(kDiceMismatch) + ": " + _diceCheck);
    }
    MatchRecorder::RevealedSeed(end.seed);
    if (loader) loader->SetActive(false);
    _playersWonList = ranking;
    PresentRanking(ranking);
    if (wonUI) wonUI->ShowDiceCheck(_diceCheck.empty() ? "" : kDiceMismatch);
}

void OfflineGameplay::PresentRanking(std::vector<OfflinePlayerController*> ranking) {
    _rankingShown = true;
    if (_watching) {
        // Nobody's result here, and the players are not this one's partners.
        if (wonUI) wonUI->ShowWatched(ranking);
        return;
    }
    MatchNoLongerRunning();
    RememberMatchPartners(ranking);

    int position = -1;
    for (std::size_t i = 0; i < ranking.size(); ++i)
        if (ranking[i]->GetUserId() == GameManager::Instance().MyPlayFabId) {
            position = static_cast<int>(i);
            break;
        }
    if (wonUI) wonUI->ShowWonUI(ranking);

    int rank = -1;
    std::string prize = "0";
    if (position == -1) {
        winamount = "0";
    } else {
        auto* table =
            prizeTable ? prizeTable : gameObject()->engine().FindObjectOfType<CurrentRoomInfoController>(true);
        const auto* placeLabel = table ? table->PlaceLabel(position) : nullptr;
        // A match without a stake leaves the table empty; the player still reads a number.
        std::string label = placeLabel && !placeLabel->text.empty() ? placeLabel->text : "0";
        winamount = label;
        rank = position;
        prize = position + 1 < static_cast<int>(ranking.size()) ? label : "0";
    }
    if (wonUI && _resultRecorded)
        wonUI->ShowMyWonInfo(rank, prize);
    else if (wonUI)
        wonUI->SetMyWonInfo(rank, prize);
    _resultRecorded = true;
    CustomLogger::ShowLog([&] { return "My Index is " + std::to_string(position); });
    MatchRecorder::End(*this);
}

void OfflineGameplay::RememberMatchPartners(const std::vector<OfflinePlayerController*>& finished) const {
    // The players of an online match who saw it to the end, with the names
    // they played under.
    if (Temp().selectedGameMode == SelectedGameMode::Offline || !OnlineMatchFinished) return;
    std::vector<std::pair<std::string, std::string>> players;
    for (auto* seat : finished) {
        std::string name;
        for (const auto& info : Temp().playersInfo)
            if (info.userId == seat->GetUserId() && !info.isBot) name = info.playerName;
        players.emplace_back(seat->GetUserId(), name);
    }
    OnlineMatchFinished(players);
}

void OfflineGameplay::OnPlayerLeftRoom(const std::string& userId) {
    for (auto* seat : OfflinePlayerControllers) {
        if (seat->GetUserId() != userId) continue;
        MatchRecorder::AppliedDeparture(*this, SharedIndexOf(seat));
        seat->OnPlayerLeft();  // takes the seat out of play, score and pieces too
        // Its panel is switched off with it, so the board says who went.
        if (toast && !gameover) toast->Show(seat->myPlayer + " left", 2.5);
        break;
    }
    if (SeatsStillPlaying() > 1) return;
    for (auto* seat : OfflinePlayerControllers) {
        seat->canPlayTheGame = false;
        seat->GetPlayerUiInfo()->RestartTimer();
    }
    if (!gameover) ShowWonUI();
}

void OfflineGameplay::OnLeftRoom() {
    if (_watching) {
        if (_closingManually) {
            Temp().LoadSceneBasedOnAddedIndex("menu");
            return;
        }
        // Let go by the relay as the room ended: a board still behind plays on
        // to the end it holds; one that holds none says the match is gone.
        bool endComing = std::any_of(_received.begin(), _received.end(), [](const Received& r) { return r.end.has_value(); });
        if (!gameover && !endComing && errorPanelController)
            errorPanelController->ShowErrorPanel("The match is no longer there to watch");
        return;
    }
    MatchNoLongerRunning();
    if (gameover) {
        // The ranking's Menu button waited for the room to let go.
        if (_closingManually) Temp().LoadSceneBasedOnAddedIndex("menu");
        return;
    }
    if (loader) loader->SetActive(false);
    gameover = true;
    _awaitingRanking = false;  // no word from the relay comes now
    if (_closingManually) {
        // Friends on both sides: the others remember whoever quits, so the one
        // who quits remembers them too.
        std::vector<OfflinePlayerController*> others = OfflinePlayerControllers;
        std::erase_if(others, [](auto* s) { return s->stopTheGamePlay; });
        RememberMatchPartners(others);
    }
    if (_closingManually && errorPanelController) errorPanelController->ShowErrorPanel("You Quit the Match");
}

void OfflineGameplay::RecordLocalLoss() {
    MatchNoLongerRunning();
    if (_resultRecorded || !wonUI) return;
    _resultRecorded = true;
    wonUI->RecordResult(false);
}

void OfflineGameplay::menu() {
    _closingManually = true;
    // Leaving while the link is down: no sign-in that would put this device back.
    RoomClient::Instance().StopReconnecting();
    // Leaving a match that still runs loses it; the ranking's way out does not.
    if (!gameover && !_watching) RecordLocalLoss();
    auto& room = RoomClient::Instance();
    if (!room.InRoom()) {
        Temp().LoadSceneBasedOnAddedIndex("menu");
        return;
    }
    if (loader) loader->SetActive(true);
    room.LeaveRoom(true);
}

void OfflineGameplay::OnClick_HomeBtn() {
    _closingManually = _watching;
    MatchNoLongerRunning();
    RoomClient::Instance().StopReconnecting();
    auto& room = RoomClient::Instance();
    if (room.InRoom())
        room.LeaveRoom(true);
    else
        Temp().LoadSceneBasedOnAddedIndex("menu");
}

bool OfflineGameplay::CanPlayAgain() const {
    if (_watching) return false;  // the seats were never this device's
    auto& room = RoomClient::Instance();
    if (room.OfflineMode() || !room.InRoom()) return true;
    // Online the relay plays it again once every player has asked.
    return _refereed && gameover && wonUI && wonUI->rematch && wonUI->rematch->Possible();
}

void OfflineGameplay::OnClick_PlayAgain() {
    if (!CanPlayAgain()) return;
    auto& room = RoomClient::Instance();
    if (!room.OfflineMode() && room.InRoom()) {
        wonUI->rematch->Ask();
        return;
    }
    // The seat list and the settings stay in the hand-over record; the scene
    // starts from them as it did the first time, its clock too (offline, the
    // room's time counts from the moment offline mode is asked for).
    RoomClient::Instance().SetOfflineMode(true);
    Temp().LoadSceneBasedOnAddedIndex(gameObject()->engine().ActiveSceneName());
}


}  // namespace crossrace
