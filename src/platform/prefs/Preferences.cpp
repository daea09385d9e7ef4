/*
 * Holds the process's preferences in one map and mirrors it to a JSON file. Open chooses the file
 * and fills the map, the getters read the map alone, and a setter that changes something calls
 * Save, which writes the whole map to a temporary file and renames it into place. An empty path in
 * the shared Store means memory only: Save then reports success without touching the disk.
 */
#include "platform/prefs/Preferences.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/log/Log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {
struct Store {
    std::string path;  // empty: memory only
    Preferences::Values values;
};

// Built on first use, so a getter called before Open finds an empty store with no path.
Store& S() {
    static Store store;
    return store;
}

// write may take less than it was given: of 100 bytes it may take 60, and the next round offers
// the last 40. A signal before anything was written is retried; on another error errno is left for
// the caller's message.
bool WriteAll(int fd, const std::string& data) {
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// A process that dies before its rename leaves its temporary behind, and since the name ends in
// the process id, a later run would seldom overwrite it.
void RemoveStaleTemporaries(const fs::path& file) {
    std::error_code ec;
    auto prefix = file.filename().string() + ".tmp.";
    for (auto& entry : fs::directory_iterator(file.parent_path(), ec))
        if (entry.path().filename().string().rfind(prefix, 0) == 0) fs::remove(entry.path(), ec);
}
}  // namespace

std::string Preferences::DefaultPath() {
    // A variable that is set but empty counts as unset; without HOME the path starts at the
    // working directory.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    fs::path base;
    if (xdg && *xdg) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = fs::path(home && *home ? home : ".") / ".local" / "share";
    }
    return (base / "crossrace" / "preferences.json").string();
}

