#include "app/InvitationOptions.h"

#include "app/Options.h"
#include "platform/cli/CommandLine.h"
#include "lobby/FriendList.h"

namespace crossrace::app {

void AddInvitationOptions(engine::cli::CommandLine& line, InvitationOptions& invitation) {
    line.Flag("--accept-invitation", invitation.acceptInvitation);
    line.Value("--friend", "PLAYER_ID=NAME", [&](const std::string& v) -> std::string {
        const auto equals = v.find('=');
        const std::string id = v.substr(0, equals);
        if (equals == std::string::npos || !FriendList::IsPlayerId(id) || equals + 1 == v.size())
            return "--friend needs PLAYER_ID=NAME, not '" + v + "'";
        invitation.friends.emplace_back(id, v.substr(equals + 1));
        return "";
    });
    line.Value("--invite", "a player id", [&](const std::string& id) -> std::string {
        if (!FriendList::IsPlayerId(id))
            return "--invite needs a player id (8 to 32 lowercase letters and digits), not '" + id + "'";
        invitation.invite = id;
        return "";
    });
}

bool CheckInvitationOptions(const Options& o, std::string& error) {
    const auto& inv = o.invitation;
    if (!inv.invite && !inv.acceptInvitation) return true;
    if (!o.online.enabled) {
        error = "--invite and --accept-invitation need --online";
        return false;
    }
    if (inv.invite && !o.online.privateCreate) {
        error = "--invite invites to the private room this game makes: it needs --private-create";
        return false;
    }
    if (inv.acceptInvitation && (inv.invite || o.online.privateCreate || o.online.privateJoin)) {
        error =
            "--accept-invitation joins the room it is invited to; --invite, --private-create and --private-join "
            "do not go with it";
        return false;
    }
    if (inv.acceptInvitation && o.online.token) {
        error = "--accept-invitation signs in as a guest (--name), so that it knows its player id before any room";
        return false;
    }
    return true;
}

std::string InvitationUsage() {
    return "       crossrace --headless --online --mode M --private-create --invite PLAYER_ID [online options]\n"
           "       crossrace --headless --online --mode M --accept-invitation [--friend PLAYER_ID=NAME]... [--name "
           "NAME]\n"
           "                 [online options]\n";
}

}  // namespace crossrace::app
