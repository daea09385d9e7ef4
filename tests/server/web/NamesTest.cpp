// The canonical form of display names: one key for every way of writing
// what reads as one name, and names that hide or mix what they show refused.
#include <gtest/gtest.h>

#include <set>

#include "Names.h"

using crossrace::web::names::Key;

namespace {

std::optional<std::string> KeyOf(const std::string& name) {
    std::string why;
    auto key = Key(name, why);
    if (!key) {
        EXPECT_FALSE(why.empty()) << name;
    }
    return key;
}

TEST(Names, WaysOfWritingOneNameShareItsKey) {
    struct Case {
        const char* what;
        std::string taken, other;
    } cases[] = {
        {"ASCII case", "Anna", "aNNA"},
        {"Unicode case", "\xC3\x84rger", "\xC3\xA4RGER"},                                     // Ärger, äRGER
        {"final and capital sigma", "\xCE\xA3\xCE\x9F\xCE\xA3", "\xCF\x83\xCE\xBF\xCF\x82"},  // ΣΟΣ, σος
        {"composed and decomposed", "\xC3\x84rger", "A\xCC\x88rger"},
        {"a combining mark more", "Anna", "Ann\xC3\xA1"},  // Anná
        {"full-width letters", "Anna", "\xEF\xBC\xA1\xEF\xBD\x8E\xEF\xBD\x8E\xEF\xBD\x81"},
        {"a ligature", "Staffan",
         "Sta\xEF\xAC\x80"
         "an"},                                                                            // ﬀ
        {"Cyrillic look-alikes, one script", "Paco", "\xD0\xA0\xD0\xB0\xD1\x81\xD0\xBE"},  // Расо
        {"digit for letter", "Oli", "0li"},
        {"rn for m", "Mia", "rnia"},
        {"two spaces for one", "Ann Lee", "Ann  Lee"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto taken = KeyOf(c.taken);
        const auto other = KeyOf(c.other);
        ASSERT_TRUE(taken && other);
        EXPECT_EQ(*taken, *other);
    }
}

TEST(Names, NamesThatHideOrMixWhatTheyShowAreRefused) {
    struct Case {
        const char* what;
        std::string name;
    } cases[] = {
        {"zero-width space", "An\xE2\x80\x8Bna"},
        {"zero-width joiner", "An\xE2\x80\x8Dna"},
        {"right-to-left override",
         "\xE2\x80\xAE"
         "annA"},
        {"left-to-right mark", "Anna\xE2\x80\x8E"},
        {"soft hyphen", "An\xC2\xADna"},
        {"Hangul filler", "Anna\xE3\x85\xA4"},
        {"no-break space", "Ann\xC2\xA0Lee"},
        {"Cyrillic a among Latin", "\xD0\x90nna"},
        {"Greek omicron among Latin",
         "B\xCE\xBF"
         "b"},
        {"digits of two systems", "Ann1\xD9\xA3"},
        {"a private-use character", "Ann\xEE\x80\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(KeyOf(c.name).has_value());
    }
}

TEST(Names, DistinctNamesInOneScriptOrTheUsualMixesAreTheirOwn) {
    const std::string names[] = {
        "Anna",
        "Anya",
        "Jos\xC3\xA9 Luis",
        "\xE3\x81\x95\xE3\x81\x8F\xE3\x82\x89",  // さくら
        "Ann\xE6\x9D\x8E",                       // Latin with Han
        "\xD0\x9C\xD0\xB8\xD1\x88\xD0\xB0",      // Миша
        "Guest1234",
        "Ann \xF0\x9F\x98\x80",  // with an emoji
    };
    std::set<std::string> keys;
    for (const auto& name : names) {
        const auto key = KeyOf(name);
        ASSERT_TRUE(key.has_value()) << name;
        EXPECT_TRUE(keys.insert(*key).second) << name;
    }
}

}  // namespace
