#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/LocalServer.h"
#include "common/LogCapture.h"
#include "common/Pictures.h"
#include "common/Probe.h"
#include "common/StepUntil.h"
#include "platform/core/Engine.h"
#include "platform/http/HttpClient.h"

using namespace engine;
using testing_support::StepUntil;

namespace {

// Replies that a server's handlers hold back until the test lets them go, so
// that what comes when is the test's choice, not a guess at times.
class HeldReplies {
public:
    // In a handler: counts the request in and waits until `name` is let go.
    void Hold(const std::string& name) {
        std::unique_lock lock(mutex_);
        ++arrived_;
        changed_.notify_all();
        // Bounded, so that a failing test still stops its server.
        changed_.wait_for(lock, std::chrono::seconds(10), [&] { return all_ || released_.count(name) > 0; });
    }
    std::size_t Arrived() const {
        std::lock_guard lock(mutex_);
        return arrived_;
    }
    void Release(const std::string& name) {
        std::lock_guard lock(mutex_);
        released_.insert(name);
        changed_.notify_all();
    }
    void ReleaseAll() {
        std::lock_guard lock(mutex_);
        all_ = true;
        changed_.notify_all();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t arrived_ = 0;
    std::set<std::string> released_;
    bool all_ = false;
};

struct Http : ::testing::Test {
    testing_support::LogCapture log;
    HeldReplies held;  // outlives the server, whose handlers use it
    testing_support::LocalServer local;
    Engine engine;
    testing_support::Probe* probe = engine.CreateObject("probe")->AddComponent<testing_support::Probe>();
    http::Client& client = http::Client::Instance();

