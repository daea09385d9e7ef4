#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "SqliteStorage.h"

namespace crossrace::web::sqlite {

// A prepared statement in use; reset and unbound when it goes, so the cached
// statement is ready for the next call.
class Query {
  public:
    Query(Connection& c, const char* sql) : stmt_(c.Prepared(sql)) {}
    ~Query() {
        if (stmt_) {
            sqlite3_reset(stmt_);
            sqlite3_clear_bindings(stmt_);
        }
    }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    Query& Bind(int i, std::string_view text) {
        if (stmt_) Check(sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Query& Bind(int i, std::int64_t n) {
        if (stmt_) Check(sqlite3_bind_int64(stmt_, i, n));
        return *this;
    }
    Query& BindBlob(int i, std::string_view bytes) {
        if (stmt_) Check(sqlite3_bind_blob(stmt_, i, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Query& BindOptional(int i, const std::optional<std::string>& text) {
        if (!text) {
            if (stmt_) Check(sqlite3_bind_null(stmt_, i));
            return *this;
        }
        return Bind(i, *text);
    }

    // True while there is a row; false when done or failed (see ok()).
    bool Step() {
        if (!stmt_ || !ok_) return false;
        rc_ = sqlite3_step(stmt_);
        if (rc_ == SQLITE_ROW) return true;
        if (rc_ != SQLITE_DONE) ok_ = false;
        return false;
    }
    bool ok() const { return stmt_ && ok_; }
    int rc() const { return rc_; }

    std::string Text(int col) const {
        auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
    }
    std::string Blob(int col) const {
        auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, col));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
    }
    std::int64_t Int(int col) const { return sqlite3_column_int64(stmt_, col); }

  private:
    void Check(int rc) {
        if (rc != SQLITE_OK) ok_ = false;
    }
    sqlite3_stmt* stmt_;
    bool ok_ = true;
    int rc_ = SQLITE_OK;
};

// Runs statements that bind nothing; the error text when one fails.
inline bool Exec(sqlite3* db, const char* sql, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    error = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return false;
}

inline std::int64_t Now() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

// Tokens are ordered by it: sign-ins a second apart must not tie.
inline std::int64_t NowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace crossrace::web::sqlite
