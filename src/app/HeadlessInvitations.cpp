#include "app/HeadlessInvitations.h"

#include "app/Options.h"
#include "lobby/ChatManager.h"
#include "lobby/FriendList.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/core/Time.h"
#include "platform/room/RoomClient.h"
#include "state/GameManager.h"
#include "webapi/CurrentRoomInfoController.h"

namespace crossrace::app {

namespace {
// A player who is not online misses a chat message, so the invitation is
// sent again this often (real seconds) until somebody joins.
constexpr double kInviteAgain = 3.0;
}  // namespace

void HeadlessInvitations::Update() {
    auto* chat = ChatManager::Instance;
    if (!chat || !chat->IsOnline()) return;
    auto& gm = GameManager::Instance();
    if (!announced_) {
        announced_ = true;
        std::fprintf(out, "chat online as %s\n", gm.MyPlayFabId.c_str());
        if (accept) std::fprintf(out, "waiting for an invitation\n");
    }
    if (accept && !accepted_ && chat->PendingInvitation()) {
        auto invitation = chat->AcceptInvitation();
        std::fprintf(out, "accepted the invitation of %s (%s) to room %s, prize %d\n", invitation->senderName.c_str(),
                     invitation->senderId.c_str(), invitation->roomCode.c_str(), invitation->payout);
        accepted_ = invitation->roomCode;
        return;
    }
    if (!invite) return;
    auto& room = engine::room::RoomClient::Instance();
    // The room must be the one named in PrivateRoomName, so no invitation goes out for another
    // room the client may be in.
    if (!room.InRoom() || !gm.PrivateRoomName || room.CurrentRoom().name != *gm.PrivateRoomName) return;
    if (room.PlayerList().size() > 1) return;  // somebody came
    if (engine::Time::time < nextInvite_) return;
    // Time::time is game time: at speed 4 the 3 real seconds become 12. The next moment is set
    // before sending, so a failed send waits just as long.
    nextInvite_ = engine::Time::time + kInviteAgain * speed;
    // invited_ silences the repeats in the output only; the sending itself comes first in the
    // condition and goes on.
    if (chat->SendInvitation(*invite, room.CurrentRoom().name, payout) && !invited_) {
        invited_ = true;
        std::fprintf(out, "invited %s to room %s\n", invite->c_str(), room.CurrentRoom().name.c_str());
    }
}

HeadlessInvitations* AddHeadlessInvitations(engine::Engine& engine, const Options& options) {
    const auto& asked = options.invitation;
    for (const auto& [id, name] : asked.friends) {
        FriendList::Add({id}, GameManager::Instance().MyPlayFabId);
        FriendList::SetName(id, name);
    }
    if (!asked.invite && !asked.acceptInvitation) return nullptr;
    engine::Object* o = engine.CreateObject("HeadlessInvitations");
    engine.DontDestroyOnLoad(o);
    auto* invitations = o->AddComponent<HeadlessInvitations>();
    invitations->invite = asked.invite;
    invitations->accept = asked.acceptInvitation;
    // The prize the match will show, as the private-room panel's Invite sends it.
    invitations->payout = CurrentRoomInfoController::WinnerPrize(static_cast<float>(options.online.stake.value_or(0)),
                                                                 options.seats.value_or(2));
    invitations->speed = options.online.speed;
    return invitations;
}

}  // namespace crossrace::app
