#pragma once

#include <libpq-fe.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace crossrace::web::pg {

// Values bound to $1, $2, ... in order; text, or binary for bytea. Nothing
// from outside is ever spliced into the statement's text.
class Params {
  public:
    Params& Text(std::string_view s);
    Params& Int(std::int64_t n) { return Text(std::to_string(n)); }
    Params& Bytes(std::string_view b);
    Params& Null();
    Params& Optional(const std::optional<std::string>& s) { return s ? Text(*s) : Null(); }
    // Empty is NULL: a match id or winner that is not there.
    Params& TextOrNull(const std::string& s) { return s.empty() ? Null() : Text(s); }

    int size() const { return static_cast<int>(values_.size()); }
    const char* const* values() const { return pointers_.data(); }
    const int* lengths() const { return lengths_.data(); }
    const int* formats() const { return formats_.data(); }

  private:
    Params& Add(std::optional<std::string> value, int format);
    std::vector<std::optional<std::string>> values_;
    std::vector<const char*> pointers_;
    std::vector<int> lengths_, formats_;
};

// A text[] literal of these strings, each quoted, for `= ANY ($n::text[])`.
std::string ArrayLiteral(const std::vector<std::string>& items);

// One statement's outcome; rows come as text.
class Result {
  public:
    explicit Result(PGresult* r) : r_(r, &PQclear) {}

    bool ok() const;  ///< the statement ran (with or without rows)
    int rows() const { return r_ ? PQntuples(r_.get()) : 0; }
    long affected() const;  ///< rows an INSERT, UPDATE or DELETE touched
    std::string Text(int row, int col) const;
    std::string Bytes(int row, int col) const;  ///< a bytea column
    std::int64_t Int(int row, int col) const;
    bool IsNull(int row, int col) const { return PQgetisnull(r_.get(), row, col) != 0; }

    std::string state() const;       ///< SQLSTATE, empty on success
    std::string constraint() const;  ///< the constraint a violation names
    std::string message() const;
    // Worth running the whole transaction again: it lost to a concurrent one.
    bool Retryable() const;

  private:
    std::unique_ptr<PGresult, decltype(&PQclear)> r_;
};

// One libpq connection, used by one thread at a time.
class Connection {
  public:
    // nullptr, with libpq's reason in error, when it cannot connect.
    static std::unique_ptr<Connection> Open(const std::string& url, std::string& error);
    ~Connection() { PQfinish(c_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Prepared on its first run on this connection: later runs skip parsing and planning.
    Result Run(const char* sql, const Params& params = {});
    bool Exec(const char* sql, std::string& error);  ///< statements that bind nothing
    bool broken() const { return PQstatus(c_) != CONNECTION_OK; }

  private:
    explicit Connection(PGconn* c) : c_(c) {}
    PGconn* c_;
    std::unordered_map<const char*, std::string> prepared_;  ///< statement text (a literal) to its name
};

}  // namespace crossrace::web::pg
