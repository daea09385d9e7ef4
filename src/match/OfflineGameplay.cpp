#include "match/OfflineGameplay.h"

#include <algorithm>
#include <charconv>

#include "board/PawnController.h"
#include "hud/ErrorPanelController.h"
#include "hud/PanelNotice.h"
#include "hud/PlayerInfoUIController.h"
#include "hud/RematchController.h"
#include "hud/WonUIController.h"
#include "match/BoardDigest.h"
#include "match/MatchCatchUp.h"
#include "match/MatchRecorder.h"
#include "match/MatchReplay.h"
#include "match/RelayRanking.h"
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
#include "webapi/CurrentRoomInfoController.h"

namespace crossrace {

using engine::room::RoomClient;
using engine::room::Table;

namespace {
TempGameManager& Temp() { return *TempGameManager::instance; }

std::string SeatDescription(std::size_t keys) { return std::to_string(keys) + " keys"; }

// Actions another device sent that this board has not applied yet. A sender
// stays at most a move or so ahead, so a long queue is a flood.
constexpr std::size_t kMaxHeldBack = 256;
}  // namespace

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

// ---- The turn cycle -------------------------------------------------------------

int OfflineGameplay::SharedIndexOf(const OfflinePlayerController* seat) const {
    auto it = std::find(orderedOfflinePlayerControllers.begin(), orderedOfflinePlayerControllers.end(), seat);
    return it == orderedOfflinePlayerControllers.end() ? -1 : static_cast<int>(it - orderedOfflinePlayerControllers.begin());
}

void OfflineGameplay::OnDiceRotate(int value, OfflinePlayerController* offlinePlayerController) {
    auto& room = RoomClient::Instance();
    int index = SharedIndexOf(offlinePlayerController);
    if (_refereed) {
        // The relay draws the value; it comes back to every device alike.
        CustomLogger::ShowLog([&] { return "Asking the relay for a roll of seat " + std::to_string(index); });
        offlinePlayerController->DisableDiceInteraction();
        room.RaiseEvent(ToInt(GameplayValues::DiceRotate), Table{{"PlayerIndex", index}});
        return;
    }
    CustomLogger::ShowLog([&] { return "Sending Dice Value  " + std::to_string(value); });
    // A content is made only for whom it goes to; applied here, the values go
    // straight to the same checks a received roll passes.
    if (room.SendsEvents())
        room.RaiseEvent(ToInt(GameplayValues::DiceRotate), Table{{"DiceValue", value}, {"PlayerIndex", index}});
    ApplyDiceRotate(index, value, 2);
}

void OfflineGameplay::OnPawnClicked(int pawnIndex, int moveValue, OfflinePlayerController* offlinePlayerController) {
    auto& room = RoomClient::Instance();
    int index = SharedIndexOf(offlinePlayerController);
    if (_refereed) {
        // Moved when the relay has checked it and sent it back; until then
        // nothing of this seat can be chosen a second time.
        CustomLogger::ShowLog([&] { return "Asking the relay to move pawn " + std::to_string(pawnIndex); });
        for (auto* pawn : offlinePlayerController->pawns) pawn->SetHighLight(false);
        room.RaiseEvent(ToInt(GameplayValues::PawnClick),
                        Table{{"PlayerIndex", index}, {"ClickedPawn", pawnIndex}, {"MoveValue", moveValue}});
        return;
    }
    if (room.SendsEvents())
        room.RaiseEvent(ToInt(GameplayValues::PawnClick),
                        Table{{"PlayerIndex", index}, {"ClickedPawn", pawnIndex}, {"MoveValue", moveValue}});
    ApplyPawnClick(index, pawnIndex, moveValue, 3);
}

OfflinePlayerController* OfflineGameplay::SeatAt(std::optional<std::int32_t> i) const {
    if (!i || *i < 0 || *i >= static_cast<int>(orderedOfflinePlayerControllers.size())) return nullptr;
    return orderedOfflinePlayerControllers[static_cast<std::size_t>(*i)];
}

void OfflineGameplay::OnEventCallback(int code, const std::optional<Table>& content, int) {
    if (!content) return;
    using engine::room::GetInt;
    using engine::room::GetText;
    switch (code) {
        case ToInt(GameplayValues::SetTurn): {
            if (auto turn = GetText(*content, "turn")) {
                MatchRecorder::AppliedTurn(*this, *turn);
                EnablePlayerBasedOnIndex(*turn);
            }
            break;
        }
        case ToInt(GameplayValues::PawnClick):
            ApplyPawnClick(GetInt(*content, "PlayerIndex"), GetInt(*content, "ClickedPawn"),
                           GetInt(*content, "MoveValue"), content->size());
            break;
        case ToInt(GameplayValues::DiceRotate):
            ApplyDiceRotate(GetInt(*content, "PlayerIndex"), GetInt(*content, "DiceValue"), content->size());
            break;
        case ToInt(GameplayValues::TurnSwitch): {
            auto index = GetInt(*content, "PlayerTurn");
            if (!index) return;
            auto* seat = SeatAt(index);
            if (seat && seat == _currentPlayerTurn && !seat->_turnEnding) {
                MatchRecorder::AppliedTimeout(*this, *index);
                seat->ResetAllAndCompleteTheMove();
            } else {
                CustomLogger::ShowErrorLog("Some Wrong Index is Coming while Switching the Turn and the Index is " +
                                           std::to_string(*index));
            }
            break;
        }
        default: break;
    }
}

void OfflineGameplay::ApplyPawnClick(std::optional<std::int32_t> seatIndex, std::optional<std::int32_t> pawn,
                                     std::optional<std::int32_t> value, std::size_t keys) {
    auto* seat = SeatAt(seatIndex);
    if (!seat || !pawn || !value || *pawn < 0 || *pawn >= static_cast<int>(seat->pawns.size()) || *value < 1 ||
        *value > 6) {
        CustomLogger::ShowErrorLog("A pawn choice that names no pawn or move was dropped: " + SeatDescription(keys));
        return;
    }
    MatchRecorder::AppliedPawn(*this, *seatIndex, *pawn, *value);
    seat->pawns[static_cast<std::size_t>(*pawn)]->OnPawnClicked(*value);
}

void OfflineGameplay::ApplyDiceRotate(std::optional<std::int32_t> seatIndex, std::optional<std::int32_t> value,
                                      std::size_t keys) {
    auto* seat = SeatAt(seatIndex);
    if (!seat || !value || *value < 1 || *value > 6 || !_currentPlayerTurn) {
        CustomLogger::ShowErrorLog("A dice value that names no seat or face was dropped: " + SeatDescription(keys));
        return;
    }
    // Only the seat holding the turn rolls; a value for another seat
    // would be played by the wrong one.
    if (seat != _currentPlayerTurn) {
        CustomLogger::ShowErrorLog("A dice value for seat " + std::to_string(SharedIndexOf(seat)) +
                                   " was refused: seat " + std::to_string(_currentPlayerTurnIndex) +
                                   " holds the turn");
        return;
    }
    MatchRecorder::AppliedDice(*this, *value);
    if (_refereed) {
        // A computer seat's roll is the relay's core steering it in this position.
        std::optional<rules::Match> position;
        if (seat->isBot) {
            position = BoardNow();
            position->SetStrength(*seatIndex, rules::Strength::Normal);
        }
        _dice.Saw(*seatIndex, *value, std::move(position));
        onRollApplied(*value, seat);
    }
    seat->StartCoroutine(seat->I_OnDiceClicked(*value));
}

// ---- Actions from other devices ---------------------------------------------------

void OfflineGameplay::OnEventReceived(const engine::room::EventData& event) {
    if (_received.size() >= kMaxHeldBack) {
        CustomLogger::ShowErrorLog("An event from actor " + std::to_string(event.sender) +
                                   " was dropped: too many are waiting to be applied");
        return;
    }
    _received.push_back({false, false, event, {}, std::nullopt});
    ApplyReceived();
}

void OfflineGameplay::OnPlayerLeftReceived(const std::string& userId) {
    // A departure keeps its place among the events: whatever the player did
    // before leaving is applied first, on every device alike.
    _received.push_back({true, false, {}, userId, std::nullopt});
    ApplyReceived();
}

void OfflineGameplay::OnMatchEndReceived(const engine::room::MatchEnd& end) {
    if (!_refereed) return;
    // After whatever came before it, as every other match event.
    _received.push_back({false, false, {}, {}, end});
    ApplyReceived();
}

bool OfflineGameplay::BoardIsBusy() const {
    auto* turn = _currentPlayerTurn;
    return turn && (turn->_turnEnding || turn->IsBusy());
}

// The relay moves on when its own model of the match has, so its next action
// may reach a device that is still finishing the previous: a roll settling, a
// pawn walking, a turn being handed on. Each action waits until this board
// stands where the relay's stood, which is a point every device reaches the
// same way.
bool OfflineGameplay::ReadyFor(const Received& r) const {
    // What comes before the seats are set (a first turn given at once by a
    // master that loaded the board sooner) waits for them.
    if (!_seated) return false;
    // Caught up at once, each leaves nothing under way behind it.
    if (gameover || r.caughtUp) return true;
    if (r.end) return !BoardIsBusy();
    if (r.departure) {
        for (auto* seat : OfflinePlayerControllers)
            if (seat->GetUserId() == r.userId && seat->IsBusy()) return false;
        return !BoardIsBusy();
    }
    switch (r.event.code) {
        case ToInt(GameplayValues::PawnClick): {
            // The choice goes with a roll of that seat, which must be applied first.
            auto index = r.event.content ? engine::room::GetInt(*r.event.content, "PlayerIndex") : std::nullopt;
            if (index && *index >= 0 && *index < static_cast<int>(orderedOfflinePlayerControllers.size()))
                return !orderedOfflinePlayerControllers[static_cast<std::size_t>(*index)]->IsBusy();
            return true;
        }
        case ToInt(GameplayValues::DiceRotate):
        case ToInt(GameplayValues::TurnSwitch): return !BoardIsBusy();
        default: return true;
    }
}

void OfflineGameplay::ApplyReceived() {
    while (!_received.empty() && ReadyFor(_received.front())) {
        Received r = std::move(_received.front());
        _received.pop_front();
        if (r.caughtUp)
            MatchCatchUp::Run([&] { ApplyOne(r); });
        else
            ApplyOne(r);
    }
}

void OfflineGameplay::OnSeatMoveCompleted(OfflinePlayerController*) {
    ++_movesCompleted;
    // Worked out only for those who take it: a listener or the log.
    if (!onBoardDigest && engine::Log::Quiet()) return;
    std::string digest = BoardDigest::Hash(*this);
    CustomLogger::ShowLog("Board digest " + std::to_string(_movesCompleted) + " " + digest);
    onBoardDigest(_movesCompleted, digest);
}

void OfflineGameplay::OnTurnCompleted() {
    if (!_startTimer) return;
    PutAwayEveryDice(OfflinePlayerControllers);
    if (rules::Rules::GoesOn(SeatsStillPlaying(), MatchClockRanOut())) {
        // The same seats as the shared order: their dice are put away already.
        PassTurn(false);
    } else if (!gameover) {
        ShowWonUI();
    }
}

void OfflineGameplay::SwitchTurn() { PassTurn(true); }

void OfflineGameplay::PassTurn(bool putAwayDice) {
    auto n = static_cast<int>(orderedOfflinePlayerControllers.size());
    if (n == 0) return;
    // At most one round: the caller makes sure somebody can still play.
    for (int tries = 0; tries < n; ++tries) {
        _currentPlayerTurnIndex = (_currentPlayerTurnIndex + 1) % n;
        auto* seat = orderedOfflinePlayerControllers[static_cast<std::size_t>(_currentPlayerTurnIndex)];
        if (seat->canPlayTheGame) {
            if (putAwayDice) PutAwayEveryDice(orderedOfflinePlayerControllers);
            GiveTurnTo(seat->GetUserId());
            return;
        }
    }
}

engine::Routine OfflineGameplay::skip() {
    if (skipbox) skipbox->SetActive(true);
    co_await engine::WaitForSeconds(1.5);
    if (skipbox) skipbox->SetActive(false);
}

engine::Routine OfflineGameplay::home() {
    if (homebox) homebox->SetActive(true);
    co_await engine::WaitForSeconds(1.5);
    if (homebox) homebox->SetActive(false);
}

void OfflineGameplay::skip_() {
    if (!MatchCatchUp::Active()) StartCoroutine(skip());
}

void OfflineGameplay::home_() {
    if (!MatchCatchUp::Active()) StartCoroutine(home());
}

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
