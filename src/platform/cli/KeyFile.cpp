#include "platform/cli/KeyFile.h"

#include <fstream>

namespace engine::cli {

std::string ReadServiceKey(const std::string& file, std::string& key) {
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line)) return "cannot read the service key from " + file;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.size() < 32) return "the service key in " + file + " is shorter than 32 characters";
    key = line;
    return "";
}

}  // namespace engine::cli
