#include <gtest/gtest.h>

#include "platform/cli/CommandLine.h"

using engine::cli::CommandLine;

namespace {

// Two options that refuse "bad", declared in the opposite order to how the
// cases give them, a flag, and a repeatable option.
struct Line {
    bool quiet = false;
    std::string level, name;
    std::vector<std::string> tags;
    CommandLine line{[](const std::string& a) { return "unknown argument '" + a + "'"; }};

    Line() {
        line.Flag("-q,--quiet", quiet);
        line.Value("--name", "a name", [this](const std::string& v) { return Keep(name, v, "--name"); });
        line.Value("--level", "a level", [this](const std::string& v) { return Keep(level, v, "--level"); });
        line.Value("--tag", [this](const std::string& v) {
            tags.push_back(v);
            return std::string();
        });
    }
    static std::string Keep(std::string& out, const std::string& v, const char* option) {
        if (v == "bad") return std::string(option) + " refuses bad";
        out = v;
        return "";
    }
};

}  // namespace

TEST(CommandLineParser, TakesFlagsValuesInBothSpellingsAndRepeatsInOrder) {
    Line l;
    std::string error;
    ASSERT_TRUE(l.line.Parse({"-q", "--level=3", "--name", "-x", "--tag", "a", "--tag", "b"}, error)) << error;
    EXPECT_TRUE(l.quiet);
    EXPECT_EQ(l.level, "3");
    EXPECT_EQ(l.name, "-x");  // a value is taken as it stands, dash or not
    EXPECT_EQ(l.tags, (std::vector<std::string>{"a", "b"}));
}

TEST(CommandLineParser, RefusesTheFirstBadArgumentInTheProgramsWords) {
    struct Case {
        std::vector<std::string> args;
        const char* reason;
    };
    const Case cases[] = {
        {{"--level", "bad", "--name", "bad"}, "--level refuses bad"},
        {{"--name", "bad", "--level", "bad"}, "--name refuses bad"},
        {{"--quiet", "--name"}, "--name needs a name"},
        {{"--tag"}, "--tag needs a value"},
        {{"--fly", "high"}, "unknown argument '--fly'"},
        {{"stray"}, "unknown argument 'stray'"},
    };
    for (const auto& c : cases) {
        Line l;
        std::string error;
        EXPECT_FALSE(l.line.Parse(c.args, error)) << c.reason;
        EXPECT_EQ(error, c.reason);
    }
}
