// What the relays report of paid matches, and what the players read of them.
#include <sodium.h>
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>

#include "Accounts.h"
#include "Replies.h"
#include "WebService.h"

namespace crossrace::web {

namespace {

using Request = HttpRequest;
using Response = HttpResponse;
using nlohmann::json;

constexpr const char* kServiceKeyHeader = "X-Service-Key";

// "a,b,c" into its parts; false past maxParts or with an empty part.
bool SplitList(const std::string& text, std::size_t maxParts, std::vector<std::string>& parts) {
    parts.clear();
    if (text.empty()) return true;
    std::size_t from = 0;
    for (;;) {
        std::size_t comma = text.find(',', from);
        std::string part = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        if (part.empty() || parts.size() == maxParts) return false;
        parts.push_back(std::move(part));
        if (comma == std::string::npos) return true;
        from = comma + 1;
    }
}

const char* StateName(MatchState s) {
    return s == MatchState::Open ? "open" : s == MatchState::Settled ? "settled" : "refunded";
}

std::string Coins(std::int64_t n) {
    return std::to_string(n) + (n == 1 ? " coin" : " coins");
}

// base64url of the deflated record into the deflated bytes.
bool DecodeRecord(const std::string& text, std::string& bytes) {
    if (text.size() > kMaxRecordBytes / 3 * 4 + 4) return false;
    bytes.resize(text.size() / 4 * 3 + 3);
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(),
                          nullptr, &length, &end, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
        end != text.data() + text.size() || length > kMaxRecordBytes)
        return false;
    bytes.resize(length);
    return true;
}

std::string RecordDigest(const std::string& bytes) {
    unsigned char hash[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(hash, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    char hex[sizeof hash * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
    return hex;
}

}  // namespace

bool InflateRecord(const std::string& deflated, std::string& plain) {
    // The output grows as it fills, never past the bound: a bomb stops there.
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
    z.avail_in = static_cast<uInt>(deflated.size());
    plain.clear();
    int rc = Z_OK;
    while (rc == Z_OK && plain.size() <= kMaxRecordBytes) {
        std::size_t have = plain.size();
        std::size_t grow = std::max<std::size_t>(have, 4 * deflated.size() + 1024);
        std::size_t room = std::min(grow, kMaxRecordBytes + 1 - have);
        if (room == 0) break;
        plain.resize(have + room);
        z.next_out = reinterpret_cast<Bytef*>(plain.data() + have);
        z.avail_out = static_cast<uInt>(room);
        rc = inflate(&z, Z_NO_FLUSH);
        plain.resize(have + room - z.avail_out);
    }
    bool allRead = z.avail_in == 0;
    inflateEnd(&z);
    return rc == Z_STREAM_END && allRead && plain.size() <= kMaxRecordBytes;
}

bool IsMatchId(const std::string& s) {
    if (s.size() != 64) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

void WebService::InstallMatches(HttpServer& server) {
    const std::string match = "/([0-9a-f]{64})";
    server.Route("GET", "/internal/matches" + match + "/payments", 0, [this](const Request& req, Response& res) {
        if (FromService(req, res)) Payments(req, res);
    });
    server.Route("POST", "/internal/matches" + match + "/result", kMaxReportBytes,
                 [this](const Request& req, Response& res) {
                     if (!FromService(req, res)) return;
                     if (req.HeaderValue("Content-Type").rfind("multipart/", 0) == 0)
                         return Fail(res, 415, "forms are sent as application/x-www-form-urlencoded");
                     Report(req, res, Form::Parse(req.body));
                 });
    server.Route("GET", "/api/matches" + match + "/result", 0, [this](const Request& req, Response& res) {
        if (auto who = Authenticate(req, res)) Result(req, res, *who);
    });
    InstallHistory(server);
}

bool WebService::FromService(const Request& req, Response& res) const {
    const std::string* key = req.Header(kServiceKeyHeader);
    // Hashes have one length, so the comparison takes the same time whatever was sent.
    if (!serviceKeyHash_.empty() && key && !key->empty()) {
        std::string sent = accounts::TokenHash(*key);
        if (sent.size() == serviceKeyHash_.size() &&
            sodium_memcmp(sent.data(), serviceKeyHash_.data(), sent.size()) == 0)
            return true;
    }
    Fail(res, 401, "this path is for the game's own services");
    return false;
}

void WebService::Payments(const Request& req, Response& res) {
    MatchPayments p = storage_.Payments(req.matches[1]);
    if (!p.known) return Reply(res, {{"state", "unpaid"}, {"paid", json::array()}});
    Reply(res, {{"state", StateName(p.state)}, {"room", p.room}, {"stake", p.stake}, {"paid", p.payers}});
}

void WebService::Report(const Request& req, Response& res, const Form& form) {
    MatchReport m;
    m.match = req.matches[1];
    m.room = form.Get("room").value_or("");
    if (!IsRoomOrId(m.room, kMaxRoomBytes)) return Fail(res, 400, "room must be 1 to 64 visible ASCII characters");
    std::string stake = form.Get("stake").value_or("");
    auto [end, ec] = std::from_chars(stake.data(), stake.data() + stake.size(), m.stake);
    if (ec != std::errc() || end != stake.data() + stake.size() || m.stake < 0 || m.stake > kMaxStake)
        return Fail(res, 400, "stake must be a whole number, 0 for a free match");
    if (!SplitList(form.Get("seats").value_or(""), kMaxReportedSeats, m.seats) || m.seats.size() < 2)
        return Fail(res, 400, "seats lists the 2 to 4 seats' user ids");
    for (const std::string& s : m.seats)
        if (!IsRoomOrId(s, kMaxRoomBytes)) return Fail(res, 400, "a seat's user id is not one");
    std::vector<std::string> ranking;
    if (!SplitList(form.Get("ranking").value_or(""), m.seats.size(), ranking))
        return Fail(res, 400, "ranking lists seats, best first");
    for (const std::string& r : ranking) {
        int seat = -1;
        auto [e, err] = std::from_chars(r.data(), r.data() + r.size(), seat);
        if (err != std::errc() || e != r.data() + r.size() || seat < 0 || seat >= static_cast<int>(m.seats.size()) ||
            std::find(m.ranking.begin(), m.ranking.end(), seat) != m.ranking.end())
            return Fail(res, 400, "ranking lists seats, best first, each once");
        m.ranking.push_back(seat);
    }
    m.digest = form.Get("digest").value_or("");
    if (m.digest.size() > kMaxDigestBytes) return Fail(res, 400, "digest is longer than 128 bytes");
    m.mode = form.Get("mode").value_or("");
    if (!m.mode.empty() && !IsRoomOrId(m.mode, kMaxRoomBytes)) return Fail(res, 400, "mode is not a mode's name");
    std::vector<std::string> points;
    if (!SplitList(form.Get("points").value_or(""), m.seats.size(), points))
        return Fail(res, 400, "points lists one number per seat");
    for (const std::string& p : points) {
        int n = 0;
        auto [e, err] = std::from_chars(p.data(), p.data() + p.size(), n);
        if (err != std::errc() || e != p.data() + p.size() || n < 0 || n > kMaxPoints)
            return Fail(res, 400, "points lists one number per seat");
        m.points.push_back(n);
    }
    if (auto record = form.Get("record"); record && !record->empty()) {
        std::string plain;
        if (!DecodeRecord(*record, m.record) || !InflateRecord(m.record, plain))
            return Fail(res, 400, "record is not base64url of a deflated record of at most 1 MiB");
        // The record is kept only as the relay that refereed the match hashed it.
        if (RecordDigest(plain) != m.digest) return Fail(res, 400, "the record does not match its digest");
    }

    Settlement s = storage_.Settle(m, kPrizePercent);
    switch (s.outcome) {
        case Settlement::Outcome::Done:
            return Reply(res, {{"state", StateName(s.state)}, {"winner", s.winner}, {"prize", s.prize}});
        case Settlement::Outcome::NotPaid:
            return Fail(res, 409, "no stake was paid for this match");
        case Settlement::Outcome::Mismatch:
            return Fail(res, 409, "this match was paid for another room or stake");
        case Settlement::Outcome::Failed:
            return Fail(res, 503, "the settlement could not be stored");
    }
}

void WebService::Result(const Request& req, Response& res, const Identity& who) {
    MatchResult r = storage_.ResultFor(req.matches[1], who.playerId);
    if (!r.known) return Fail(res, 404, "this player paid no stake for this match");
    std::string text = r.state == MatchState::Open       ? "Pending"
                       : r.state == MatchState::Refunded ? "Refunded"
                       : r.paid > 0                      ? "Paid: " + Coins(r.paid)
                                                         : "No prize";
    Reply(res, {{"state", StateName(r.state)}, {"stake", r.stake}, {"paid", r.paid}, {"text", text}});
}

void WebService::RefundAbandoned() {
    std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    for (const MatchReport& m : storage_.Abandoned(now - settings_.refundGraceSeconds)) {
        // Seats are not known here: with no ranking, every payer is refunded.
        MatchReport refund = m;
        refund.seats = {};
        Settlement s = storage_.Settle(refund, kPrizePercent);
        if (s.outcome == Settlement::Outcome::Done && s.state == MatchState::Refunded)
            std::fprintf(stderr, "crossrace-web: match %s in room %s refunded: no result came\n", m.match.c_str(),
                         m.room.c_str());
    }
}

}  // namespace crossrace::web
