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
#include "match/MatchReplay.h"
#include "platform/core/Engine.h"
#include "platform/prefs/Preferences.h"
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

namespace crossrace {

using engine::room::RoomClient;
using engine::room::Table;
using namespace offline_gameplay;

// ---- Creation and scene start -------------------------------------------------

void OfflineGameplay::Awake() {
    if (instance && instance != this && !instance->IsDestroyed()) {
        gameObject()->engine().Destroy(this);
        return;
    }
    instance = this;
    auto& room = RoomClient::Instance();
    room.AttachTo(gameObject()->engine());
    _roomSubscriptions = {
        room.onEvent += [this](const engine::room::EventData& e) { OnEventReceived(e); },
        room.onRoomPropertiesChanged += [this](const Table& t) { OnRoomPropertiesChanged(t); },
        room.onPlayerLeftRoom += [this](const engine::room::Player& p) { OnPlayerLeftReceived(p.userId); },
        room.onLeftRoom += [this] { OnLeftRoom(); },
        room.onMatchEnded += [this](const engine::room::MatchEnd& end) { OnMatchEndReceived(end); },
        room.onMatchLog += [this](const std::vector<engine::room::EventData>& log) { OnMatchLogReceived(log); },
        room.onMatchSeats += [this](const engine::room::MatchSeating& seats) { OnSeatsAgain(seats); },
    };
}

void OfflineGameplay::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void OfflineGameplay::Start() {
    auto& temp = Temp();
    SetStartOutOfTheBoard(true);
    RoomClient::Instance().keepAliveInBackground = 0;
    _refereed = !RoomClient::Instance().OfflineMode();
    _watching = _refereed && RoomClient::Instance().IsWatching();
    // Held by its panels only where every seat is played here; online the others play on.
    pause.SetApplies(RoomClient::Instance().OfflineMode());
    pause.onHold += [this] { HoldPawns(true); };
    pause.onResume += [this] { HoldPawns(false); };
    if (pauseButton) pauseButton->SetActive(pause.Applies());
    // A match on this device may have a turn timer of its own choosing; online it is the relay's.
    double onlineSeconds = AppConstants::TimeForMoveTimer;
    if (const auto& seats = RoomClient::Instance().Seats(); seats && seats->turnSeconds > 0)
        onlineSeconds = seats->turnSeconds;
    for (auto* seat : OfflinePlayerControllers)
        seat->GetPlayerUiInfo()->turnSeconds = pause.Applies() ? temp.turnTimerSeconds : onlineSeconds;
    if (waitingForPlayersPanel) waitingForPlayersPanel->SetActive(true);
    _playersWonList.clear();
    onPawnClickedCallback += [this](int pawn, int value, OfflinePlayerController* seat) {
        OnPawnClicked(pawn, value, seat);
    };
    onDiceRotateCallback += [this](int value, OfflinePlayerController* seat) { OnDiceRotate(value, seat); };

    auto& records = temp.playersInfo;
    std::stable_sort(records.begin(), records.end(),
                     [](const NumberOfPlayersAndIsBot& a, const NumberOfPlayersAndIsBot& b) { return a.userId < b.userId; });
    const std::string& me = GameManager::Instance().MyPlayFabId;
    _myIndex = -1;
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].userId == me) {
            _myIndex = static_cast<int>(i);
            break;
        }
    if (_myIndex == -1 && !records.empty()) {
        // Nobody to put first: seat the list as it is sorted (a watcher's board).
        if (!_watching) CustomLogger::ShowErrorLog([&] { return "The seat list holds no seat with this player's user id " + me; });
        _myIndex = 0;
    }

    if (temp.numberOfPlayers == 4) {
        timer = fourPlayerMatchTimer;
    } else if ((temp.numberOfPlayers == 2 || temp.numberOfPlayers == 3) && OfflinePlayerControllers.size() == 4) {
        // The arms nobody runs from; the others keep their screen order, which
        // the seating below fills from this player round the shared order.
        // A replay of a refereed match lays the arms out as the relay did.
        bool relays = _refereed || (MatchReplay::Playing() && MatchReplay::instance->Refereed());
        const rules::Board layout = Layout(relays, temp.numberOfPlayers, _myIndex);
        auto& seats = OfflinePlayerControllers;
        std::vector<OfflinePlayerController*> empty;
        for (int position = 0; position < 4; ++position)
            if (layout.SeatAt(position) < 0) empty.push_back(seats[static_cast<std::size_t>(position)]);
        for (auto* seat : empty) {
            seat->DisableAll();
            seats.erase(std::find(seats.begin(), seats.end(), seat));
        }
        if (temp.numberOfPlayers == 2) timer = twoPlayerMatchTimer;
    }

    if (!records.empty()) {
        std::size_t k = static_cast<std::size_t>(_myIndex);
        for (std::size_t i = 0; i < OfflinePlayerControllers.size(); ++i) {
            auto& r = records[k];
            OfflinePlayerControllers[i]->SetPlayer(r.playerIndex, r.playerName, r.userId);
            OfflinePlayerControllers[i]->isBot = r.isBot;
            OfflinePlayerControllers[i]->botStrength = temp.botStrength;
            k = (k + 1) % records.size();
            if (k == static_cast<std::size_t>(_myIndex)) break;
        }
    }

    orderedOfflinePlayerControllers = OfflinePlayerControllers;
    std::stable_sort(orderedOfflinePlayerControllers.begin(), orderedOfflinePlayerControllers.end(),
                     [](auto* a, auto* b) { return a->GetUserId() < b->GetUserId(); });
    if (_refereed)
        if (const auto& seats = RoomClient::Instance().Seats()) _dice.SetCommitment(seats->commitment);
    MatchRecorder::Begin(*this);

    _seated = true;
    if (_refereed && !_watching) engine::Preferences::SetString(kRunningMatch, RoomClient::Instance().CurrentRoom().name);
    // A match this device was put back into, or watches, has started long ago.
    bool putBack = _refereed && (RoomClient::Instance().PutBack() || _watching ||
                                 (!_received.empty() && _received.front().caughtUp));
    if (GameManager::Instance().PrivateRoomSelected || putBack)
        StartGame();
    else
        MatchPause::Invoke(this, "StartGame", 3.0, [this] { StartGame(); });
}

