#pragma once

#include <string>

namespace crossrace::web {

// Reads a SQLite write-ahead log (the -wal file) as SQLite will on opening
// it, before it does. SQLite stops at the first frame whose checksum fails
// and silently drops everything after it. After a crash that is right for a
// torn last transaction, which was never answered; but when a whole
// transaction of the same log follows the broken frame, commits that were
// answered (each was on disk before its reply) would be dropped, and this
// returns false with what to do in error. A missing or empty log passes.
bool LogIsWhole(const std::string& walPath, std::string& error);

}  // namespace crossrace::web
