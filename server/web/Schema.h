#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

// The database's tables, their upgrades and the checks made before serving.
namespace crossrace::web::schema {

constexpr int kVersion = 4;

// Creates the tables or brings them up to date, in one transaction.
bool Migrate(sqlite3* db, std::string& error);

// Every balance must be the sum of its ledger rows; false, with what the
// operator should do in error, when one is not.
bool CheckLedger(sqlite3* db, std::string& error);

// Marks the file as in use; refuses a file whose last run crashed and whose
// log (the -wal file) is gone. walWasThere: seen before SQLite opened it.
bool OpenRun(sqlite3* db, bool walWasThere, std::string& error);
// A clean stop: nothing is missing from the main file once it closes.
void CloseRun(sqlite3* db);

}  // namespace crossrace::web::schema
