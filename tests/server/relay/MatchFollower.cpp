#include "MatchFollower.h"

#include "Referee.h"

namespace relay_test {

namespace rules = crossrace::rules;
using engine::room::GetInt;
using engine::room::GetText;
using engine::room::Table;

MatchFollower::MatchFollower(const wire::MatchSeats& seats)
    : seats_(seats),
      match_(crossrace::relay::ModeFromText(seats.mode).value_or(rules::Mode::Classic),
             static_cast<int>(seats.seats.size())) {}

void MatchFollower::Apply(const wire::LoggedEvent& e) {
    if (!e.content) return;
    const Table& t = *e.content;
    asked_ = false;
    if (e.code == 41) {
        match_.Depart(*GetInt(t, "PlayerIndex"));
        return;
    }
    heard_.push_back(e);
    if (e.code == 22)
        for (std::size_t s = 0; s < seats_.seats.size(); ++s)
            if (seats_.seats[s].userId == GetText(t, "turn")) match_.GiveFirstTurn(static_cast<int>(s));
    if (e.code == 24) match_.ApplyRoll(*GetInt(t, "DiceValue"));
    if (e.code == 23) match_.ApplyChoice(*GetInt(t, "ClickedPawn"));
    if (e.code == 25) match_.ApplyMissedTurn();
}

void MatchFollower::Follow(TestClient& c) {
    for (auto it = c.inbox.begin(); it != c.inbox.end();) {
        if (auto* log = std::get_if<wire::MatchLog>(&*it)) {
            ++logs_;
            for (auto& e : log->events) Apply(e);
        } else if (auto* e = std::get_if<wire::Event>(&*it); e && e->sender == 0 && e->code >= 22 && e->code <= 25) {
            Apply({e->code, e->content});
        } else {
            ++it;
            continue;
        }
        it = c.inbox.erase(it);
    }
    int me = seats_.yourSeat;
    if (!playing || asked_ || me < 0 || match_.Turn() != me) return;
    asked_ = true;
    if (match_.GetPhase() == rules::Phase::AwaitRoll)
        c.Send(wire::RaiseEvent{24, Table{{"PlayerIndex", me}}});
    else if (match_.GetPhase() == rules::Phase::AwaitChoice)
        c.Send(wire::RaiseEvent{23, Table{{"PlayerIndex", me},
                                          {"ClickedPawn", match_.LegalPawns(match_.Held())[0]},
                                          {"MoveValue", match_.Held()}}});
}

}  // namespace relay_test
