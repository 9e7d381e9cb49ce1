// The analytics service: the dependency check and its continuations, events and crash
// reports in the data folder, and the fatal report of an uncaught error.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tarnwick/platform/analytics/AnalyticsApp.h"
#include "tarnwick/platform/analytics/AnalyticsEvents.h"
#include "tarnwick/platform/analytics/CrashReports.h"
#include "tarnwick/platform/engine/Application.h"
#include "support/TempFolder.h"

using namespace Platform::Analytics;
using Platform::Engine::Application;

namespace {

// Runs the analytics service against a temporary data folder. Dependency checks and their
// continuations run on worker threads, so the tests wait for the service to be idle before they
// look at a result. Events and crash reports go below the same folder. The service's state and the
// data path are shared by the process and are reset after each test.
class AnalyticsAppTest : public ::testing::Test {
protected:
    void SetUp() override { Application::SetPersistentDataPath(m_Dir.Path()); }
    void TearDown() override {
        AnalyticsApp::ResetForTests();
        // The wait stands between the two resets: work still running may use the data path, and
        // the folder itself is removed after this method.
        EXPECT_TRUE(AnalyticsApp::WaitForIdleForTests());
        Application::Reset();
    }
    // Runs a check to its end and returns what its continuation saw.
    DependencyCheck Finish(DependencyCheck check) {
        // Being idle includes the continuations, so those attached before this call have run when
        // it returns.
        EXPECT_TRUE(AnalyticsApp::WaitForIdleForTests());
        EXPECT_TRUE(check.IsCompleted());
        return check;
    }
    TestSupport::TempFolder m_Dir;
};

TEST_F(AnalyticsAppTest, CheckIsAvailableWhenTheFolderCanBeWritten) {
    // Atomic because a worker writes it and the test thread reads it.
    std::atomic<bool> onWorker{false};
    auto main = std::this_thread::get_id();
    auto check = AnalyticsApp::CheckAndFixDependenciesAsync();
    // The check may already have ended or may still run at this point; either way the continuation
    // must see it completed. It refers to locals of this test, so it has to finish before the test
    // returns.
    check.ContinueWith([&](const DependencyCheck& c) {
        onWorker = std::this_thread::get_id() != main && c.IsCompleted();
    });
    Finish(check);
    EXPECT_EQ(check.Status(), DependencyStatus::Available);
    EXPECT_TRUE(onWorker);
    // A continuation attached after the end runs on a worker too.
    onWorker = false;
    check.ContinueWith(
        [&](const DependencyCheck&) { onWorker = std::this_thread::get_id() != main; });
    EXPECT_TRUE(AnalyticsApp::WaitForIdleForTests());
    EXPECT_TRUE(onWorker);
}

TEST_F(AnalyticsAppTest, UnwritableFolderIsPermissionAndFaultsThrowOnRead) {
    // The data folder would lie below a plain file and cannot be created. The check reports this
    // as a status, not as an error.
    Application::SetPersistentDataPath(m_Dir.Write("file", "x") / "data");
    auto check = Finish(AnalyticsApp::CheckAndFixDependenciesAsync());
    EXPECT_EQ(check.Status(), DependencyStatus::Permission);

    AnalyticsApp::SetCheckControlForTests({std::nullopt, "broken", false});
    // A check that ends in an error counts as completed too, as Finish expects; the error comes
    // out when the status is read.
    auto faulted = Finish(AnalyticsApp::CheckAndFixDependenciesAsync());
    EXPECT_TRUE(faulted.IsFaulted());
    EXPECT_THROW(faulted.Status(), std::runtime_error);
    // An error escaping a continuation is dropped.
    faulted.ContinueWith([](const DependencyCheck& c) { (void)c.Status(); });
    // Reading the status threw inside the continuation on a worker. An exception that left the
    // thread would end the process, so arriving here shows that it was caught.
    EXPECT_TRUE(AnalyticsApp::WaitForIdleForTests());
}

TEST_F(AnalyticsAppTest, StatusNames) {
    // Nothing ties this table to the enumeration, so a status added later needs a row of its own.
    const std::pair<DependencyStatus, const char*> names[] = {
        {DependencyStatus::Available, "Available"},
        {DependencyStatus::Disabled, "Disabled"},
        {DependencyStatus::Invalid, "Invalid"},
        {DependencyStatus::Missing, "Missing"},
        {DependencyStatus::Permission, "Permission"},
        {DependencyStatus::UpdateRequired, "UpdateRequired"},
        {DependencyStatus::Updating, "Updating"},
        {DependencyStatus::Other, "Other"}};
    for (auto [s, n] : names) EXPECT_EQ(ToString(s), n);
}

TEST_F(AnalyticsAppTest, EventsAndUserIdAreKeptInTheDataFolder) {
    EXPECT_FALSE(AnalyticsApp::IsSetUp());
    // The first access sets the service up and creates the analytics folder.
    AnalyticsApp::DefaultInstance();
    EXPECT_TRUE(AnalyticsApp::IsSetUp());
    EXPECT_TRUE(std::filesystem::is_directory(m_Dir.Path() / "analytics"));
    EXPECT_TRUE(AnalyticsEvents::LogEvent("AppInit"));
    // Quotes and a line end would break a stored record if written raw; the name has to come back
    // unchanged.
    EXPECT_TRUE(AnalyticsEvents::LogEvent("a \"quoted\"\nname"));
    auto events = AnalyticsEvents::Recorded();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, "AppInit");
    EXPECT_EQ(events[1].name, "a \"quoted\"\nname");
    EXPECT_EQ(events[1].parameterCount, 0u);

    EXPECT_EQ(CrashReports::UserId(), std::nullopt);
    EXPECT_TRUE(CrashReports::SetUserId("player-7"));
    EXPECT_EQ(CrashReports::UserId(), "player-7");
    EXPECT_EQ(AnalyticsEvents::Recorded().size(), 2u);  // the id is not an analytics event
}

TEST_F(AnalyticsAppTest, UncaughtErrorWritesAFatalReport) {
    // The default style forks, so the child writes into this test's data folder.
    CrashReports::SetUserId("player-9");
    // The user id was set before the fork, so the child inherits it. The exception leaves the
    // thread's function, which ends the child before join returns, and the empty pattern accepts
    // whatever it printed.
    EXPECT_DEATH(
        {
            CrashReports::SetReportUncaughtErrorsAsFatal(true);
            std::thread([] { throw std::runtime_error("boom"); }).join();
        },
        "");
    // Without this flag the test would pass if no report had been written, as the loop would check
    // nothing.
    bool found = false;
    for (auto& entry : std::filesystem::directory_iterator(m_Dir.Path() / "analytics")) {
        // Searching backwards from position 0 can match only at the start of the name, so this
        // skips files without the prefix.
        if (entry.path().filename().string().rfind("crash-", 0) != 0) continue;
        std::ifstream in(entry.path());
        std::string text((std::istreambuf_iterator<char>(in)), {});
        EXPECT_NE(text.find("\"error\":\"boom\""), std::string::npos) << text;
        EXPECT_NE(text.find("\"userId\":\"player-9\""), std::string::npos) << text;
        found = true;
    }
    EXPECT_TRUE(found);
    EXPECT_FALSE(CrashReports::IsReportingUncaughtErrorsAsFatal());  // only the child switched
}

}  // namespace
