#include "Form.h"

#include <gtest/gtest.h>

using crossrace::web::Form;

TEST(Form, DecodesFieldsAsBrowsersAndLibcurlWriteThem) {
    struct Case {
        const char* body;
        const char* field;
        std::optional<std::string> value;
    } cases[] = {
        {"name=Ana+Lu", "name", "Ana Lu"},
        {"name=Ana%20Lu%2B", "name", "Ana Lu+"},
        {"notes=%C3%A9t%C3%A9", "notes", "\xC3\xA9t\xC3\xA9"},
        {"a=1&a=2", "a", "1"},      // the first of a repeated field
        {"x=%zz%4", "x", "%zz%4"},  // a broken escape stands as written
        {"flag&b=2", "flag", ""},   // a field without '='
        {"&&b=%3D%26&", "b", "=&"},
        {"player_id=p1", "play", std::nullopt},  // no prefix matches
        {"", "name", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(Form::Parse(c.body).Get(c.field), c.value) << c.body;
}