rules::Board OfflineGameplay::Layout(bool refereed, int seats, int mySeat) {
    return refereed ? rules::Board::Turned(seats, mySeat) : rules::Board(seats, mySeat);
}

void OfflineGameplay::HoldPawns(bool hold) {
    for (auto* seat : OfflinePlayerControllers)
        for (auto* pawn : seat->pawns) hold ? engine::tween::Pause(pawn->gameObject()) : engine::tween::Play(pawn->gameObject());
}

void OfflineGameplay::StartGame() {
    auto& room = RoomClient::Instance();
    auto& records = Temp().playersInfo;
    // Online the relay gives the first turn and starts the clock.
    if (!_refereed && room.IsMasterClient() && _myIndex >= 0 && _myIndex < static_cast<int>(records.size())) {
        Table content{{"turn", records[static_cast<std::size_t>(_myIndex)].userId}};
        room.RaiseEvent(ToInt(GameplayValues::SetTurn), content);
        OnEventCallback(ToInt(GameplayValues::SetTurn), content, 0);
    }
    if (Temp().selectedGameMode == SelectedGameMode::Offline) {
        _startTimer = true;
    } else if (!_refereed && room.IsMasterClient()) {
        _startTime = room.Time();
        _heldAtClockStart = pause.HeldSeconds();
        _startTimer = true;
        room.SetRoomProperties({{"StartTime", _startTime}});
    } else if (auto start = engine::room::GetFloat(room.RoomProperties(), "StartTime")) {
        _startTime = *start;
        _startTimer = true;
    } else if (auto text = engine::room::GetText(room.RoomProperties(), "StartTime")) {
        // A start time written as text is parsed as a number.
        double value = 0;
        auto [ptr, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
        if (ec == std::errc() && ptr != text->data()) {
            _startTime = value;
            _startTimer = true;
        }
    }
    if (waitingForPlayersPanel) waitingForPlayersPanel->SetActive(false);
}

void OfflineGameplay::OnRoomPropertiesChanged(const Table& changes) {
    if (auto start = engine::room::GetFloat(changes, "StartTime")) {
        _startTime = *start;
        _startTimer = true;
    }
}

void OfflineGameplay::Update() {
    if (!_received.empty()) ApplyReceived();
    // The clock shows how long the match ran, also behind the end screens.
    if (!_startTimer || gameover) return;
    _timerIncrementValue = ClockElapsed();
    _timerDecrementValue = timer - _timerIncrementValue;
}

double OfflineGameplay::ClockElapsed() const {
    return RoomClient::Instance().Time() - _startTime - (pause.HeldSeconds() - _heldAtClockStart);
}

bool OfflineGameplay::MatchClockRanOut() const {
    // Terminate is played against the clock: when it has run out, the next
    // turn change ends the match. Online the relay reads its clock there and
    // ends the match for everyone (MatchEnded).
    if (Temp().selectedGameMode != SelectedGameMode::Terminate || !_startTimer || _refereed) return false;
    return ClockElapsed() >= timer;
}

void OfflineGameplay::EnablePlayerBasedOnIndex(const std::string& userID) {
    PutAwayEveryDice(orderedOfflinePlayerControllers);
    GiveTurnTo(userID);
}

void OfflineGameplay::PutAwayEveryDice(const std::vector<OfflinePlayerController*>& seats) {
    for (auto* seat : seats) {
        seat->DisableDice();
        seat->GetPlayerUiInfo()->RestartTimer();
    }
}

void OfflineGameplay::GiveTurnTo(const std::string& userID) {
    _currentPlayerTurnIndex = -1;
    _currentPlayerTurn = nullptr;
    for (std::size_t i = 0; i < orderedOfflinePlayerControllers.size(); ++i)
        if (orderedOfflinePlayerControllers[i]->GetUserId() == userID) {
            _currentPlayerTurnIndex = static_cast<int>(i);
            _currentPlayerTurn = orderedOfflinePlayerControllers[i];
            break;
        }
    if (!_currentPlayerTurn) return;
    _currentPlayerTurn->EnableDice();
    CustomLogger::ShowLog([&] { return "Now    " + _currentPlayerTurn->myPlayer + "   Turn"; });
    onTurnGiven(_currentPlayerTurn);
}

}  // namespace crossrace
