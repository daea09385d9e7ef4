#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "WebFixture.h"
#include "common/Pictures.h"
#include "common/Probe.h"
#include "webapi/WebApi.h"

using namespace crossrace;

namespace {

struct ProfilePicture : testing_support::WebFixture {
    std::atomic<int> asked{0};
    int profileStatus = 200;
    std::string profileBody;
    std::string askedFor;
    testing_support::Probe* owner = engine.CreateObject("Lobby")->AddComponent<testing_support::Probe>();
    engine::SpriteRef defaultPic = engine::Sprite::FromFile("default", "avatars/default.svg");
    engine::SpriteRef placed;
    int placings = 0;

    void Serve(int status, std::string body) {
        profileStatus = status;
        profileBody = std::move(body);
        web.server().Post(WebApi::kProfileImagePath, [this](const httplib::Request& req, httplib::Response& res) {
            ++asked;
            askedFor = req.get_param_value("player_id");
            res.status = profileStatus;
            res.set_content(profileBody, "application/json");
        });
        web.server().Get("/pictures/ok.png", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(testing_support::EncodePng(3, 2, testing_support::Solid(3, 2, 10, 20, 30)), "image/png");
        });
        web.server().Get("/pictures/text.png", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("no picture here", "text/plain");
        });
        web.Start();
    }
    void GetPhoto() {
        owner->StartCoroutine(WebApi::getphoto(
            "p42",
            [this](engine::SpriteRef s) {
                placed = s;
                ++placings;
            },
            defaultPic));
    }
};

}  // namespace

TEST_F(ProfilePicture, AValidAddressPutsThatPictureIntoTheTarget) {
    Serve(200, R"({"data": {"image": ")" + web.Url("/pictures/ok.png") + R"("}})");
    GetPhoto();
    ASSERT_TRUE(StepUntil([&] { return placings > 0; }));
    EXPECT_EQ(askedFor, "p42");
    ASSERT_NE(placed, defaultPic);
    ASSERT_TRUE(placed->texture);
    EXPECT_EQ(placed->texture->width, 3);
    EXPECT_EQ(placed->texture->height, 2);
    EXPECT_EQ(placed->texture->rgba, testing_support::Solid(3, 2, 10, 20, 30));
    EXPECT_EQ(placed->width, 3);
    EXPECT_EQ(placed->height, 2);
    EXPECT_EQ(placed->pivot.x, 0.5f);
    EXPECT_EQ(placed->pivot.y, 0.5f);
    EXPECT_EQ(placings, 1);
}

TEST_F(ProfilePicture, EveryFailureKeepsTheDefaultPictureAndLogsOneLine) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        std::string logged;  // the start of the one error line
    };
    // Filled once the server's address is known.
    std::vector<Case> cases = {
        {"404 from the profile path", 404, R"({"error": "no such player"})", "HTTP status 404: no such player"},
        {"reply not JSON", 200, "<html>oops</html>", "profile picture reply for p42 has no data.image"},
        {"no data.image", 200, R"({"data": {"name": "x"}})", "profile picture reply for p42 has no data.image"},
        {"image not text", 200, R"({"data": {"image": 5}})", "profile picture reply for p42 has no data.image"},
        {"picture cannot be downloaded", 200, "", "HTTP status 404"},
        {"address is no picture", 200, "", "not a picture"},
    };
    Serve(200, "");
    cases[4].body = R"({"data": {"image": ")" + web.Url("/pictures/missing.png") + R"("}})";
    cases[5].body = R"({"data": {"image": ")" + web.Url("/pictures/text.png") + R"("}})";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        profileStatus = c.status;
        profileBody = c.body;
        asked = 0;
        placings = 0;
        log.Clear();
        GetPhoto();
        ASSERT_TRUE(StepUntil([&] { return placings > 0; }));
        engine.Advance(5);
        EXPECT_EQ(placed, defaultPic);
        EXPECT_EQ(placings, 1);
        // A refusal is not asked again.
        EXPECT_EQ(asked, 1);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].second.rfind(c.logged, 0), 0u) << log.lines()[0].second;
    }
}

TEST_F(ProfilePicture, AnUnreachableServiceIsAskedAgainWithBackOffUntilTheOwnerIsGone) {
    Serve(503, R"({"error": "starting"})");
    GetPhoto();
    ASSERT_TRUE(StepUntil([&] { return asked >= 3; }));
    EXPECT_EQ(placings, 0);
    // Then it answers.
    profileStatus = 200;
    profileBody = R"({"data": {"image": ")" + web.Url("/pictures/ok.png") + R"("}})";
    ASSERT_TRUE(StepUntil([&] { return placings > 0; }, 10));
    EXPECT_NE(placed, defaultPic);

    // A lobby that goes away stops asking.
    profileStatus = 503;
    asked = 0;
    GetPhoto();
    ASSERT_TRUE(StepUntil([&] { return asked >= 1; }));
    engine.Destroy(owner->gameObject());
    engine.Advance(120);
    EXPECT_EQ(asked, 1);
}
