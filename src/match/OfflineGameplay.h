#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "match/DiceAudit.h"
#include "match/MatchPause.h"
#include "platform/core/Callback.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Routine.h"
#include "platform/room/RoomTypes.h"
#include "platform/ui/AudioClip.h"
#include "rules/Board.h"
#include "rules/Match.h"
#include "turn/BoardModel.h"

namespace engine {
class Object;
}

namespace crossrace {

class CurrentRoomInfoController;
class ErrorPanelController;
class PanelNotice;
class OfflinePlayerController;
class WonUIController;

// The match controller of the board scene: seats the players, keeps the seat
// order every device shares, gives the turns, applies local and received
// actions through one path, and ends the match.
class OfflineGameplay : public engine::Component {
public:
    bool inTestMode = false;
    int sixCount = 0;
    ErrorPanelController* errorPanelController = nullptr;
    engine::Object* waitingForPlayersPanel = nullptr;
    std::vector<OfflinePlayerController*> _playersWonList;
    WonUIController* wonUI = nullptr;
    // The scene's prize table; looked for in the scene when not set.
    CurrentRoomInfoController* prizeTable = nullptr;
    std::vector<OfflinePlayerController*> OfflinePlayerControllers;
    static inline OfflineGameplay* instance = nullptr;
    // At the ranking of an online match: the players still in it (user id and
    // name), this one among them. The chat makes them friends.
    static inline engine::Callback<const std::vector<std::pair<std::string, std::string>>&> OnlineMatchFinished;
    engine::Vec3 highlightScaleValue{1.2f, 1.2f, 1.2f};
    engine::Vec3 highlightInsideBoardScale{0.7f, 0.7f, 0.7f};
    engine::Vec3 whenInsideTheBoard{0.5f, 0.5f, 0.5f};
    float cellPawnOffset = 20;
    engine::Object* homebox = nullptr;
    // A message over the board for a moment; may be absent.
    PanelNotice* toast = nullptr;
    engine::Object* skipbox = nullptr;
    engine::Callback<int, int, OfflinePlayerController*> onPawnClickedCallback;
    engine::Callback<int, OfflinePlayerController*> onDiceRotateCallback;
    OfflinePlayerController* _currentPlayerTurn = nullptr;
    int _currentPlayerTurnIndex = -1;
    int _myIndex = -1;
    bool _startTimer = false;
    double _timerIncrementValue = 0;
    double _timerDecrementValue = 0;
    double _startTime = 0;
    // Terminate's lengths are the rules core's; the scene may set others.
    double twoPlayerMatchTimer = rules::Match::TerminateSeconds(2);
    double fourPlayerMatchTimer = rules::Match::TerminateSeconds(4);
    double timer = rules::Match::TerminateSeconds(3);
    engine::Object* loader = nullptr;
    engine::AudioClipRef pawnClickedClip;
    engine::AudioClipRef pawnKickedOutClip;
    engine::AudioClipRef dicePressedClip;
    engine::AudioClipRef inBetweenMovementClip;
    engine::AudioClipRef reachedHomeClip;
    engine::AudioClipRef myTurnClip;
    engine::AudioClipRef opponentTurnClip;
    // The tick of a turn's last seconds, and the winner's fanfare.
    engine::AudioClipRef timerTickClip;
    engine::AudioClipRef celebrationClip;
    std::vector<OfflinePlayerController*> orderedOfflinePlayerControllers;
    bool gameover = false;
    std::string winamount;
    bool _closingManually = false;

    // Panels over the board hold the match through it (a match on this device only).
    MatchPause pause;
    // The button that opens the pause panel: shown where the match can be held.
    engine::Object* pauseButton = nullptr;

    // Who got the turn, for whoever watches the match (the headless runner).
    engine::Callback<OfflinePlayerController*> onTurnGiven;
    // A roll of an online match as the relay drew it, when it is applied.
    engine::Callback<int, OfflinePlayerController*> onRollApplied;
    // After every completed move: how many moves have completed, and the
    // board's digest, which every device of the match must agree on.
    engine::Callback<int, const std::string&> onBoardDigest;

    bool StartOutOfTheBoard() const { return _startOutOfTheBoard; }
    // Online the relay referees the match: it gives the turns, draws the dice,
    // checks every action, plays the computer seats and decides the ranking.
    // This device asks for its player's rolls and choices and applies the
    // relay's events, its own among them, in the relay's order.
    bool Refereed() const { return _refereed; }
    // Following another's online match without a seat: no seat here is
    // played, nothing is sent, and its end is nobody's result on this device.
    bool Watching() const { return _watching; }
    // The match has ended on this board and the relay's ranking has not come yet.
    bool AwaitingRanking() const { return _awaitingRanking; }
    // Why the dice seen did not follow from the relay's revealed seed; empty when they did.
    const std::string& DiceCheck() const { return _diceCheck; }
    // The relay's commitment to this match's dice; empty offline.
    const std::string& Commitment() const { return _dice.Commitment(); }
    static constexpr const char* kDiceMismatch = "The dice of this match do not match the relay's seed";
    void SetStartOutOfTheBoard(bool value) { _startOutOfTheBoard = value; }

    // Start and seating.
    void StartGame();
    void EnablePlayerBasedOnIndex(const std::string& userID);

