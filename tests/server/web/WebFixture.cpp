#include "WebFixture.h"

#include <sqlite3.h>

#include <cstdio>

#include "common/RunProgram.h"

namespace web_testing {

long long Count(const std::string& db, const std::string& sql) {
    sqlite3* c = nullptr;
    long long n = -1;
    if (sqlite3_open_v2(db.c_str(), &c, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(c, sql.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            n = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
    }
    sqlite3_close(c);
    return n;
}

std::string EncodeForm(const Fields& fields) {
    std::string out;
    for (auto& [name, value] : fields) {
        if (!out.empty()) out += '&';
        // Name and value go through the same escaping, and the '=' follows the name even when the
        // value is empty. The pair {"a b", ""} becomes a%20b= in the output.
        for (const std::string* s : {&name, &value}) {
            // Bytes are taken as unsigned: a negative value is not allowed in isalnum, and %02X
            // would print it with more than two digits.
            for (unsigned char c : *s) {
                if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
                    out += static_cast<char>(c);
                } else {
                    // Room for the percent sign, two digits and the terminator.
                    char hex[4];
                    std::snprintf(hex, sizeof hex, "%%%02X", c);
                    out += hex;
                }
            }
            if (s == &name) out += '=';
        }
    }
    return out;
}

namespace {

Reply Convert(const httplib::Result& r) {
    Reply reply;
    if (!r) return reply;
    reply.status = r->status;
    reply.body = r->body;
    reply.contentType = r->get_header_value("Content-Type");
    // With exceptions off, a body that is not JSON gives a discarded value. contains() is then
    // false on it, while data() throws.
    reply.json = nlohmann::json::parse(r->body, nullptr, false);
    return reply;
}

httplib::Headers Auth(const std::string& token) {
    // An empty token sends no Authorization header at all, which is how tests act as a caller who
    // is not logged in.
    if (token.empty()) return {};
    return {{"Authorization", "Bearer " + token}};
}

}  // namespace

std::string BackendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}

std::vector<std::string> WebTest::DatabaseArgs() {
    if (backend() == Backend::Sqlite) return {"--db", dir_.File("web.db")};
    if (!postgres_) {
        postgres_ = std::make_unique<testing_support::PostgresServer>();
        EXPECT_TRUE(postgres_->ready()) << postgres_->error();
        auto migrated = testing_support::RunProgram(CROSSRACE_WEB_PROGRAM, {"--db", postgres_->Url(), "--migrate"});
        EXPECT_EQ(migrated.status, 0) << migrated.err;
    }
    return {"--db", postgres_->Url(), "--ticket-key", dir_.File("ticket.key")};
}

long long WebTest::Query(const std::string& sql) const {
    return backend() == Backend::Sqlite ? Count(dir_.File("web.db"), sql) : postgres_->Scalar(sql);
}

void WebTest::Start(std::vector<std::string> extraArgs) {
    server_.reset();  // the old one goes first: one writer per database
    lastArgs_ = extraArgs;
    std::vector<std::string> args = {"--listen", host_ + ":0"};
    for (std::string& a : DatabaseArgs()) args.push_back(std::move(a));
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    server_ = std::make_unique<testing_support::ServerProcess>(CROSSRACE_WEB_PROGRAM, args);
    ASSERT_TRUE(server_->ready()) << "crossrace-web did not start";
}

Reply WebTest::Post(const std::string& path, const Fields& fields, const std::string& token) const {
    return PostBody(path, EncodeForm(fields), "application/x-www-form-urlencoded", token);
}

Reply WebTest::PostBody(const std::string& path, const std::string& body, const std::string& contentType,
                        const std::string& token) const {
    // A client per request keeps no state in the fixture, so several threads can call this at once
    // as long as none restarts the service.
    httplib::Client client("127.0.0.1", server_->port());
    client.set_read_timeout(20, 0);
    return Convert(client.Post(path.c_str(), Auth(token), body, contentType.c_str()));
}

Reply WebTest::Get(const std::string& path, const std::string& token) const {
    httplib::Client client("127.0.0.1", server_->port());
    client.set_read_timeout(20, 0);
    return Convert(client.Get(path.c_str(), Auth(token)));
}

Account WebTest::Guest(const std::string& name) const {
    Fields fields;
    if (!name.empty()) fields.push_back({"name", name});
    Reply r = Post("/api/accounts/guest", fields);
    EXPECT_EQ(r.status, 200) << r.body;
    // EXPECT does not stop the function, so this return keeps at() from throwing on a reply
    // without data. Balance does the same and gives -1.
    if (r.status != 200) return {};
    return {r.data().at("player_id"), r.data().at("token"), r.data().at("name")};
}

long long WebTest::Balance(const Account& who) const {
    Reply r = Get("/api/players/balance", who.token);
    EXPECT_EQ(r.status, 200) << r.body;
    if (r.status != 200) return -1;
    return r.data().at("balance").get<long long>();
}

Reply WebTest::Register(const Account& who, const std::string& amount, const std::string& requestId) const {
    return Post("/api/tournament/registration",
                {{"player_id", who.playerId},
                 {"play_amount", amount},
                 {"use_of", "register"},
                 {"notes", "debited for 4 player match registration"},
                 {"request_id", requestId}},
                who.token);
}

}  // namespace web_testing
