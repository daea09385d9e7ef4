#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/room/RoomTypes.h"
#include "platform/room/wire/Messages.h"
#include "rules/Match.h"

// One room of the load generator's refereed load: four players whose match
// the relay referees. The room follows the match on its own rules core from
// what its first member hears, so that whichever member's turn it is asks
// for the roll or the pawn the relay awaits; a Terminate match, whose clock
// outlasts the bench, so no room ever has to start over.
struct RefereedRoom {
    static constexpr int kSeats = 4;
    static constexpr std::size_t kRing = 64;  // requests a member may lag behind

    crossrace::rules::Match match{crossrace::rules::Mode::Terminate, kSeats};
    std::array<std::string, kSeats> userIds;
    std::array<int, kSeats> memberOfSeat{-1, -1, -1, -1};  // room member 0-3
    int joined = 0;
    bool started = false;
    bool pending = false;  // a request is out and its answer not yet heard by member 0
    std::uint32_t asked = 0;
    std::array<double, kRing> sentAt{};

    static engine::room::Table RoomProperties() {
        return {{"SelectedMode", std::string("Terminate")}, {"NumberOfPlayers", std::string("4")}};
    }

    void Seated(const engine::room::wire::MatchSeats& m, int member) {
        if (m.yourSeat >= 0 && m.yourSeat < kSeats) memberOfSeat[static_cast<std::size_t>(m.yourSeat)] = member;
        for (std::size_t s = 0; s < m.seats.size() && s < userIds.size(); ++s) userIds[s] = m.seats[s].userId;
    }

    // Member 0's view of what the relay decided.
    void Follow(const engine::room::wire::Event& e) {
        using engine::room::GetInt;
        if (!e.content) return;
        const auto& c = *e.content;
        if (e.code == 22) {
            for (int s = 0; s < kSeats; ++s)
                if (engine::room::GetText(c, "turn") == userIds[static_cast<std::size_t>(s)]) match.GiveFirstTurn(s);
            started = true;
        } else if (e.code == 24) {
            match.ApplyRoll(GetInt(c, "DiceValue").value_or(0));
        } else if (e.code == 23) {
            match.ApplyChoice(GetInt(c, "ClickedPawn").value_or(-1));
        } else if (e.code == 25) {
            match.ApplyMissedTurn();
        }
        if (e.code != 22) pending = false;
    }

    // The request the turn holder sends next, and which member sends it; -1 when none is due.
    int NextRequest(engine::room::wire::RaiseEvent& out, double now) {
        int seat = match.Turn();
        if (!started || pending || seat < 0) return -1;
        if (match.GetPhase() == crossrace::rules::Phase::AwaitRoll) {
            out = {24, engine::room::Table{{"PlayerIndex", seat}}};
        } else {
            int held = match.Held();
            out = {23, engine::room::Table{
                           {"PlayerIndex", seat}, {"ClickedPawn", match.LegalPawns(held)[0]}, {"MoveValue", held}}};
        }
        pending = true;
        sentAt[asked++ % kRing] = now;
        return memberOfSeat[static_cast<std::size_t>(seat)];
    }
};
