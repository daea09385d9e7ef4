#include "app/InvitationOptions.h"

#include "app/Arguments.h"
#include "app/Options.h"
#include "lobby/FriendList.h"

namespace crossrace::app {

int ParseInvitationArgument(const std::vector<std::string>& args, std::size_t& i, InvitationOptions& invitation,
                            std::string& error) {
    const std::string& a = args[i];
    if (a == "--accept-invitation") {
        invitation.acceptInvitation = true;
        return 1;
    }
    if (a == "--friend") {
        const std::string* value = NextArgument(args, i, "PLAYER_ID=NAME", error);
        if (!value) return -1;
        const auto equals = value->find('=');
        const std::string id = value->substr(0, equals);
        if (equals == std::string::npos || !FriendList::IsPlayerId(id) || equals + 1 == value->size()) {
            error = "--friend needs PLAYER_ID=NAME, not '" + *value + "'";
            return -1;
        }
        invitation.friends.emplace_back(id, value->substr(equals + 1));
        return 1;
    }
    if (a != "--invite") return 0;
    const std::string* value = NextArgument(args, i, "a player id", error);
    if (!value) return -1;
    const std::string& id = *value;
    if (!FriendList::IsPlayerId(id)) {
        error = "--invite needs a player id (8 to 32 lowercase letters and digits), not '" + id + "'";
        return -1;
    }
    invitation.invite = id;
    return 1;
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
