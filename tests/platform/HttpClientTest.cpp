/*
 * Drives the HTTP client against a server in the same process and checks what a coroutine receives
 * when it awaits a request. A test registers its handlers, starts the server, hands requests to
 * Fetch routines on the probe and steps the engine until they have resumed. Fetch copies its
 * result into a Seen owned by the test, which is then compared with what the handler sent or
 * recorded. The client is one shared instance, so settings changed by a test have to be put back.
 * The JSON test at the end needs neither server nor engine: it fills in a response body by hand.
 */
#include <gtest/gtest.h>

#include <chrono>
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

// Members are built from top to bottom, so the engine exists before the probe is created in it.
// They are destroyed in reverse, which ends the engine while the server and the log capture are
// still there.
struct Http : ::testing::Test {
    testing_support::LogCapture log;
    testing_support::LocalServer local;
    Engine engine;
    testing_support::Probe* probe = engine.CreateObject("probe")->AddComponent<testing_support::Probe>();
    http::Client& client = http::Client::Instance();

    // The client outlives the fixture, so a short time-out set by one test would otherwise still
    // apply in the next.
    void TearDown() override { client.SetTimeout(http::Client::kDefaultTimeout); }
};

// What one routine saw of its request.
struct Seen {
    // Set after the await has returned, so it is the condition the tests step the engine for.
    bool resumed = false;
    http::Response response;
    std::thread::id thread;
    // Engine time of the resumption; -1 means the routine has not come back.
    double at = -1;
};

// The request is taken by value, so it lives in the coroutine frame while the transfer runs. The
// response is copied out because that frame goes away when the routine ends. The Seen is reached
// through a pointer and must outlive the routine.
Routine Fetch(http::Request request, Seen* seen) {
    const http::Response& r = co_await request;
    seen->response = r;
    seen->resumed = true;
    seen->thread = std::this_thread::get_id();
    seen->at = Time::time;
}

}  // namespace

// Three replies of 600, 200 and 400 ms would take 1.2 s in sequence but about 0.6 s side by side,
// so the limit of 1.0 s tells the two apart with room for a slow machine.
TEST_F(Http, SeveralTransfersRunAtOnceAndResumeTheirRoutinesOnTheMainThread) {
    // Each reply waits for its own time; together they finish in about the
    // longest of them, not the sum.
    local.server().Get(R"(/wait/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        // The first group of the path pattern holds the digits: "/wait/600" sleeps for 600 ms and
        // answers "waited 600".
        int ms = std::stoi(req.matches[1]);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        res.set_content("waited " + std::to_string(ms), "text/plain");
    });
    local.Start();

    const int waits[] = {600, 200, 400};
    // Sized before the routines start, because they keep pointers to the elements and a growing
    // vector would move them.
    std::vector<Seen> seen(3);
    auto began = std::chrono::steady_clock::now();
    for (int i = 0; i < 3; ++i)
        probe->StartCoroutine(Fetch(client.Get(local.Url("/wait/" + std::to_string(waits[i]))), &seen[i]));
    // Read before the engine has stepped, so a request counts as in flight from the moment it is
    // made.
    EXPECT_EQ(client.InFlight(), 3u);
    ASSERT_TRUE(StepUntil(engine, [&] { return seen[0].resumed && seen[1].resumed && seen[2].resumed; }));
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    EXPECT_LT(took, 1.0);  // one after the other: 1.2 s

    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(seen[i].response.ok) << seen[i].response.error;
        EXPECT_EQ(seen[i].response.status, 200);
        EXPECT_EQ(seen[i].response.body, "waited " + std::to_string(waits[i]));
        // The thread running the test is the one stepping the engine, and the routines must
        // continue there whatever threads the transfers use.
        EXPECT_EQ(seen[i].thread, std::this_thread::get_id());
    }
    // The shortest wait came back first.
    EXPECT_LT(seen[1].at, seen[2].at);
    // Strictly less, so the routines must resume at different frame times: index 1 after 200 ms,
    // index 2 after 400 ms, index 0 after 600 ms.
    EXPECT_LT(seen[2].at, seen[0].at);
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

// A response that is not ok still carries whatever status had arrived: 404 for the missing page,
// 200 for the oversized reply, and 0 where no status was received.
TEST_F(Http, FailuresCarryTheirReason) {
    local.server().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content(R"({"error": "no such thing"})", "application/json");
    });
    local.server().Get("/big", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(2000, 'x'), "text/plain");
    });
    local.server().Get("/slow", [](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        res.set_content("late", "text/plain");
    });
    local.Start();
    // Far below the 1.5 s the slow handler sleeps, so that request ends by time-out.
    client.SetTimeout(0.3);
    // Half of the 2000 bytes that /big sends.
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
    auto began = std::chrono::steady_clock::now();
    // The requests run at once, so the time limit below covers the slowest one and not their sum.
    for (std::size_t i = 0; i < seen.size(); ++i) probe->StartCoroutine(Fetch(client.Get(cases[i].url), &seen[i]));
    ASSERT_TRUE(StepUntil(engine, [&] {
        for (auto& s : seen)
            if (!s.resumed) return false;
        return true;
    }));
    // The time-out ended the slow one long before its reply.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count(), 1.2);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(cases[i].url);
        EXPECT_FALSE(seen[i].response.ok);
        EXPECT_EQ(seen[i].response.status, cases[i].status);
        EXPECT_FALSE(seen[i].response.error.empty());
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test. The rest of the message may vary.
        EXPECT_EQ(seen[i].response.error.rfind(cases[i].error, 0), 0u) << seen[i].response.error;
    }
    // TearDown resets the time-out but not this limit, so it is put back here.
    client.SetMaxReplyBytes(http::Client::kDefaultMaxReplyBytes);
}

// Destroying the object that owns the routine must also take the request off the client's
// in-flight count, and a late reply must not wake the routine.
TEST_F(Http, AStoppedRoutineCancelsItsTransfer) {
    local.server().Get("/slow", [](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        res.set_content("late", "text/plain");
    });
    local.Start();
    Seen seen;
    probe->StartCoroutine(Fetch(client.Get(local.Url("/slow")), &seen));
    // One frame at 60 per second, far shorter than the handler's 300 ms, so the transfer is still
    // open when its owner is destroyed.
    engine.Step(1.0 / 60);
    EXPECT_EQ(client.InFlight(), 1u);
    engine.Destroy(probe->gameObject());
    engine.Step(1.0 / 60);
    EXPECT_EQ(client.InFlight(), 0u);
    // Waits in real time until the 300 ms reply is past, then runs frames in which a routine left
    // alive would resume.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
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
