// A damaged preferences store: what can still be read of it is read, and before anything is
// written the damaged file is kept beside the new store under a name with the time, which
// the log gives.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>

#include "tarnwick/platform/engine/Application.h"
#include "tarnwick/platform/engine/Log.h"
#include "tarnwick/platform/engine/Preferences.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using Platform::Engine::Application;
using Platform::Engine::LogCapture;
using Platform::Engine::Preferences;
using TestSupport::TempFolder;
using ::testing::HasSubstr;
using namespace std::string_literals;  // texts with NUL bytes in them

class PreferencesRecovery : public ::testing::Test {
protected:
    static constexpr const char* kStore = "preferences.json";
    TempFolder temp;  // the data folder
    // Initialised from temp, so it must stay declared after it: members are built in declaration
    // order.
    const fs::path store = temp.Path() / kStore;

    // Preferences is static and outlives the test. The path is set first, so that what is read
    // after the reload comes from this test's folder.
    void SetUp() override {
        Application::SetPersistentDataPath(temp.Path());
        Preferences::Reload();
    }
    void TearDown() override {
        Preferences::Reload();
        Application::Reset();
    }

    // The files kept beside the store, by name.
    std::vector<fs::path> Kept() const {
        std::vector<fs::path> kept;
        // rfind with position 0 can match only at the start of the name, so this is a prefix test;
        // the store itself does not match.
        for (const auto& entry : fs::directory_iterator(temp.Path()))
            if (entry.path().filename().string().rfind("preferences.json.damaged-", 0) == 0)
                kept.push_back(entry.path());
        // Directory iteration has no defined order.
        std::sort(kept.begin(), kept.end());
        return kept;
    }
};

TEST_F(PreferencesRecovery, WhatCanBeReadIsKeptAndTheDamagedFileIsKeptAsideBeforeTheWrite) {
    struct Case {
        const char* what;
        // A std::string and not a C string, since some cases hold NUL bytes; those need the s
        // suffix, or the text would end at the first NUL.
        std::string bytes;
        std::map<std::string, std::string> recovered;  // every key read after the damage
    };
    // Numbers and booleans are expected as their source text, so 2.50 comes back as "2.50" and not
    // "2.5". A null or a nested object has no entry in the expected map.
    const Case cases[] = {
        {"cut off in the middle of a value",
         "{\n\t\"Lang\": \"1\",\n\t\"Name\": \"Ad",
         {{"Lang", "1"}}},
        {"cut off on one line", "{\"Lang\":\"1\"", {{"Lang", "1"}}},
        {"garbage in the middle",
         "{\n\t\"A\": \"x\",\n\t\0\xff garbage\n\t\"Lang\": \"2\"\n}"s,
         {{"A", "x"}, {"Lang", "2"}}},
        {"a broken line between good ones",
         "{\n\t\"Lang\": \"2\",\n\t\"Name\": \"\xff\xfe\",\n\t\"Z\": \"z\"\n}",
         {{"Lang", "2"}, {"Z", "z"}}},
        {"values that are not strings",
         "{\"Lang\": 1, \"On\": true, \"F\": 2.50, \"N\": null, \"O\": {\"x\": \"y\"}}",
         {{"Lang", "1"}, {"On", "true"}, {"F", "2.50"}}},
        {"not an object", "[1, 2]", {}},
        {"binary", "\0\xff\x01"s, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Files kept by the earlier cases would break the checks for none before the write and
        // exactly one after it.
        for (const fs::path& old : Kept()) fs::remove(old);
        temp.Write(kStore, c.bytes);
        Preferences::Reload();
        // The capture starts after the reload and still gets the error, so the damage is reported
        // at the first read, not by Reload.
        LogCapture log;
        EXPECT_EQ(Preferences::HasKey("Lang"), c.recovered.count("Lang") == 1);
        for (const auto& [key, value] : c.recovered)
            EXPECT_EQ(Preferences::GetString(key), value) << key;
        // One error however many keys were read above: the damage is reported once per load, not
        // once per read.
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_THAT(log.Errors()[0], HasSubstr("the store " + store.string() + " is damaged"));
        EXPECT_EQ(temp.Read(kStore), c.bytes);  // nothing is touched before a write
        EXPECT_TRUE(Kept().empty());

        // The first write is what puts the damaged file aside; the reads before it left the folder
        // as it was.
        ASSERT_TRUE(Preferences::SetString("New", "v"));
        std::vector<fs::path> kept = Kept();
        ASSERT_EQ(kept.size(), 1u);
        // regex_match must cover the whole name, so anything added after the final Z would fail
        // here.
        EXPECT_TRUE(std::regex_match(kept[0].filename().string(),
                                     std::regex(R"(preferences\.json\.damaged-\d{8}T\d{6}Z)")))
            << kept[0];
        // The kept copy has the original bytes, including those that could not be read.
        EXPECT_EQ(temp.Read(kept[0].filename().string()), c.bytes);
        EXPECT_TRUE(log.Contains("Preferences: the damaged store " + store.string() +
                                 " was kept as " + kept[0].string()));

        // The new store holds what was recovered and the new value, and reads cleanly.
        Preferences::Reload();
        // A fresh capture, so that the error from the damaged load is not counted against the new
        // store.
        LogCapture reread;
        for (const auto& [key, value] : c.recovered)
            EXPECT_EQ(Preferences::GetString(key), value) << key;
        EXPECT_EQ(Preferences::GetString("New"), "v");
        EXPECT_TRUE(reread.Errors().empty());
    }
}

TEST_F(PreferencesRecovery, AKeptFileIsNeverOverwrittenAndAHealthyStoreIsNeverKept) {
    LogCapture log;
    // The folder starts without a store, so the first write creates it and the second replaces a
    // healthy one; neither keeps a file.
    ASSERT_TRUE(Preferences::SetString("Lang", "0"));
    ASSERT_TRUE(Preferences::SetString("Lang", "1"));
    EXPECT_TRUE(Kept().empty());

    // Two damaged stores within one second keep two files.
    for (const char* bytes : {"{\"Lang\":\"2\"", "{\"Lang\":\"3\""}) {
        // In the second round this overwrites the healthy store that the first round's delete left
        // behind.
        temp.Write(kStore, bytes);
        Preferences::Reload();
        // Deleting a key is a write too, so it also puts the damaged file aside first.
        ASSERT_TRUE(Preferences::DeleteKey("Lang"));
    }
    // The contents are compared, not the names, since names made within one second cannot be told
    // in advance. Sorting makes the order of the files irrelevant.
    std::vector<std::string> contents;
    for (const fs::path& kept : Kept()) contents.push_back(temp.Read(kept.filename().string()));
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"{\"Lang\":\"2\"", "{\"Lang\":\"3\""}));
    // Read again from disk, the key recovered from the second damaged store is gone, so the delete
    // was saved and nothing came back from the kept files.
    Preferences::Reload();
    EXPECT_FALSE(Preferences::HasKey("Lang"));
}

}  // namespace