std::string Preferences::Serialize(const Values& values) {
    nlohmann::json obj = nlohmann::json::object();
    // The member name records the type, so the text "5" and the number 5 come back as what they
    // were.
    for (auto& [key, value] : values) {
        if (auto* s = std::get_if<std::string>(&value))
            obj[key] = {{"text", *s}};
        else
            obj[key] = {{"int", std::get<int>(value)}};
    }
    nlohmann::json doc = {{"format", 1}, {"values", obj}};
    // Replace bad UTF-8 rather than fail: a value must never stop a save.
    return doc.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// All or nothing: one bad entry rejects the whole text, so a caller never gets half a store.
std::optional<Preferences::Values> Preferences::Parse(const std::string& text) {
    // With exceptions off, a syntax error gives a discarded value, tested next.
    auto doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    auto format = doc.find("format");
    auto values = doc.find("values");
    if (format == doc.end() || !format->is_number_integer() || *format != 1) return std::nullopt;
    if (values == doc.end() || !values->is_object()) return std::nullopt;
    Values out;
    for (auto& [key, entry] : values->items()) {
        if (!entry.is_object() || entry.size() != 1) return std::nullopt;
        if (auto t = entry.find("text"); t != entry.end() && t->is_string()) {
            out[key] = t->get<std::string>();
        } else if (auto i = entry.find("int"); i != entry.end() && i->is_number_integer()) {
            // An unsigned number past INT64_MAX would wrap to a negative long long: read it as unsigned.
            bool inRange = i->is_number_unsigned() ? i->get<unsigned long long>() <= INT_MAX
                                                   : i->get<long long>() >= INT_MIN && i->get<long long>() <= INT_MAX;
            // 2147483647 passes; 2147483648 rejects the text rather than being clamped.
            if (!inRange) return std::nullopt;
            out[key] = i->get<int>();
        } else {
            return std::nullopt;
        }
    }
    return out;
}

bool Preferences::Open(const std::string& path) {
    auto& s = S();
    // The old values go before anything can fail, so no outcome mixes two files.
    s.path = path;
    s.values.clear();
    fs::path file(path);
    std::error_code ec;
    if (file.has_parent_path()) {
        fs::create_directories(file.parent_path(), ec);
        ::chmod(file.parent_path().c_str(), 0700);
        RemoveStaleTemporaries(file);
    }
    bool there = fs::exists(file, ec);
    // Absent without an error is a first run. If the lookup itself failed, the file may exist, so
    // that case goes on to the unreadable branch.
    if (!there && !ec) return true;

    std::ifstream in;
    std::stringstream buffer;
    // A directory of that name also counts as unreadable.
    bool readable = there && fs::is_regular_file(file, ec);
    if (readable) {
        in.open(file, std::ios::binary);
        if (in.is_open()) buffer << in.rdbuf();
        readable = in.is_open() && !in.bad();
    }
    if (!readable) {
        // Saving over a file that could not be read would lose what it holds:
        // this run keeps its preferences in memory and leaves the file alone.
        s.path.clear();
        Log::Error("Preferences file " + path +
                   " could not be read; starting with empty preferences that are not saved, the file is left as it is");
        return false;
    }
    if (auto values = Parse(buffer.str())) {
        s.values = std::move(*values);
        return true;
    }
    // The path stays set, so the next change writes a new file under the original name.
    std::string kept = path + ".damaged";
    fs::rename(file, kept, ec);
    Log::Error("Preferences file " + path + " is damaged; starting with empty preferences (the damaged file is kept as " +
               kept + ")");
    return false;
}

void Preferences::OpenInMemory() {
    S().path.clear();
    S().values.clear();
}

void Preferences::Detach() { S().path.clear(); }

const std::string& Preferences::Path() { return S().path; }

std::string Preferences::GetString(const std::string& key, const std::string& defaultValue) {
    auto& v = S().values;
    auto it = v.find(key);
    if (it == v.end()) return defaultValue;
    // A value of the other type gives the default; nothing is converted.
    if (auto* str = std::get_if<std::string>(&it->second)) return *str;
    return defaultValue;
}

int Preferences::GetInt(const std::string& key, int defaultValue) {
    auto& v = S().values;
    auto it = v.find(key);
    if (it == v.end()) return defaultValue;
    if (auto* i = std::get_if<int>(&it->second)) return *i;
    return defaultValue;
}

bool Preferences::HasKey(const std::string& key) { return S().values.count(key) != 0; }

void Preferences::SetString(const std::string& key, const std::string& value) {
    auto& v = S().values;
    auto it = v.find(key);
    // An unchanged value costs no disk write. The variant compares its type too, so replacing a
    // number by text counts as a change. If the save fails, the new value still holds in memory.
    if (it != v.end() && it->second == Value(value)) return;
    v[key] = value;
    Save();
}

void Preferences::SetInt(const std::string& key, int value) {
    auto& v = S().values;
    auto it = v.find(key);
    if (it != v.end() && it->second == Value(value)) return;
    v[key] = value;
    Save();
}

void Preferences::DeleteKey(const std::string& key) {
    if (S().values.erase(key)) Save();
}

void Preferences::DeleteAll() {
    S().values.clear();
    Save();
}

bool Preferences::Save() {
    auto& s = S();
    if (s.path.empty()) return true;
    std::string data = Serialize(s.values);
    // In the same directory as the target, as rename cannot cross file systems.
    std::string tmp = s.path + ".tmp." + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        Log::Error("Preferences could not be saved to " + s.path + ": " + std::strerror(errno));
        return false;
    }
    // The data must reach the disk before the rename, or a crash could leave the new name on an
    // incomplete file.
    bool ok = WriteAll(fd, data) && ::fsync(fd) == 0;
    // close comes first in the expression, so the descriptor is released even when writing failed.
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::rename(tmp.c_str(), s.path.c_str()) != 0) {
        Log::Error("Preferences could not be saved to " + s.path + ": " + std::strerror(errno));
        ::unlink(tmp.c_str());
        return false;
    }
    // Make the rename itself durable.
    fs::path dir = fs::path(s.path).parent_path();
    // A bare file name has no parent path; its directory is the working one.
    if (dir.empty()) dir = ".";
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

}  // namespace engine
