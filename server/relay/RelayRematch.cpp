// The same match again: once a refereed match is over, its people may each
// ask for it; when all have, the relay seats them in a new room of the same
// mode, seats and stake, and the match starts as any other (a paid one waits
// for the stakes again).
#include <algorithm>

#include "Relay.h"

namespace crossrace::relay {

using wire::Reason;

namespace {

bool Present(const Room& r, const std::string& playerId) {
    return std::any_of(r.members.begin(), r.members.end(), [&](const Client* m) { return m->who.playerId == playerId; });
}

}  // namespace

void Relay::OfferRematch(Room& r) {
    r.rematch.decided = true;
    // A match called off or never begun is no match to play again.
    if (!r.referee->Started()) return EndRematch(r, Reason::WrongState, -1);
    const auto& seats = r.referee->Seats();
    for (std::size_t s = 0; s < seats.size(); ++s)
        if (!seats[s].bot && !Present(r, seats[s].userId))
            return EndRematch(r, Reason::RematchLeft, static_cast<int>(s));
    r.rematch.open = true;
}

void Relay::EndRematch(Room& r, Reason why, int seat) {
    r.rematch.open = false;
    r.rematch.ended = why;
    r.rematch.accepted.clear();
    SendToRoom(r, wire::RematchOff{why, seat}, nullptr);
}

void Relay::AnswerRematch(Client& c, const wire::Rematch& m, double now) {
    Room& r = *c.room;
    if (!r.referee || !r.rematch.decided) return Reject(c, wire::Code::Rematch, Reason::WrongState, "the match is not over");
    int seat = r.referee->SeatOf(c.who.playerId);
    if (seat < 0) return Reject(c, wire::Code::Rematch, Reason::NotYourSeat, "only the match's players choose a rematch");
    if (!r.rematch.open) {
        Reason why = r.rematch.ended == Reason::None ? Reason::WrongState : r.rematch.ended;
        return Reject(c, wire::Code::Rematch, why, wire::ReasonText(why));
    }
    if (!m.accept) return EndRematch(r, Reason::RematchDeclined, seat);
    auto& accepted = r.rematch.accepted;
    if (std::find(accepted.begin(), accepted.end(), seat) != accepted.end()) return;  // asked twice: nothing new
    accepted.push_back(seat);
    SendToRoom(r, wire::RematchOffer{accepted}, nullptr);
    const auto& seats = r.referee->Seats();
    auto people = std::count_if(seats.begin(), seats.end(), [](auto& s) { return !s.bot; });
    if (static_cast<std::ptrdiff_t>(accepted.size()) == people) StartRematch(r, now);
}

void Relay::RematchDeparture(Room& r, const std::string& playerId) {
    if (!r.rematch.open) return;
    int seat = r.referee->SeatOf(playerId);
    if (seat >= 0) EndRematch(r, Reason::RematchLeft, seat);
}

void Relay::StartRematch(Room& old, double now) {
    if (rooms_.size() >= wire::kMaxRooms) {
        log.Limited("rooms", now, "no rematch for room " + old.name + ": the relay holds its most rooms");
        return EndRematch(old, Reason::Busy, -1);
    }
    auto made = std::make_unique<Room>();
    Room& r = *made;
    r.serial = nextRoomSerial_++;
    r.name = std::string(1, '#').append(std::to_string(r.serial));
    // For these players only: never listed, never found by a search.
    r.isPrivate = true;
    r.maxPlayers = old.maxPlayers;
    r.visible = old.visible;
    r.publishUserId = old.publishUserId;
    r.lobbyKeys = old.lobbyKeys;
    r.properties = old.properties;
    r.properties.erase("StartTime");  // the new match's is the relay's to set
    r.computersAsked = old.computersAsked;
    rooms_.emplace(r.name, std::move(made));
    log.Limited("rematch", now, "room " + old.name + " plays again as " + r.name);

    // The players move at once, in the old join order, so the master stays
    // the master; a member without a seat stays behind.
    std::vector<Client*> movers;
    for (Client* m : old.members)
        if (old.referee->SeatOf(m->who.playerId) >= 0) movers.push_back(m);
    std::erase_if(old.members, [&](Client* m) { return std::find(movers.begin(), movers.end(), m) != movers.end(); });
    std::vector<std::int32_t> oldActors;
    for (Client* m : movers) {
        oldActors.push_back(m->actor);
        m->room = &r;
        m->actor = r.nextActor++;
        r.members.push_back(m);
    }
    for (Client* m : movers) Send(*m, wire::JoinedRoom{StateFor(r, *m)});
    if (!Vacate(old))
        for (std::int32_t actor : oldActors) SendToRoom(old, wire::PlayerLeft{actor}, nullptr);
    r.open = false;
    Touch(r);
    FixSeats(r, now);
}

}  // namespace crossrace::relay
