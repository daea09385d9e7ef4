#include <gtest/gtest.h>

#include "WebFixture.h"
#include "common/Pictures.h"
#include "platform/ui/Image.h"
#include "webapi/loadbanner.h"

using namespace crossrace;

namespace {
struct Banner : testing_support::WebFixture {
    engine::SpriteRef scenePicture = engine::Sprite::FromFile("placeholder", "ui/panel.svg");

    loadbanner* Make(const std::string& uri) {
        engine::Object* o = engine.CreateObject("Banner");
        o->AddComponent<engine::Image>()->sprite = scenePicture;
        auto* banner = o->AddComponent<loadbanner>();
        banner->imageUri = uri;
        return banner;
    }
};
}  // namespace

TEST_F(Banner, ShowsTheDownloadedPictureFromItsCorner) {
    web.server().Get("/banners/1.png", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(testing_support::EncodePng(40, 10, testing_support::Solid(40, 10, 250, 160, 20)), "image/png");
    });
    web.Start();
    loadbanner* banner = Make(web.Url("/banners/1.png"));
    auto* image = banner->gameObject()->GetComponent<engine::Image>();
    ASSERT_TRUE(StepUntil([&] { return banner->player_image != nullptr; }));
    EXPECT_EQ(image->sprite, banner->player_image);
    EXPECT_EQ(banner->sprites, banner->player_image->texture);
    EXPECT_EQ(banner->sprites->width, 40);
    EXPECT_EQ(banner->player_image->width, 40);
    EXPECT_EQ(banner->player_image->height, 10);
    EXPECT_EQ(banner->player_image->pivot.x, 0);
    EXPECT_EQ(banner->player_image->pivot.y, 0);
    EXPECT_EQ(banner->player_image->pixelsPerUnit, 100);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(Banner, AFailingAddressLeavesTheScenePictureAndLogsOnce) {
    web.Start();
    const std::string uris[] = {web.Url("/banners/9.png"), "http://127.0.0.1:1/banners/1.png"};
    for (const std::string& uri : uris) {
        SCOPED_TRACE(uri);
        log.Clear();
        loadbanner* banner = Make(uri);
        ASSERT_TRUE(StepUntil([&] { return !log.lines().empty(); }));
        engine.Advance(30);
        EXPECT_EQ(banner->gameObject()->GetComponent<engine::Image>()->sprite, scenePicture);
        EXPECT_EQ(banner->player_image, nullptr);
        EXPECT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].first, engine::Log::Level::Error);
    }
}
