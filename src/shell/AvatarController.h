#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Routine.h"
#include "platform/ui/Sprite.h"

namespace engine {
class Image;
class InputField;
class Object;
class Text;
}  // namespace engine

namespace crossrace {

// The player's picture: one of the built-in avatars, or a PNG or JPEG file
// uploaded to the web service. The choice is kept under "AvatarIndex" (the
// avatar's number, or -1 for an uploaded picture, which the menu downloads
// again after a restart).
class AvatarController : public engine::Component {
public:
    static constexpr std::size_t kMaxUploadBytes = 256 * 1024;
    static constexpr int kUploaded = -1;
    static constexpr const char* NeedFileMessage = "Type the path of a PNG or JPEG file.";
    static constexpr const char* UnreadableMessage = "That file cannot be read.";
    static constexpr const char* TooLargeMessage = "The picture can have at most 256 KiB.";
    static constexpr const char* NotAPictureMessage = "Only PNG or JPEG pictures can be used.";
    static constexpr const char* NeedAccountMessage = "Sign in to upload a picture.";
    static constexpr const char* UploadingMessage = "Uploading...";
    static constexpr const char* UnreachableMessage = "The server cannot be reached.";

    std::vector<engine::SpriteRef> pictures;  // the built-in avatars
    engine::SpriteRef defaultPicture;
    engine::Image* profileImage = nullptr;  // the menu's picture
    engine::Object* picker = nullptr;       // the pop-up with the choices
    engine::InputField* fileField = nullptr;
    engine::Text* messageText = nullptr;

    void OnClick_Open();
    void OnClick_Pick(int index);
    void OnClick_Upload();

    // The content type of picture bytes ("image/png", "image/jpeg"), or
    // empty for anything else.
    static std::string ContentType(const std::string& bytes);

protected:
    void Awake() override;

private:
    void Show(engine::SpriteRef sprite);
    void Say(const std::string& message);
    engine::Routine I_Upload(std::string bytes, std::string contentType, engine::SpriteRef picture);
};

}  // namespace crossrace
