#pragma once

#include <string>

#include "PostgresConnection.h"

// The tables on PostgreSQL. Instances never change them as they start: one
// `crossrace-web --db URL --migrate` does, while the others wait on its lock.
namespace crossrace::web::pg::schema {

constexpr int kVersion = 1;

// Brings the tables up to date under an advisory lock, in one transaction.
bool Migrate(Connection& c, std::string& error);

// True when the tables are at this program's version; else error says what to run.
bool Current(Connection& c, std::string& error);

// Every balance must be the sum of its ledger rows.
bool CheckLedger(Connection& c, std::string& error);

}  // namespace crossrace::web::pg::schema
