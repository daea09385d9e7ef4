// Names that read as a registered one, through the real service: neither a
// new account nor a guest gets them.
#include <sqlite3.h>

#include "WebFixture.h"

using namespace web_testing;

namespace {

TEST_P(OnEachDatabase, NamesThatReadAsATakenOneAreRefusedToAccountsAndGuests) {
    ASSERT_EQ(Post("/api/accounts/register", {{"name", "Paco Mar"}, {"password", "secret12"}}).status, 200);
    struct Case {
        const char* what;
        std::string name;
        int status;
    } cases[] = {
        {"case", "PACO MAR", 409},
        {"a combining mark", "Pac\xC3\xB3 Mar", 409},
        {"full width", "\xEF\xBC\xB0\xEF\xBD\x81\xEF\xBD\x83\xEF\xBD\x8F Mar", 409},
        {"rn for m", "Paco Rnar", 409},
        {"Cyrillic look-alikes", "\xD0\xA0\xD0\xB0\xD1\x81\xD0\xBE Mar", 400},
        {"zero-width space", "Paco\xE2\x80\x8B Mar", 400},
        {"direction override", "\xE2\x80\xAEraM ocaP", 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reply registered = Post("/api/accounts/register", {{"name", c.name}, {"password", "secret12"}});
        EXPECT_EQ(registered.status, c.status) << registered.body;
        Reply guest = Post("/api/accounts/guest", {{"name", c.name}});
        EXPECT_EQ(guest.status, c.status) << guest.body;
    }
    // The holder still signs in by any way of writing it.
    EXPECT_EQ(Post("/api/accounts/login", {{"name", "paco mar"}, {"password", "secret12"}}).status, 200);
    EXPECT_EQ(Post("/api/accounts/guest", {{"name", "Paco Mir"}}).status, 200);
}

// A database from before names had one canonical form holds ASCII-folded keys.
TEST_F(WebTest, AnAccountUnderAnOldKeyStillSignsInAndKeepsItsName) {
    ASSERT_EQ(Post("/api/accounts/register", {{"name", "Maria"}, {"password", "secret12"}}).status, 200);
    server_.reset();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dir_.File("web.db").c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "UPDATE players SET name_key = 'maria' WHERE name = 'Maria'", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    Restart();
    EXPECT_EQ(Post("/api/accounts/login", {{"name", "MARIA"}, {"password", "secret12"}}).status, 200);
    EXPECT_EQ(Post("/api/accounts/register", {{"name", "maria"}, {"password", "secret12"}}).status, 409);
    EXPECT_EQ(Post("/api/accounts/guest", {{"name", "Maria"}}).status, 409);
}

}  // namespace
