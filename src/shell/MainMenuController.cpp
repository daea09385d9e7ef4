/*
 * Copies the picture from GameManager to the menu image, or the other way when GameManager has
 * none yet.
 */
#include "shell/MainMenuController.h"

#include "platform/ui/Image.h"
#include "state/GameManager.h"

namespace crossrace {

void MainMenuController::SetUi() {
    if (!profileImage) return;
    auto& gm = GameManager::Instance();
    if (gm.MyProfileImage)
        profileImage->sprite = gm.MyProfileImage;
    else
        gm.MyProfileImage = profileImage->sprite;
}

}  // namespace crossrace
