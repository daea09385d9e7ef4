#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/room/RoomTypes.h"
#include "platform/room/wire/FairDice.h"
#include "platform/room/wire/Messages.h"
#include "rules/Match.h"

namespace crossrace::relay {

namespace wire = engine::room::wire;
using engine::room::Table;

struct RefereeSeat {
    std::string userId;
    std::string nickName;
    bool bot = false;
};

struct Refusal {
    wire::Reason reason = wire::Reason::None;
    std::string message;
};

// The authority over one room's match from the moment its seats are fixed:
// it draws every die from the room's seed, checks each roll request and pawn
// choice against the rules core, runs the turn timer, plays the computer
// seats and decides the ranking. Members only ask; what happened reaches all
// of them in one order through the outbox. Times are the relay's shared
// clock (game seconds); the referee never reads a clock of its own.
class Referee {
public:
    // `seats` in the shared order; `firstSeat` gets the first turn.
    Referee(rules::Mode mode, std::vector<RefereeSeat> seats, int firstSeat, const wire::Seed& seed, double now);

    const std::vector<RefereeSeat>& Seats() const { return seats_; }
    int SeatOf(const std::string& userId) const;  // -1: not seated
    const std::string& Commitment() const { return commitment_; }
    bool Over() const { return over_; }
    const rules::Match& State() const { return match_; }

    // A member's match event (22-25); `seat` -1 for a member without one.
    // Nothing when accepted: its effect is in the outbox.
    std::optional<Refusal> OnEvent(int seat, std::uint8_t code, const std::optional<Table>& content, double now);
    // The member of this seat left the room.
    void OnDeparture(int seat, double now);
    // The timed work that is due: the start, the clock, a computer's move,
    // a turn that ran out.
    void Update(double now);
    // A paid room starts only once every person's stake is in: the start
    // waits from HoldStart to ReleaseStart (at the planned time or now).
    void HoldStart() { held_ = true; }
    void ReleaseStart(double now);
    bool Held() const { return held_ && !started_; }
    bool Started() const { return started_; }
    // Ends the match before it began, with no ranking (a stake never came).
    void Abandon();
    // When Update has work next; infinity when none.
    double NextDeadline() const;
    // After the relay started again: a person holding the turn gets its whole
    // time from `now`, as nobody could act while the relay was away.
    void Rearm(double now);

    // What every member hears, in order: Events, PropertiesChanged (sender
    // 0 both) and at last MatchEnded.
    std::vector<wire::RelayMessage> TakeOutbox();

    // Seconds on the clients from a decision's start to its offer, as the
    // board animates them.
    static constexpr double kRollSeconds = 0.3;
    static constexpr double kStepSeconds = 0.22;
    static constexpr double kPassSeconds = 1;
    static constexpr double kComputerChoiceSeconds = 0.1;

private:
    void Start(double now);
    void ComputerActs(double now);
    void Roll(int value, double now);
    void Choose(int pawn, double now);
    void RunOut(double now);
    // After every change: the next decision's deadline, or the end.
    void Await(const rules::Next& next, double allowance, double now);
    void End();
    void Send(std::uint8_t code, Table content);

    rules::Match match_;
    std::vector<RefereeSeat> seats_;
    int firstSeat_ = 0;
    wire::Seed seed_;
    std::string commitment_;
    std::vector<wire::RelayMessage> outbox_;

    double startAt_ = 0;
    bool started_ = false;
    bool held_ = false;
    double clockEndsAt_ = 0;  // Terminate only
    bool clockChecked_ = true;
    double actAt_ = 0;  // the computer's next action, or a person's deadline
    bool waiting_ = false;
    bool over_ = false;
    std::uint64_t rolls_ = 0;
    std::uint64_t computerDecisions_ = 0;
};

// "Classic", "Terminate", ... as the room's "SelectedMode" holds it.
std::optional<rules::Mode> ModeFromText(const std::string& text);

}  // namespace crossrace::relay
