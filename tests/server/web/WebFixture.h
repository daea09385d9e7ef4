#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "common/PostgresServer.h"
#include "common/ServerProcess.h"
#include "common/TempDir.h"

namespace web_testing {

using Fields = std::vector<std::pair<std::string, std::string>>;

struct Reply {
    int status = 0;  ///< 0 when no reply came
    std::string body;
    std::string contentType;
    nlohmann::json json;  ///< the body, when it is JSON

    const nlohmann::json& data() const { return json.at("data"); }
};

struct Account {
    std::string playerId;
    std::string token;
    std::string name;
};

// The first column of the one row of a query on the database file, or -1.
long long Count(const std::string& db, const std::string& sql);

// Form-encodes fields in the order given.
std::string EncodeForm(const Fields& fields);

enum class Backend { Sqlite, Postgres };
std::string BackendName(const ::testing::TestParamInfo<Backend>& info);
inline void PrintTo(Backend b, std::ostream* os) { *os << (b == Backend::Sqlite ? "SQLite" : "PostgreSQL"); }

// One crossrace-web process on a free loopback port with a database of its
// own (a file in a temporary folder, or a PostgreSQL server of its own), and
// a small client for it.
class WebTest : public ::testing::Test {
  protected:
    void SetUp() override { Start(); }
    virtual Backend backend() const { return Backend::Sqlite; }

    // (Re)starts the service on the same database.
    void Start(std::vector<std::string> extraArgs = {});
    void Restart() { Start(lastArgs_); }

    Reply Post(const std::string& path, const Fields& fields, const std::string& token = "") const;
    Reply PostBody(const std::string& path, const std::string& body, const std::string& contentType,
                   const std::string& token = "") const;
    Reply Get(const std::string& path, const std::string& token = "") const;

    Account Guest(const std::string& name = "") const;
    long long Balance(const Account& who) const;
    // A registration as the game sends it, with a request id.
    Reply Register(const Account& who, const std::string& amount, const std::string& requestId) const;

    // The first column of the one row of a query on the test's database, or -1.
    long long Query(const std::string& sql) const;
    // The --db (and, for PostgreSQL, --ticket-key) arguments; the first call
    // on PostgreSQL starts its server and makes the tables.
    std::vector<std::string> DatabaseArgs();

    testing_support::TempDir dir_;
    std::unique_ptr<testing_support::PostgresServer> postgres_;
    std::unique_ptr<testing_support::ServerProcess> server_;
    std::vector<std::string> lastArgs_;
    std::string host_ = "127.0.0.1";
};

// Cases that hold whatever the database: each runs on SQLite and on PostgreSQL.
class OnEachDatabase : public WebTest, public ::testing::WithParamInterface<Backend> {
  protected:
    Backend backend() const override { return GetParam(); }
};

#define CROSSRACE_ON_EACH_DATABASE(suite) \
    INSTANTIATE_TEST_SUITE_P(Db, suite, ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName)

}  // namespace web_testing
