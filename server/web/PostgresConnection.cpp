#include "PostgresConnection.h"

#include <cstdlib>
#include <cstring>

namespace crossrace::web::pg {

Params& Params::Add(std::optional<std::string> value, int format) {
    values_.push_back(std::move(value));
    formats_.push_back(format);
    // The strings may have moved as the vector grew: point at them afresh.
    pointers_.clear();
    lengths_.clear();
    for (const auto& v : values_) {
        pointers_.push_back(v ? v->data() : nullptr);
        lengths_.push_back(v ? static_cast<int>(v->size()) : 0);
    }
    return *this;
}

Params& Params::Text(std::string_view s) {
    return Add(std::string(s), 0);
}

Params& Params::Bytes(std::string_view b) {
    return Add(std::string(b), 1);
}

Params& Params::Null() {
    return Add(std::nullopt, 0);
}

std::string ArrayLiteral(const std::vector<std::string>& items) {
    std::string out = "{";
    for (const std::string& item : items) {
        if (out.size() > 1) out += ',';
        out += '"';
        for (char ch : item) {
            if (ch == '"' || ch == '\\') out += '\\';
            out += ch;
        }
        out += '"';
    }
    return out + "}";
}

bool Result::ok() const {
    if (!r_) return false;
    ExecStatusType s = PQresultStatus(r_.get());
    return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
}

long Result::affected() const {
    const char* n = r_ ? PQcmdTuples(r_.get()) : "";
    return *n ? std::strtol(n, nullptr, 10) : 0;
}

std::string Result::Text(int row, int col) const {
    return std::string(PQgetvalue(r_.get(), row, col), static_cast<std::size_t>(PQgetlength(r_.get(), row, col)));
}

std::string Result::Bytes(int row, int col) const {
    std::size_t n = 0;
    unsigned char* raw =
        PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(r_.get(), row, col)), &n);
    if (!raw) return {};
    std::string out(reinterpret_cast<const char*>(raw), n);
    PQfreemem(raw);
    return out;
}

std::int64_t Result::Int(int row, int col) const {
    return std::strtoll(PQgetvalue(r_.get(), row, col), nullptr, 10);
}

std::string Result::state() const {
    const char* s = r_ ? PQresultErrorField(r_.get(), PG_DIAG_SQLSTATE) : nullptr;
    return s ? s : "";
}

std::string Result::constraint() const {
    const char* s = r_ ? PQresultErrorField(r_.get(), PG_DIAG_CONSTRAINT_NAME) : nullptr;
    return s ? s : "";
}

std::string Result::message() const {
    return r_ ? PQresultErrorMessage(r_.get()) : "no result (out of memory or the connection is gone)";
}

bool Result::Retryable() const {
    std::string s = state();
    return s == "40001" || s == "40P01";  // serialization failure, deadlock
}

std::unique_ptr<Connection> Connection::Open(const std::string& url, std::string& error) {
    PGconn* c = PQconnectdb(url.c_str());
    if (!c || PQstatus(c) != CONNECTION_OK) {
        error = c ? PQerrorMessage(c) : "out of memory";
        while (!error.empty() && error.back() == '\n') error.pop_back();
        PQfinish(c);
        return nullptr;
    }
    return std::unique_ptr<Connection>(new Connection(c));
}

Result Connection::Run(const char* sql, const Params& params) {
    auto it = prepared_.find(sql);
    if (it == prepared_.end()) {
        std::string name = "s" + std::to_string(prepared_.size());
        Result made(PQprepare(c_, name.c_str(), sql, params.size(), nullptr));
        if (!made.ok()) return made;
        it = prepared_.emplace(sql, std::move(name)).first;
    }
    return Result(
        PQexecPrepared(c_, it->second.c_str(), params.size(), params.values(), params.lengths(), params.formats(), 0));
}

bool Connection::Exec(const char* sql, std::string& error) {
    Result r(PQexec(c_, sql));
    if (r.ok()) return true;
    error = r.message();
    while (!error.empty() && error.back() == '\n') error.pop_back();
    return false;
}

}  // namespace crossrace::web::pg
