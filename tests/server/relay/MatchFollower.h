#pragma once

#include <vector>

#include "RelayHarness.h"
#include "rules/Match.h"

namespace relay_test {

// A device's view of one refereed match, built from what it hears: the
// MatchLog when it is put back, then the live events. Plays its own seat
// honestly (its roll, then its first legal pawn) while `playing`.
class MatchFollower {
  public:
    explicit MatchFollower(const wire::MatchSeats& seats);

    // Takes the match's messages out of the client's inbox, in order, and
    // asks for its move when its turn has come.
    void Follow(TestClient& c);
    // Events 22-25 as heard, the log's first; departures left out (live ones
    // come as PlayerLeft).
    const std::vector<wire::LoggedEvent>& Heard() const { return heard_; }
    int Logs() const { return logs_; }
    int Seat() const { return seats_.yourSeat; }
    const crossrace::rules::Match& State() const { return match_; }

    bool playing = true;

  private:
    void Apply(const wire::LoggedEvent& e);

    wire::MatchSeats seats_;
    crossrace::rules::Match match_;
    std::vector<wire::LoggedEvent> heard_;
    int logs_ = 0;
    bool asked_ = false;
};

}  // namespace relay_test