    void TearDown() override {
        held.ReleaseAll();
        client.SetTimeout(http::Client::kDefaultTimeout);
    }
};

// What one routine saw of its request.
struct Seen {
    bool resumed = false;
    http::Response response;
    std::thread::id thread;
};

Routine Fetch(http::Request request, Seen* seen) {
    const http::Response& r = co_await request;
    seen->response = r;
    seen->resumed = true;
    seen->thread = std::this_thread::get_id();
}

}  // namespace

TEST_F(Http, SeveralTransfersRunAtOnceAndResumeTheirRoutinesOnTheMainThread) {
    // No reply goes before all three requests are in: one after the other would never get there.
    local.server().Get(R"(/held/(\d+))", [&](const httplib::Request& req, httplib::Response& res) {
        std::string id = req.matches[1];
        held.Hold(id);
        res.set_content("reply " + id, "text/plain");
    });
    local.Start();

    std::vector<Seen> seen(3);
    for (int i = 0; i < 3; ++i)
        probe->StartCoroutine(Fetch(client.Get(local.Url("/held/" + std::to_string(i))), &seen[i]));
    EXPECT_EQ(client.InFlight(), 3u);
    ASSERT_TRUE(StepUntil(engine, [&] { return held.Arrived() == 3; }));

    // Each routine resumes on its own reply, in the order the replies come.
    std::set<int> waiting = {0, 1, 2};
    for (int i : {1, 2, 0}) {
        SCOPED_TRACE(i);
        held.Release(std::to_string(i));
        ASSERT_TRUE(StepUntil(engine, [&] { return seen[i].resumed; }));
        waiting.erase(i);
        for (int w : waiting) EXPECT_FALSE(seen[w].resumed) << w;
        EXPECT_TRUE(seen[i].response.ok) << seen[i].response.error;
        EXPECT_EQ(seen[i].response.status, 200);
        EXPECT_EQ(seen[i].response.body, "reply " + std::to_string(i));
        EXPECT_EQ(seen[i].thread, std::this_thread::get_id());
    }
    EXPECT_EQ(client.InFlight(), 0u);
}

// The fields are given as b, a, c, d, so a client that sorted them by name would fail here.
TEST_F(Http, FormFieldsAndHeadersArriveInOrderAndIntact) {
    std::string body, contentType, auth, custom;
    // The handler writes to locals of the test by reference. They are read after the routine has
    // resumed, when the handler has already filled them in.
    local.server().Post("/form", [&](const httplib::Request& req, httplib::Response& res) {
        body = req.body;
        contentType = req.get_header_value("Content-Type");
        auth = req.get_header_value("Authorization");
        custom = req.get_header_value("X-Test");
        res.set_content("{}", "application/json");
    });
    local.Start();

    Seen seen;
    probe->StartCoroutine(Fetch(client.PostForm(local.Url("/form"),
                                                {{"b", "two words"}, {"a", "x&y=z"}, {"c", ""}, {"d", "Åsa+1"}},
                                                {{"Authorization", "Bearer t0k"}, {"X-Test", "yes"}}),
                                &seen));
    ASSERT_TRUE(StepUntil(engine, [&] { return seen.resumed; }));
    EXPECT_TRUE(seen.response.ok) << seen.response.error;
    // A space becomes %20 and not a plus sign, while a real plus becomes %2B. The separators & and
    // = inside a value are escaped, an empty value keeps its "c=", and Å is escaped as its two
    // UTF-8 bytes C3 85.
    EXPECT_EQ(body, "b=two%20words&a=x%26y%3Dz&c=&d=%C3%85sa%2B1");
    EXPECT_EQ(contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(auth, "Bearer t0k");
    EXPECT_EQ(custom, "yes");
}

// A line break ends a header in HTTP, so text after it would be read as a further header. The
// client has to refuse such a request before anything goes out.
TEST_F(Http, AHeaderWithALineBreakIsNeverSent) {
    int hits = 0;
    local.server().Post("/form", [&](const httplib::Request&, httplib::Response&) { ++hits; });
    local.Start();
    // One break is a CR LF in a value, the other a lone LF in a name, so both halves of a field
    // and both forms of break are covered.
    for (const auto& header : {http::Fields{{"Authorization", "Bearer x\r\nX-Admin: 1"}},
                               http::Fields{{"X-A\nB", "v"}}}) {
        http::Request r = client.PostForm(local.Url("/form"), {{"a", "b"}}, header);
        // No frame has run since PostForm, so the refusal must be complete on return. It is
        // asserted because the response is read next.
        ASSERT_TRUE(r.done());
        EXPECT_FALSE(r.response().ok);
        EXPECT_EQ(r.response().error, "a header holds a line break");
    }
    // Runs further frames before the counts are read, so a request that was sent after all has
    // time to show up.
    engine.Advance(0.5);
    EXPECT_EQ(hits, 0);
    EXPECT_EQ(client.InFlight(), 0u);
}

TEST_F(Http, FailuresCarryTheirReason) {
    local.server().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content(R"({"error": "no such thing"})", "application/json");
    });
    local.server().Get("/big", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(2000, 'x'), "text/plain");
    });
    // Held until the test ends: only the time-out can end it.
    local.server().Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
        held.Hold("slow");
        res.set_content("late", "text/plain");
    });
    local.Start();
    client.SetTimeout(0.3);
    client.SetMaxReplyBytes(1000);

    struct Case {
        std::string url;
        long status;
        std::string error;  // the start of the reason
    } cases[] = {
        {local.Url("/missing"), 404, "HTTP status 404"},
        {local.Url("/big"), 200, "reply larger than 1000 bytes"},
        {local.Url("/slow"), 0, "Operation timed out"},
        // Nothing listens on port 1.
        {"http://127.0.0.1:1/", 0, "Failed to connect"},
        // Addresses come from replies: only the web's schemes are fetched.
        {"file:///etc/hostname", 0, "Protocol \"file\" not supported"},
        {"", 0, ""},
    };
    std::vector<Seen> seen(std::size(cases));
    for (std::size_t i = 0; i < seen.size(); ++i) probe->StartCoroutine(Fetch(client.Get(cases[i].url), &seen[i]));
    ASSERT_TRUE(StepUntil(engine, [&] {
        for (auto& s : seen)
            if (!s.resumed) return false;
        return true;
    }));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(cases[i].url);
        EXPECT_FALSE(seen[i].response.ok);
        EXPECT_EQ(seen[i].response.status, cases[i].status);
        EXPECT_FALSE(seen[i].response.error.empty());
        EXPECT_EQ(seen[i].response.error.rfind(cases[i].error, 0), 0u) << seen[i].response.error;
    }
    client.SetMaxReplyBytes(http::Client::kDefaultMaxReplyBytes);
}

TEST_F(Http, AStoppedRoutineCancelsItsTransfer) {
    local.server().Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
        held.Hold("slow");
        res.set_content("late", "text/plain");
    });
    // The server logs a request once its reply is written, or failed to be.
    auto answered = std::make_shared<std::promise<void>>();
    local.server().set_logger([answered](const httplib::Request& req, const httplib::Response&) {
        if (req.path == "/slow") answered->set_value();
    });
    local.Start();
    Seen seen;
    probe->StartCoroutine(Fetch(client.Get(local.Url("/slow")), &seen));
    ASSERT_TRUE(StepUntil(engine, [&] { return held.Arrived() == 1; }));
    EXPECT_EQ(client.InFlight(), 1u);
    engine.Destroy(probe->gameObject());
    engine.Step(1.0 / 60);
    EXPECT_EQ(client.InFlight(), 0u);
    held.Release("slow");
    ASSERT_EQ(answered->get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
    engine.Advance(0.5);
    EXPECT_FALSE(seen.resumed);
}

