// Fuzz target of the preferences file as it is read back at start-up, damaged
// or not: any text is a store or a refusal, never a crash, and a store read
// from it is saved as text that reads back to the same store.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/prefs/Preferences.h"

using engine::Preferences;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto values = Preferences::Parse(std::string(reinterpret_cast<const char*>(data), size));
    if (!values) return 0;
    auto again = Preferences::Parse(Preferences::Serialize(*values));
    if (!again || *again != *values) std::abort();
    return 0;
}
