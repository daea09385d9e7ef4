#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "WebFixture.h"
#include "webapi/WebApi.h"

using namespace crossrace;

namespace {

// The room client's tickets: asked with the token as it stands now, and a
// refused token told apart from a service that did not answer.
struct RelayTicket : testing_support::WebFixture {
    std::string heardAuthorization;
    int status = 200;
    std::optional<std::pair<std::string, bool>> answer;

    void SetUp() override {
        web.server().Post(WebApi::kTicketPath, [this](const httplib::Request& req, httplib::Response& res) {
            heardAuthorization = req.get_header_value("Authorization");
            res.status = status;
            if (status == 200) res.set_content(R"({"data": {"ticket": "v1.signed"}})", "application/json");
        });
        web.Start();
    }
    void Ask(const std::string& token) {
        answer.reset();
        WebApi::RelayTickets()(token, [this](std::string ticket, bool refused) { answer = {ticket, refused}; });
        ASSERT_TRUE(StepUntil([&] { return answer.has_value(); }));
    }
};

}  // namespace

TEST_F(RelayTicket, AReconnectAsksWithTheTokenAsRenewedSinceTheFirstSignIn) {
    engine::Preferences::SetString("token", "renewed");
    Ask("first");
    EXPECT_EQ(heardAuthorization, "Bearer renewed");
    EXPECT_EQ(answer->first, "v1.signed");
    EXPECT_FALSE(answer->second);
}

TEST_F(RelayTicket, ARefusedTokenIsToldApartFromAServiceThatDidNotAnswer) {
    for (int code : {401, 503}) {
        status = code;
        Ask("tok123");
        EXPECT_EQ(answer->first, "") << code;
        EXPECT_EQ(answer->second, code == 401) << code;
    }
}