// Two pictures decode and two replies are refused, all fetched at the same time.
TEST_F(Http, TextureRequestsDecodeThePicture) {
    // 2×2: red, green / blue, half-transparent white.
    const std::vector<std::uint8_t> png = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
    local.server().Get("/p.png", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(testing_support::EncodePng(2, 2, png), "image/png");
    });
    local.server().Get("/p.jpg", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(testing_support::EncodeJpeg(8, 8, testing_support::Solid(8, 8, 200, 40, 90)), "image/jpeg");
    });
    // A well-formed PNG that is 5000 pixels wide and one high. It is expected to be refused with
    // the same opening words as the HTML reply.
    local.server().Get("/huge.png", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(testing_support::EncodePng(5000, 1, testing_support::Solid(5000, 1, 0, 0, 0)), "image/png");
    });
    // The content type claims a PNG while the body is HTML, so the decision has to come from the
    // bytes.
    local.server().Get("/text.png", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html>not a picture</html>", "image/png");
    });
    local.Start();

    const char* paths[] = {"/p.png", "/p.jpg", "/huge.png", "/text.png"};
    std::vector<Seen> seen(4);
    for (int i = 0; i < 4; ++i) probe->StartCoroutine(Fetch(client.GetTexture(local.Url(paths[i])), &seen[i]));
    ASSERT_TRUE(StepUntil(engine, [&] { return seen[0].resumed && seen[1].resumed && seen[2].resumed && seen[3].resumed; }));

    // Asserted and not just expected, because the texture pointer is dereferenced on the next
    // line.
    ASSERT_TRUE(seen[0].response.ok) << seen[0].response.error;
    const auto& t = *seen[0].response.texture;
    EXPECT_EQ(t.width, 2);
    EXPECT_EQ(t.height, 2);
    // PNG is lossless, so the bytes must match exactly. The last pixel stays 255, 255, 255 with
    // alpha 128, which shows that colours are not multiplied by alpha.
    EXPECT_EQ(t.rgba, png);

    ASSERT_TRUE(seen[1].response.ok) << seen[1].response.error;
    const auto& j = *seen[1].response.texture;
    ASSERT_EQ(j.width, 8);
    ASSERT_EQ(j.height, 8);
    // JPEG is lossy, so each colour may be off by up to 6. It has no alpha channel, hence the
    // exact 255.
    for (std::size_t i = 0; i < j.rgba.size(); i += 4) {
        EXPECT_NEAR(j.rgba[i], 200, 6);
        EXPECT_NEAR(j.rgba[i + 1], 40, 6);
        EXPECT_NEAR(j.rgba[i + 2], 90, 6);
        EXPECT_EQ(j.rgba[i + 3], 255);
    }
    for (int i : {2, 3}) {
        SCOPED_TRACE(paths[i]);
        EXPECT_FALSE(seen[i].response.ok);
        // A failed decode leaves no texture at all, so callers can tell from the pointer too.
        EXPECT_EQ(seen[i].response.texture, nullptr);
        EXPECT_EQ(seen[i].response.error.rfind("not a picture", 0), 0u) << seen[i].response.error;
    }
}

// Only the body is set on the response, so Json judges the text alone and not the status or the ok
// flag.
TEST(HttpJson, ReadsJsonAndRefusesWhatIsNot) {
    struct Case {
        std::string body;
        bool json;
    } cases[] = {
        {R"({"data": {"image": "http://x/y.png"}})", true},
        {"[1, 2, 3]", true},
        {"<html>502 Bad Gateway</html>", false},
        {"", false},
        {R"({"data": )", false},
        // Deep nesting is refused before the parser recurses into it.
        {std::string(100000, '[') + std::string(100000, ']'), false},
        {std::string(30, '[') + std::string(30, ']'), true},
        // Brackets inside strings do not count.
        {R"({"a": "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[\""})", true},
    };
    for (const Case& c : cases) {
        // The nested case is 200000 characters long; 40 are enough to recognise a case in the
        // output.
        SCOPED_TRACE(c.body.substr(0, 40));
        http::Response r;
        r.body = c.body;
        EXPECT_EQ(r.Json().has_value(), c.json);
    }
}
