#pragma once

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

}  // namespace crossrace::scenes
