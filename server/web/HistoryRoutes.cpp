// What a player reads of the matches the relays reported: the history, a
// match's record for its replay, the statistics and the week's leaderboard.
#include <ctime>

#include "Replies.h"
#include "WebService.h"

namespace crossrace::web {

namespace {

using Request = HttpRequest;
using Response = HttpResponse;
using nlohmann::json;

const char* StateText(MatchState s) {
    return s == MatchState::Open ? "open" : s == MatchState::Settled ? "settled" : "refunded";
}

// What the stake came to, as the ranking says it; free matches say nothing.
std::string Outcome(const HistoryEntry& e) {
    if (e.stake == 0) return "";
    if (e.state == MatchState::Open) return "Pending";
    if (e.state == MatchState::Refunded) return "Refunded";
    if (e.paid > 0) return "Paid: " + std::to_string(e.paid) + (e.paid == 1 ? " coin" : " coins");
    return "No prize";
}

std::string Date(std::int64_t at) {
    std::time_t t = static_cast<std::time_t>(at);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &tm);
    return text;
}

// Monday 00:00 UTC of the week `now` is in (1 January 1970 was a Thursday).
std::int64_t WeekStart(std::int64_t now) {
    std::int64_t day = now / 86400;
    return (day - (day + 3) % 7) * 86400;
}

}  // namespace

void WebService::InstallHistory(HttpServer& server) {
    auto player = [this](void (WebService::*method)(const Request&, Response&, const Identity&)) {
        return [this, method](const Request& req, Response& res) {
            if (auto who = Authenticate(req, res)) (this->*method)(req, res, *who);
        };
    };
    server.Route("GET", "/api/history", 0, player(&WebService::History));
    server.Route("GET", "/api/matches/([0-9a-f]{64})/record", 0, player(&WebService::MatchRecordOf));
    server.Route("GET", "/api/stats", 0, player(&WebService::Stats));
    server.Route("GET", "/api/leaderboard", 0, player(&WebService::Leaders));
}

void WebService::History(const Request&, Response& res, const Identity& who) {
    auto list = storage_.History(who.playerId, kHistoryLength);
    if (!list) return Fail(res, 503, "the history could not be read");
    json matches = json::array();
    for (const HistoryEntry& e : *list)
        matches.push_back({{"match", e.match},
                           {"at", e.at},
                           {"date", Date(e.at)},
                           {"mode", e.mode},
                           {"seats", e.seats},
                           {"stake", e.stake},
                           {"state", StateText(e.state)},
                           {"place", e.place},
                           {"points", e.points},
                           {"paid", e.paid},
                           {"text", Outcome(e)},
                           {"record", e.record}});
    Reply(res, {{"matches", matches}});
}

void WebService::MatchRecordOf(const Request& req, Response& res, const Identity& who) {
    RecordLookup r = storage_.Record(req.matches[1], who.playerId);
    switch (r.outcome) {
        case RecordLookup::Outcome::Found:
            if (!InflateRecord(r.bytes, res.body)) return Fail(res, 503, "the record could not be read");
            res.contentType = "application/octet-stream";
            return;
        case RecordLookup::Outcome::NoSuchMatch:
            return Fail(res, 404, "no such match");
        case RecordLookup::Outcome::NotAPlayer:
            return Fail(res, 403, "only the players of a match may read its record");
        case RecordLookup::Outcome::NoRecord:
            return Fail(res, 404, "the relay kept no record of this match");
        case RecordLookup::Outcome::Failed:
            return Fail(res, 503, "the record could not be read");
    }
}

void WebService::Stats(const Request&, Response& res, const Identity& who) {
    auto s = storage_.Stats(who.playerId);
    if (!s) return Fail(res, 503, "the statistics could not be read");
    Reply(res, {{"played", s->played}, {"won", s->won}, {"lost", s->lost}});
}

void WebService::Leaders(const Request&, Response& res, const Identity& who) {
    std::int64_t since = WeekStart(static_cast<std::int64_t>(std::time(nullptr)));
    Leaderboard b = storage_.Leaders(since, who.playerId, kLeaderboardLength);
    if (b.failed) return Fail(res, 503, "the leaderboard could not be read");
    json top = json::array();
    std::int64_t place = 0;
    for (std::size_t i = 0; i < b.top.size(); ++i) {
        // Equal sums share a place, as the player's own place counts them.
        if (i == 0 || b.top[i].won != b.top[i - 1].won) place = static_cast<std::int64_t>(i) + 1;
        top.push_back(
            {{"place", place}, {"player_id", b.top[i].playerId}, {"name", b.top[i].name}, {"won", b.top[i].won}});
    }
    json own = {{"won", b.ownWon}, {"place", b.ownPlace > 0 ? json(b.ownPlace) : json(nullptr)}};
    Reply(res, {{"since", since}, {"top", top}, {"own", own}});
}

}  // namespace crossrace::web
