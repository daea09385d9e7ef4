#pragma once

#include <map>
#include <optional>
#include <string>
#include <variant>

namespace engine {

// The preferences store: text and integer values by key, kept in one file
// that only its owner may read (it holds the login token). Every change is
// written at once, atomically: a new file is written and renamed over the old
// one, so a crash leaves either the old or the new file, whole. A damaged file
// is logged, kept aside as "<file>.damaged", and replaced by an empty store.
//
// Until Open is called the store lives in memory only.
class Preferences {
public:
    // $XDG_DATA_HOME/crossrace/preferences.json, or ~/.local/share/... .
    static std::string DefaultPath();
    // Loads the file (an absent file is an empty store). Returns false when the
    // file was damaged or could not be read; one that could not be read is left
    // as it is and the store stays in memory.
    static bool Open(const std::string& path);
    // Forgets the file and every value: an empty store in memory.
    static void OpenInMemory();
    // Keeps the values and forgets the file: later changes stay in memory.
    static void Detach();
    static const std::string& Path();

    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    static int GetInt(const std::string& key, int defaultValue = 0);
    static bool HasKey(const std::string& key);
    static void SetString(const std::string& key, const std::string& value);
    static void SetInt(const std::string& key, int value);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();

    // Writes the store now; false (and an error line) when it cannot.
    static bool Save();

    // The file's text for a store, and a store read back from text (nullopt
    // when the text is not a preferences file). Exposed for tests and fuzzing.
    using Value = std::variant<std::string, int>;
    using Values = std::map<std::string, Value>;
    static std::string Serialize(const Values& values);
    static std::optional<Values> Parse(const std::string& text);
};

}  // namespace engine
