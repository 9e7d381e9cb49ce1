// The form encoder: which bytes pass as themselves and which are written as %xx.
#include <gtest/gtest.h>

#include "tarnwick/platform/net/WebForm.h"

using Platform::Net::WebForm;

// Checks the form encoder at both levels: single values, where a byte either passes unchanged or
// becomes a percent sign with two lower-case hex digits, and whole forms, where encoded names and
// values are joined with = and &.
TEST(WebForm, EncodesEachReservedCharacterAsLowerCaseHex) {
    // The zero byte is built by count, since a literal would give an empty string. 0x80 and 0xff
    // have the top bit set and would come out wrong if a signed char were widened before
    // formatting.
    const std::pair<std::string, std::string> cases[] = {
        {" ", "%20"},    {"@", "%40"},    {"&", "%26"},
        {";", "%3b"},    {":", "%3a"},    {"<", "%3c"},
        {">", "%3e"},    {"=", "%3d"},    {"?", "%3f"},
        {"\"", "%22"},   {"'", "%27"},    {"/", "%2f"},
        {"\\", "%5c"},   {"!", "%21"},    {"#", "%23"},
        {"%", "%25"},    {"+", "%2b"},    {"$", "%24"},
        {",", "%2c"},    {"{", "%7b"},    {"}", "%7d"},
        {"|", "%7c"},    {"^", "%5e"},    {"[", "%5b"},
        {"]", "%5d"},    {"`", "%60"},    {std::string(1, '\0'), "%00"},
        {"\x1f", "%1f"}, {"\x7f", "%7f"}, {"\x80", "%80"},
        {"\xff", "%ff"}, {"\n", "%0a"},
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(out);
        EXPECT_EQ(WebForm::EncodeValue(in), out);
    }
}

TEST(WebForm, OtherPrintableBytesPassAsThemselves) {
    const std::string plain = "abcxyzABCXYZ0189-_.~*()";
    EXPECT_EQ(WebForm::EncodeValue(plain), plain);
    // Every printable byte outside the reserved list.
    const std::string reserved = " @&;:<>=?\"'/\\!#%+$,{}|^[]`";
    // Starts after the space, which the table above covers. A reserved byte must grow to three
    // characters.
    for (int c = 0x21; c <= 0x7E; ++c) {
        std::string s(1, static_cast<char>(c));
        if (reserved.find(static_cast<char>(c)) == std::string::npos)
            EXPECT_EQ(WebForm::EncodeValue(s), s);
        else
            EXPECT_EQ(WebForm::EncodeValue(s).size(), 3u) << s;
    }
}

TEST(WebForm, JoinsFieldsInOrder) {
    WebForm form;
    form.AddField("d", "a b&c");
    // The name is encoded too, giving e%3d, and an empty value still keeps its = sign.
    form.AddField("e=", "");
    EXPECT_EQ(form.Encode(), "d=a%20b%26c&e%3d=");
}
