#pragma once

#include <optional>
#include <string>
#include <vector>

namespace crossrace::app {

struct Options;

// The command line's invitations over the chat service, for an online match.
struct InvitationOptions {
    std::optional<std::string> invite;  // --invite PLAYER_ID: invite this player to the private room made
    bool acceptInvitation = false;      // --accept-invitation: wait for an invitation, accept it and play
    // --friend PLAYER_ID=NAME: a player met before, known by that name; only friends' invitations are taken.
    std::vector<std::pair<std::string, std::string>> friends;
};

// Reads one invitation argument at args[i] (advancing i past its value).
// Returns 1 when it was one, 0 when it is not one, -1 on an error.
int ParseInvitationArgument(const std::vector<std::string>& args, std::size_t& i, InvitationOptions& invitation,
                            std::string& error);
bool CheckInvitationOptions(const Options& options, std::string& error);
std::string InvitationUsage();

}  // namespace crossrace::app
