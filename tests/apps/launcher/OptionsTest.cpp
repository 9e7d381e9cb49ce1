// The launcher's command line: each flag and its value, and the refusals with their
// messages.
#include <gtest/gtest.h>

#include "Options.h"

using Launcher::Options;
using Launcher::OptionsParser;

namespace {

TEST(LauncherOptions, EveryFlagSetsItsField) {
    Options o =
        OptionsParser::Parse({"--data", "/tmp/d", "--resources", "/r", "--package-dir", "/p",
                              "--headless", "--answer", "right,Retry", "--answer", "left",
                              "--max-seconds", "2.5", "--lang", "1", "--quiet", "--host-stall"});
    EXPECT_EQ(o.DataDir, "/tmp/d");
    EXPECT_EQ(o.ResourcesDir, "/r");
    EXPECT_EQ(o.PackageDir, "/p");
    EXPECT_TRUE(o.Headless);
    EXPECT_EQ(o.Answers, (std::vector<std::string>{"right", "Retry", "left"}));
    EXPECT_EQ(o.MaxSeconds, 2.5);
    EXPECT_EQ(o.Lang, 1);
    EXPECT_TRUE(o.Quiet);
    EXPECT_TRUE(o.HostStall);
    EXPECT_FALSE(o.HostDown);
    EXPECT_TRUE(OptionsParser::Parse({"--host-down"}).HostDown);
    EXPECT_FALSE(o.Help);
    EXPECT_TRUE(o.VersionUrl.empty());

    Options none = OptionsParser::Parse({});
    EXPECT_FALSE(none.Headless);
    EXPECT_FALSE(none.MaxSeconds);
    EXPECT_FALSE(none.Lang);
    EXPECT_TRUE(none.Answers.empty());

    // A flag given twice keeps its last value; --version stops the checks like --help.
    Options twice = OptionsParser::Parse({"--lang", "2", "--lang", "0", "--log-limit", "4096"});
    EXPECT_EQ(twice.Lang, 0);
    EXPECT_EQ(twice.LogLimit, 4096u);
    EXPECT_EQ(none.LogLimit, Options::kDefaultLogLimit);
    EXPECT_TRUE(OptionsParser::Parse({"--version", "--lang", "9"}).Version);

    Options real = OptionsParser::Parse({"--version-url", "http://127.0.0.1:8600/"});
    EXPECT_EQ(real.VersionUrl, "http://127.0.0.1:8600");  // no trailing slash before the path
    EXPECT_EQ(OptionsParser::Parse({"--package-url", "https://cdn.example/ab"}).PackageUrl,
              "https://cdn.example/ab");
}

TEST(LauncherOptions, BadArgumentsAreRefusedWithAReason) {
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"--data"}, "missing value after --data"},
        {{"--max-seconds", "0"}, "--max-seconds needs a number of seconds above 0"},
        {{"--max-seconds", "ten"}, "--max-seconds needs a number"},
        {{"--lang", "3"}, "--lang must be 0, 1 or 2"},
        {{"--lang", "x"}, "--lang needs a whole number"},
        {{"--answer", "left,,right"}, "--answer has an empty answer"},
        {{"--version-url", "ftp://x"}, "--version-url needs an http:// or https:// address"},
        {{"--version-url", "http://a", "--package-url", "http://b"},
         "--package-url cannot be used"},
        {{"--package-url", "http://b", "--host-stall"},
         "--host-stall needs the embedded package host"},
        {{"--version-url", "http://a", "--host-down"},
         "--host-down needs the embedded package host"},
        {{"--host-down", "--host-stall"}, "cannot be used together"},
        {{"--version-url", "http://a", "--package-dir", "/p"}, "--package-dir needs the embedded"},
        {{"--log-limit", "1023"}, "--log-limit must be at least 1024 bytes"},
        {{"--log-limit", "1k"}, "--log-limit needs a whole number"},
        {{"--headless", "stray"}, "unexpected argument stray"},
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(message);
        try {
            OptionsParser::Parse(args);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

TEST(LauncherOptions, HelpDescribesEveryFlag) {
    EXPECT_TRUE(OptionsParser::Parse({"--help"}).Help);
    std::string usage = OptionsParser::Usage();
    for (const char* flag :
         {"--version-url", "--package-url", "--data", "--resources", "--package-dir", "--headless",
          "--answer", "--max-seconds", "--lang", "--quiet", "--host-stall", "--host-down",
          "--log-limit", "--version", "--help"})
        EXPECT_NE(usage.find(std::string("  ") + flag + " "), std::string::npos) << flag;
}

}  // namespace
