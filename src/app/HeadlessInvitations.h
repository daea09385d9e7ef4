#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "platform/core/Component.h"

namespace engine {
class Engine;
}

namespace crossrace::app {

// The invitations of a headless online match, through the game's own
// ChatManager: the creator of a private room invites a player to it; an
// invited player waits for the first invitation and accepts it.
class HeadlessInvitations : public engine::Component {
public:
    std::optional<std::string> invite;  // whom to invite, once the room is made
    bool accept = false;                // wait for an invitation and accept it
    int payout = 0;                     // the prize the invitation announces
    double speed = 1;                   // game seconds per real second
    std::FILE* out = stdout;

    // The room code of the invitation accepted, once it is.
    const std::optional<std::string>& AcceptedCode() const { return accepted_; }

protected:
    void Update() override;

private:
    bool announced_ = false;
    double nextInvite_ = 0;
    bool invited_ = false;
    std::optional<std::string> accepted_;
};

struct Options;

// The invitations the command line asks for, on an object that lives across
// scene loads; nullptr when it asks for none.
HeadlessInvitations* AddHeadlessInvitations(engine::Engine& engine, const Options& options);

}  // namespace crossrace::app
