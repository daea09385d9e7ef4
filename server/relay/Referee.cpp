#include "Referee.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/room/wire/Limits.h"
#include "rules/Computer.h"

namespace crossrace::relay {

using engine::room::GetInt;
using wire::Reason;

namespace {

constexpr std::uint8_t kSetTurn = 22;
constexpr std::uint8_t kPawnClick = 23;
constexpr std::uint8_t kDiceRotate = 24;
constexpr std::uint8_t kTurnSwitch = 25;
// Update handles at most this many due actions at once; the rest wait for
// the next turn of the loop.
constexpr int kMaxActionsPerUpdate = 64;

// The rules core's draw source over one item of a seed stream.
class StreamDraws final : public rules::Draws {
public:
    StreamDraws(const wire::Seed& seed, std::string_view stream, std::uint64_t n) : stream_(seed, stream, n) {}
    int Range(int lo, int hi) override { return stream_.Range(lo, hi); }

private:
    wire::SeedStream stream_;
};

Refusal Refuse(Reason reason, std::string message) { return {reason, std::move(message)}; }

// A move's walk on the clients: entering from the base is one step too.
double WalkSeconds(const rules::MoveOutcome& m) { return Referee::kStepSeconds * std::max(1, m.walked); }

}  // namespace

std::optional<rules::Mode> ModeFromText(const std::string& text) {
    if (text == "Classic") return rules::Mode::Classic;
    if (text == "Terminate") return rules::Mode::Terminate;
    if (text == "Raid") return rules::Mode::Raid;
    if (text == "TeamBattle") return rules::Mode::TeamBattle;
    if (text == "Offline") return rules::Mode::Offline;
    return std::nullopt;
}

Referee::Referee(rules::Mode mode, std::vector<RefereeSeat> seats, int firstSeat, const wire::Seed& seed, double now)
    : match_(mode, static_cast<int>(seats.size())),
      seats_(std::move(seats)),
      firstSeat_(firstSeat),
      seed_(seed),
      commitment_(wire::Commitment(seed)),
      startAt_(now + wire::kMatchStartDelaySeconds) {
    for (std::size_t s = 0; s < seats_.size(); ++s)
        if (seats_[s].bot) match_.SetStrength(static_cast<int>(s), rules::Strength::Normal);
}

int Referee::SeatOf(const std::string& userId) const {
    for (std::size_t s = 0; s < seats_.size(); ++s)
        if (!seats_[s].bot && seats_[s].userId == userId) return static_cast<int>(s);
    return -1;
}

std::optional<Refusal> Referee::OnEvent(int seat, std::uint8_t code, const std::optional<Table>& content,
                                        double now) {
    if (code == kSetTurn || code == kTurnSwitch) return Refuse(Reason::RefereeOnly, "turns are the relay's to give");
    if (content && content->count("SentAt")) return Refuse(Reason::RefereeOnly, "times are the relay's clock");
    if (code == kDiceRotate && content && content->count("DiceValue"))
        return Refuse(Reason::RefereeOnly, "dice are the relay's to draw");
    if (code != kDiceRotate && code != kPawnClick) return std::nullopt;

    auto claimed = content ? GetInt(*content, "PlayerIndex") : std::nullopt;
    if (seat < 0 || !claimed || *claimed != seat) return Refuse(Reason::NotYourSeat, "that is not your seat");
    if (over_ || !started_ || match_.Turn() != seat) return Refuse(Reason::NotYourTurn, "it is not your turn");

    if (code == kDiceRotate) {
        if (match_.GetPhase() != rules::Phase::AwaitRoll)
            return Refuse(Reason::IllegalMove, "a pawn is to be chosen, not a roll");
        Roll(wire::FairRoll(seed_, rolls_++), now);
        return std::nullopt;
    }
    auto pawn = GetInt(*content, "ClickedPawn");
    auto value = GetInt(*content, "MoveValue");
    if (match_.GetPhase() != rules::Phase::AwaitChoice) return Refuse(Reason::IllegalMove, "no roll awaits a pawn");
    if (!pawn || !value || *value != match_.Held() || *pawn < 0 || *pawn >= rules::kPawns ||
        !match_.CanMove(seat, *pawn, *value))
        return Refuse(Reason::IllegalMove, "that pawn cannot move the value rolled");
    Choose(*pawn, now);
    return std::nullopt;
}

void Referee::OnDeparture(int seat, double now) {
    if (over_ || seat < 0 || seat >= static_cast<int>(seats_.size())) return;
    bool held = match_.Turn() == seat;
    auto out = match_.Depart(seat);
    if (!out.accepted) return;
    if (!started_) {
        // The match has not begun: only an end for lack of seats matters.
        if (out.next.over || match_.SeatsPlaying() <= 1) End();
        return;
    }
    if (out.next.over) End();
    else if (held) Await(out.next, kPassSeconds, now);
}

void Referee::Update(double now) {
    for (int i = 0; i < kMaxActionsPerUpdate && !over_ && NextDeadline() <= now; ++i) {
        if (!started_) {
            Start(startAt_);
        } else if (!clockChecked_ && clockEndsAt_ <= now) {
            clockChecked_ = true;
            match_.ClockRanOut();
        } else if (waiting_ && actAt_ <= now) {
            waiting_ = false;
            double at = actAt_;  // act at the moment it was due, so a late loop keeps the timings
            if (seats_[static_cast<std::size_t>(match_.Turn())].bot) ComputerActs(at);
            else RunOut(at);
        }
    }
}

double Referee::NextDeadline() const {
    double next = std::numeric_limits<double>::infinity();
    if (over_) return next;
    if (!started_) return held_ ? next : startAt_;
    if (!clockChecked_) next = std::min(next, clockEndsAt_);
    if (waiting_) next = std::min(next, actAt_);
    return next;
}

void Referee::Rearm(double now) {
    if (!started_ || over_ || !waiting_ || seats_[static_cast<std::size_t>(match_.Turn())].bot) return;
    actAt_ = std::max(actAt_, now + wire::kTurnSeconds);
}

std::vector<wire::RelayMessage> Referee::TakeOutbox() { return std::exchange(outbox_, {}); }

void Referee::Start(double now) {
    started_ = true;
    if (match_.GetMode() != rules::Mode::Offline)
        outbox_.push_back(wire::PropertiesChanged{Table{{"StartTime", now}}, 0});
    if (match_.GetMode() == rules::Mode::Terminate) {
        clockEndsAt_ = now + rules::Match::TerminateSeconds(match_.SeatCount());
        clockChecked_ = false;
    }
    // The master's seat begins; if it left meanwhile, the first seat still seated.
    int n = match_.SeatCount();
    int first = match_.GetSeat(firstSeat_).playing ? firstSeat_ : -1;
    for (int s = 0; s < n && first < 0; ++s)
        if (match_.GetSeat(s).playing) first = s;
    if (first < 0 || !match_.GiveFirstTurn(first)) {
        End();
        return;
    }
    Send(kSetTurn, Table{{"turn", seats_[static_cast<std::size_t>(first)].userId}});
    Await(rules::Next{false, false, true, first}, 0, now);
}

void Referee::ComputerActs(double now) {
    if (match_.GetPhase() == rules::Phase::AwaitRoll) {
        StreamDraws draws(seed_, "roll", rolls_++);
        Roll(rules::SteeredRoll(match_, draws), now);
        return;
    }
    StreamDraws draws(seed_, "bot", computerDecisions_++);
    int pawn = rules::NormalChoice(match_, draws);
    Choose(pawn, now);
}

void Referee::Roll(int value, double now) {
    int seat = match_.Turn();
    auto out = match_.ApplyRoll(value);
    Send(kDiceRotate, Table{{"DiceValue", value}, {"PlayerIndex", seat}});
    switch (out.result) {
        case rules::RollResult::Refused: End(); return;  // cannot happen: the phase was checked
        case rules::RollResult::Choose:
            Await(rules::Next{false, true, false, seat}, kRollSeconds, now);
            return;
        case rules::RollResult::Forced:
            Await(out.next, kRollSeconds + WalkSeconds(out.move) + (out.next.passed ? kPassSeconds : 0), now);
            return;
        case rules::RollResult::Void:
        case rules::RollResult::NoMove:
            Await(out.next, kRollSeconds + (out.next.passed ? kPassSeconds : 0), now);
            return;
    }
}

void Referee::Choose(int pawn, double now) {
    int seat = match_.Turn();
    int value = match_.Held();
    auto out = match_.ApplyChoice(pawn);
    if (!out.accepted) {
        End();  // cannot happen: CanMove was checked
        return;
    }
    Send(kPawnClick, Table{{"PlayerIndex", seat}, {"ClickedPawn", pawn}, {"MoveValue", value}});
    Await(out.next, WalkSeconds(out.move) + (out.next.passed ? kPassSeconds : 0), now);
}

void Referee::RunOut(double now) {
    int seat = match_.Turn();
    auto out = match_.ApplyMissedTurn();
    if (!out.accepted) return;
    Send(kTurnSwitch, Table{{"PlayerTurn", seat}});
    Await(out.next, kPassSeconds, now);
}

void Referee::Await(const rules::Next& next, double allowance, double now) {
    if (next.over || match_.GetPhase() == rules::Phase::Over) {
        End();
        return;
    }
    int seat = match_.Turn();
    waiting_ = seat >= 0;
    if (!waiting_) return;
    if (!seats_[static_cast<std::size_t>(seat)].bot) {
        actAt_ = now + allowance + wire::kTurnSeconds;
    } else if (match_.GetPhase() == rules::Phase::AwaitRoll) {
        wire::SeedStream pause(seed_, "bot", computerDecisions_++);
        actAt_ = now + allowance + pause.Range(500, 2001) / 1000.0;
    } else {
        actAt_ = now + allowance + kComputerChoiceSeconds;
    }
}

void Referee::ReleaseStart(double now) {
    if (!held_) return;
    held_ = false;
    startAt_ = std::max(startAt_, now);
}

void Referee::Abandon() {
    if (over_) return;
    over_ = true;
    waiting_ = false;
    wire::MatchEnded ended;
    for (int s = 0; s < match_.SeatCount(); ++s) ended.points.push_back(0);
    ended.seed = wire::ToHex(seed_);
    outbox_.push_back(std::move(ended));
}

void Referee::End() {
    if (over_) return;
    over_ = true;
    waiting_ = false;
    wire::MatchEnded ended;
    auto ranking = match_.GetRanking();
    for (int i = 0; i < ranking.count; ++i) ended.ranking.push_back(ranking[i]);
    for (int s = 0; s < match_.SeatCount(); ++s) ended.points.push_back(match_.GetSeat(s).points);
    ended.seed = wire::ToHex(seed_);
    outbox_.push_back(std::move(ended));
}

void Referee::Send(std::uint8_t code, Table content) {
    outbox_.push_back(wire::Event{code, std::move(content), 0});
}

}  // namespace crossrace::relay
