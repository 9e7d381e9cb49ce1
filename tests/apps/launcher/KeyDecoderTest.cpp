// Terminal input bytes to launcher input: keys, SGR mouse presses, sequences split across
// reads, and bytes that mean nothing.
#include <gtest/gtest.h>

#include "KeyDecoder.h"

using Launcher::InputEvent;
using Launcher::KeyDecoder;
using Kind = InputEvent::Kind;

namespace {

TEST(KeyDecoder, DecodesKeysAndMousePresses) {
    const std::pair<const char*, std::vector<InputEvent>> cases[] = {
        {"\x1b[D\x1b[C", {{Kind::Left}, {Kind::Right}}},
        {"\x1bOD\x1bOC", {{Kind::Left}, {Kind::Right}}},  // application cursor mode
        {"12", {{Kind::Choose, 1}, {Kind::Choose, 2}}},
        {"\r\n\t", {{Kind::Press}, {Kind::Press}, {Kind::Next}}},
        {"qQ\x03", {{Kind::Quit}, {Kind::Quit}, {Kind::Interrupt}}},
        {"\x1b[<0;12;7M", {{Kind::Click, 0, 12, 7}}},
        {"\x1b[<0;12;7m", {}},         // a release
        {"\x1b[<2;12;7M", {}},         // the right button
        {"\x1b[<32;12;7M", {}},        // motion
        {"\x1b[<64;12;7M", {}},        // the wheel
        {"\x1b[A\x1b[B\x1b[3~x", {}},  // up, down, delete, a letter
        {"\x1b[<0;1x", {}},            // a broken report
        {"\x1bq", {{Kind::Quit}}},     // a lone Escape before a key
    };
    for (const auto& [bytes, expected] : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(bytes)));
        KeyDecoder d;
        EXPECT_EQ(d.Feed(bytes), expected);
    }
}

TEST(KeyDecoder, ASequenceSplitAcrossReadsWaitsForItsRest) {
    KeyDecoder d;
    EXPECT_TRUE(d.Feed("\x1b").empty());
    EXPECT_TRUE(d.Feed("[<0;4").empty());
    EXPECT_EQ(d.Feed(";9M1"), (std::vector<InputEvent>{{Kind::Click, 0, 4, 9}, {Kind::Choose, 1}}));
    EXPECT_TRUE(d.Feed("\x1b[").empty());
    d.Flush();
    EXPECT_EQ(d.Feed("D"), std::vector<InputEvent>{});  // the rest of a dropped sequence
}

}  // namespace
