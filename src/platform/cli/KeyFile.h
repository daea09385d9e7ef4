#pragma once

#include <string>

namespace engine::cli {

// The key in FILE (its first line, at least 32 characters) that the services
// share; returns why it cannot be had, or "" with KEY set.
std::string ReadServiceKey(const std::string& file, std::string& key);

}  // namespace engine::cli
