#pragma once

#include <functional>

namespace engine {
class Object;
}

namespace crossrace::scenes {

// The chat connection and the invitation pop-up that stand over every
// screen; made once, by the start scene.
void BuildChatObjects();

// The menu's pop-up of friends with their online state, hidden until opened;
// returns its root.
engine::Object* BuildFriendsPopUp(engine::Object* canvas);

// The "Invite" rows of the private-room panel, in its invite list's place.
void BuildInviteRows(engine::Object* inviteList, const std::function<std::function<void()>(std::function<void()>)>& click);

}  // namespace crossrace::scenes
