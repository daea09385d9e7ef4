#pragma once

#include <optional>
#include <string>
#include <vector>

namespace engine::cli {
class CommandLine;
}

namespace crossrace::app {

struct Options;

// The command line's invitations over the chat service, for an online match.
struct InvitationOptions {
    std::optional<std::string> invite;  // --invite PLAYER_ID: invite this player to the private room made
    bool acceptInvitation = false;      // --accept-invitation: wait for an invitation, accept it and play
    // --friend PLAYER_ID=NAME: a player met before, known by that name; only friends' invitations are taken.
    std::vector<std::pair<std::string, std::string>> friends;
};

// Adds the invitation options to the command line.
void AddInvitationOptions(engine::cli::CommandLine& line, InvitationOptions& invitation);
bool CheckInvitationOptions(const Options& options, std::string& error);
std::string InvitationUsage();

}  // namespace crossrace::app
