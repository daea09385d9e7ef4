#include "webapi/loadbanner.h"

#include "platform/core/Object.h"
#include "platform/http/HttpClient.h"
#include "platform/ui/Image.h"
#include "state/CustomLogger.h"

namespace crossrace {

void loadbanner::Start() { StartCoroutine(I_Load()); }

engine::Routine loadbanner::I_Load() {
    engine::http::Request request = engine::http::Client::Instance().GetTexture(imageUri);
    const engine::http::Response& reply = co_await request;
    if (!reply.ok) {
        CustomLogger::ShowErrorLog(reply.error);
        co_return;
    }
    sprites = reply.texture;
    player_image = engine::Sprite::FromTexture(sprites, 0, 0, static_cast<float>(sprites->width),
                                               static_cast<float>(sprites->height), {0, 0}, 100);
    if (auto* image = gameObject()->GetComponent<engine::Image>()) {
        image->sprite = player_image;
        // The scene may hold the place with an invisible image.
        image->color = engine::Color::White();
    }
}

}  // namespace crossrace