    // The turn cycle.
    void OnDiceRotate(int value, OfflinePlayerController* offlinePlayerController);
    void OnPawnClicked(int pawnIndex, int moveValue, OfflinePlayerController* offlinePlayerController);
    void OnEventCallback(int code, const std::optional<engine::room::Table>& content, int sender);
    void OnTurnCompleted();
    void SwitchTurn();
    OfflinePlayerController* GetCurrentPlayer() const { return _currentPlayerTurn; }
    engine::Routine skip();
    engine::Routine home();
    void skip_();
    void home_();

    // Match end, departures and leaving.
    bool OnPlayerWon(OfflinePlayerController* obj);
    bool CheckPlayerWonForTerminateMode() const;
    void ShowWonUI();
    void OnPlayerLeftRoom(const std::string& userId);
    void OnLeftRoom();
    void menu();
    void OnClick_HomeBtn();
    // The same match again, with the same seats: matches played on this device only.
    bool CanPlayAgain() const;
    void OnClick_PlayAgain();
    // The local player is out of a running match (missed turns, or left it):
    // a loss, recorded once per match; the ranking then records nothing more.
    void RecordLocalLoss();

    // A seat's move has completed (walked, none possible, or the turn ran out).
    void OnSeatMoveCompleted(OfflinePlayerController* seat);
    // The match's events as the room delivers them (online the relay's, this
    // device's own among them): each is applied in the order it arrived, once
    // this board has caught up with what came before it (see ReadyFor).
    void OnEventReceived(const engine::room::EventData& event);
    void OnPlayerLeftReceived(const std::string& userId);
    void OnMatchEndReceived(const engine::room::MatchEnd& end);
    // Put back into the match: what happened so far, applied at once.
    void OnMatchLogReceived(const std::vector<engine::room::EventData>& events);
    // A departure in a match's log.
    static constexpr int kLoggedDeparture = 41;
    // The preference naming the room of an online match this device plays,
    // while it runs: a game started again goes back to it.
    static constexpr const char* kRunningMatch = "match.running";
    static void MatchNoLongerRunning();
    std::size_t HeldBack() const { return _received.size(); }

    // Who runs from which arm, by screen position (0 is this player's).
    // Offline the others follow round the shared order; refereed, the arms
    // between seats are the relay's, whatever seat this device plays.
    static rules::Board Layout(bool refereed, int seats, int mySeat);

    // Position of a seat in the shared order, -1 when it is not there.
    int SharedIndexOf(const OfflinePlayerController* seat) const;
    // The board as the rules core sees it now (BoardModel::Of), kept up to
    // date between asks rather than built again for each.
    const rules::Match& BoardNow() const { return _boardModel.Follow(*this); }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OnRoomPropertiesChanged(const engine::room::Table& changes);
    void OnSeatsAgain(const engine::room::MatchSeating& seats);
    void RememberMatchPartners(const std::vector<OfflinePlayerController*>& finished) const;
    bool MatchClockRanOut() const;
    OfflinePlayerController* SeatAt(std::optional<std::int32_t> sharedIndex) const;
    // A roll and a pawn choice, made here or received: the values their
    // content named (absent when missing or of another kind), and how many
    // keys it held, for the log.
    void ApplyDiceRotate(std::optional<std::int32_t> seatIndex, std::optional<std::int32_t> value, std::size_t keys);
    void ApplyPawnClick(std::optional<std::int32_t> seatIndex, std::optional<std::int32_t> pawn,
                        std::optional<std::int32_t> value, std::size_t keys);
    // Seconds on the match clock, without the time the match was held.
    double ClockElapsed() const;
    void HoldPawns(bool hold);
    // Every seat's dice and countdown put away, then the turn to this user's seat.
    void PutAwayEveryDice(const std::vector<OfflinePlayerController*>& seats);
    void GiveTurnTo(const std::string& userID);
    // The turn to the next seat that still plays; its dice put away first
    // unless the caller just did.
    void PassTurn(bool putAwayDice);
    int SeatsStillPlaying() const;
    // Every seat by score, ties in the shared order, those who left last.
    std::vector<OfflinePlayerController*> OwnRanking() const;
    void PresentRanking(std::vector<OfflinePlayerController*> ranking);
    void ApplyMatchEnd(const engine::room::MatchEnd& end);

    struct Received {
        bool departure = false;
        bool caughtUp = false;  // from the log of a match this device was put back into
        engine::room::EventData event;
        std::string userId;  // of the player who left
        std::optional<engine::room::MatchEnd> end;  // the relay's end of the match
    };
    bool BoardIsBusy() const;
    bool ReadyFor(const Received& received) const;
    void ApplyReceived();
    void ApplyOne(const Received& r);

    bool _startOutOfTheBoard = false;
    bool _resultRecorded = false;
    double _heldAtClockStart = 0;
    bool _refereed = false;
    bool _watching = false;
    bool _awaitingRanking = false;
    bool _rankingShown = false;
    DiceAudit _dice;
    std::string _diceCheck;
    engine::Subscriptions _roomSubscriptions;  // end with this component
    std::deque<Received> _received;
    bool _seated = false;
    int _movesCompleted = 0;
    mutable BoardModel _boardModel;
};

}  // namespace crossrace
