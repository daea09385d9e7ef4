// Fuzz target of the preferences file as it is read back at start-up, damaged
// or not: any text is a store or a refusal, never a crash; a number is kept
// only as the number the file holds; and a store read from it is saved as
// text that reads back to the same store.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/prefs/Preferences.h"

using engine::Preferences;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    auto values = Preferences::Parse(text);
    if (!values) return 0;
    auto file = nlohmann::json::parse(text)["values"];
    for (auto& [key, value] : *values)
        if (auto* i = std::get_if<int>(&value); i && file[key]["int"].get<double>() != static_cast<double>(*i))
            std::abort();
    auto again = Preferences::Parse(Preferences::Serialize(*values));
    if (!again || *again != *values) std::abort();
    return 0;
}
