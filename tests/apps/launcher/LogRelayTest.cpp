// The launcher's log file: each line's time, level and escaped, cut text; the start line of
// a run; the move to "<file>.1" at the limit with one previous file kept.
#include <gtest/gtest.h>

#include <filesystem>

#include "LogRelay.h"
#include "tarnwick/platform/engine/Log.h"
#include "support/TempFolder.h"

using Launcher::LogRelay;
using Platform::Engine::Log;
using Platform::Engine::LogLevel;
namespace fs = std::filesystem;

namespace {

TEST(LauncherLogFile, LinesCarryTimeAndLevelAndStayOneLine) {
    // 2001-09-09T01:46:40.123Z
    const std::int64_t t = 1000000000123;
    const std::pair<std::string, std::string> cases[] = {
        {"plain text", "2001-09-09T01:46:40.123Z info plain text"},
        {"two\nlines\r\tand \x1b[31mred\x7f",
         "2001-09-09T01:46:40.123Z info two\\nlines\\r\\tand "
         "\\x1b[31mred\\x7f"},
        {"", "2001-09-09T01:46:40.123Z info "},
    };
    for (const auto& [text, line] : cases)
        EXPECT_EQ(LogRelay::FileLine(LogLevel::Info, text, t), line);
    EXPECT_EQ(LogRelay::FileLine(LogLevel::Error, "x", 0), "1970-01-01T00:00:00.000Z error x");

    // A body of megabytes is cut, saying how much was left out.
    std::string huge(5 << 20, '\x1b');
    std::string cut = LogRelay::FileLine(LogLevel::Error, huge, t);
    EXPECT_LT(cut.size(), LogRelay::kFileLineLimit + 100);
    EXPECT_EQ(cut.find('\x1b'), std::string::npos);
    EXPECT_NE(cut.find(" more bytes]"), std::string::npos) << cut.substr(cut.size() - 40);

    // Cut between characters, never inside one: 3-byte characters past the limit.
    std::string wide;
    while (wide.size() < 3 * LogRelay::kFileLineLimit) wide += "\xe6\x97\xa5";
    std::string escaped = LogRelay::Escaped(wide);
    std::string kept = escaped.substr(0, escaped.find(" [... "));
    EXPECT_EQ(kept.size() % 3, 0u);
    EXPECT_LE(kept.size(), LogRelay::kFileLineLimit);
    EXPECT_NE(escaped.find(" [... " + std::to_string(wide.size() - kept.size()) + " more bytes]"),
              std::string::npos);
}

TEST(LauncherLogFile, RunsOpenWithAStartLineAndTheFileRotatesAtItsLimit) {
    TestSupport::TempFolder temp;
    const fs::path dir = temp.Path();
    fs::path file = dir / "launcher.log";
    const std::uint64_t limit = 2048;
    for (int run = 0; run < 3; ++run) {
        LogRelay relay({file, limit, "run " + std::to_string(run) + " started"});
        for (int i = 0; i < 40; ++i)
            Log::Error("retry " + std::to_string(run) + "." + std::to_string(i));
        EXPECT_EQ(relay.Take().size(), 40u);  // the presenter still gets every line
    }
    ASSERT_TRUE(fs::exists(file));
    ASSERT_TRUE(fs::exists(dir / "launcher.log.1"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
    EXPECT_LE(fs::file_size(file), limit);
    EXPECT_LE(fs::file_size(dir / "launcher.log.1"), limit);
    std::string now = temp.Read("launcher.log.1") + temp.Read("launcher.log");
    EXPECT_NE(now.find("Z error retry 2.39\n"), std::string::npos);  // the newest line is kept
    EXPECT_NE(now.find("Z info run 2 started\n"), std::string::npos);
    EXPECT_EQ(now.find("retry 0.0\n"), std::string::npos);  // the oldest went
}

}  // namespace
