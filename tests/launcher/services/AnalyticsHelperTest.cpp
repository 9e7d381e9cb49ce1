// Starting analytics: "AppInit" once after a successful check, one error line and dropped
// calls after a failed one, calls dropped while the check runs, the user id for crash
// reports only.
#include <gtest/gtest.h>

#include "tarnwick/platform/analytics/AnalyticsApp.h"
#include "tarnwick/platform/analytics/AnalyticsEvents.h"
#include "tarnwick/platform/analytics/CrashReports.h"
#include "tarnwick/platform/engine/Application.h"
#include "tarnwick/platform/engine/Log.h"
#include "tarnwick/launcher/services/AnalyticsHelper.h"
#include "support/TempFolder.h"

using namespace GameCode;
using namespace Platform::Analytics;
using Platform::Engine::Application;
using Platform::Engine::LogCapture;

namespace {

using Names = std::vector<std::string>;

// Runs AnalyticsHelper against analytics and crash-report state that is shared by the whole
// process, so each test begins and ends with resets. Init starts a dependency check that can
// outlast the call; the tests wait for it to go idle, or hold it open, before looking at the
// recorded events, the user id and the log.
class AnalyticsHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application::SetPersistentDataPath(m_Dir.Path());
        AnalyticsHelper::ResetForTests();
    }
    void TearDown() override {
        AnalyticsApp::ResetForTests();
        // The wait stands between the resets so that no check is still running when the helper's
        // state and the data path are taken away.
        EXPECT_TRUE(AnalyticsApp::WaitForIdleForTests());
        AnalyticsHelper::ResetForTests();
        Application::Reset();
    }
    static void InitAndWait() {
        AnalyticsHelper::Init();
        ASSERT_TRUE(AnalyticsApp::WaitForIdleForTests());
    }
    static Names Events() {
        Names names;
        for (auto& e : AnalyticsEvents::Recorded()) names.push_back(e.name);
        return names;
    }
    // Members outlive TearDown, so the data folder still exists while TearDown waits for a running
    // check.
    TestSupport::TempFolder m_Dir;
    LogCapture m_Log;
};

TEST_F(AnalyticsHelperTest, SuccessfulCheckLogsAppInitOnceAndForwards) {
    InitAndWait();
    EXPECT_TRUE(AnalyticsApp::IsSetUp());
    EXPECT_TRUE(CrashReports::IsReportingUncaughtErrorsAsFatal());
    EXPECT_EQ(Events(), Names{"AppInit"});
    AnalyticsHelper::LogEvent("LevelStart");
    AnalyticsHelper::SetUserId("player-1");
    // The extra parentheses are needed: the macro would otherwise split the braced list at its
    // comma.
    EXPECT_EQ(Events(), (Names{"AppInit", "LevelStart"}));  // the user id is no event
    EXPECT_EQ(AnalyticsEvents::Recorded()[1].parameterCount, 0u);
    EXPECT_EQ(CrashReports::UserId(), "player-1");
    EXPECT_TRUE(m_Log.Errors().empty());
}

TEST_F(AnalyticsHelperTest, CallsWhileTheCheckRunsAreDropped) {
    // The fields are a forced status, a fault message and a hold flag. Holding the check keeps it
    // unfinished until ReleaseChecksForTests, so the two calls below fall inside it regardless of
    // thread timing.
    AnalyticsApp::SetCheckControlForTests({std::nullopt, std::nullopt, true});
    AnalyticsHelper::Init();
    AnalyticsHelper::LogEvent("Early");
    AnalyticsHelper::SetUserId("early");
    AnalyticsApp::ReleaseChecksForTests();
    ASSERT_TRUE(AnalyticsApp::WaitForIdleForTests());
    // The check itself succeeds, yet "Early" is missing: calls made too soon are discarded, not
    // queued for later.
    EXPECT_EQ(Events(), Names{"AppInit"});
    EXPECT_EQ(CrashReports::UserId(), std::nullopt);
}

TEST_F(AnalyticsHelperTest, FailedCheckLogsItsStatusAndDropsLaterCalls) {
    const DependencyStatus failures[] = {
        DependencyStatus::Disabled,   DependencyStatus::Invalid,        DependencyStatus::Missing,
        DependencyStatus::Permission, DependencyStatus::UpdateRequired, DependencyStatus::Updating,
        DependencyStatus::Other};
    for (DependencyStatus status : failures) {
        SCOPED_TRACE(ToString(status));
        // All statuses run within one test, so the log is emptied to let the comparison demand
        // exactly one line per status.
        m_Log.Clear();
        AnalyticsApp::SetCheckControlForTests({status, std::nullopt, false});
        InitAndWait();
        EXPECT_EQ(m_Log.Errors(),
                  Names{"Could not resolve all analytics and crash-report dependencies: " +
                        ToString(status)});
        AnalyticsHelper::LogEvent("Dropped");
        AnalyticsHelper::SetUserId("dropped");
        EXPECT_EQ(Events(), Names{});
        EXPECT_EQ(CrashReports::UserId(), std::nullopt);
        EXPECT_FALSE(AnalyticsApp::IsSetUp());
    }
}

TEST_F(AnalyticsHelperTest, UnwritableDataFolderIsAPermissionFailure) {
    // The data path lies beneath a regular file, so the folder cannot be created and the real
    // check, with no forced status, reports Permission.
    Application::SetPersistentDataPath(m_Dir.Write("file", "x") / "data");
    InitAndWait();
    EXPECT_EQ(m_Log.Errors(),
              Names{"Could not resolve all analytics and crash-report dependencies: Permission"});
}

TEST_F(AnalyticsHelperTest, FaultedCheckEndsUnobserved) {
    AnalyticsApp::SetCheckControlForTests({std::nullopt, "check failed", false});
    InitAndWait();
    // A check that throws differs from one that returns a bad status: nothing at all is logged,
    // though later calls are dropped just the same.
    EXPECT_TRUE(m_Log.Lines().empty());
    AnalyticsHelper::LogEvent("Dropped");
    EXPECT_EQ(Events(), Names{});
}

TEST_F(AnalyticsHelperTest, ASecondSuccessfulCheckRunsTheStartStepsAgain) {
    InitAndWait();
    InitAndWait();
    // "AppInit" is logged per successful check, not per process; Init has no guard against being
    // called twice.
    EXPECT_EQ(Events(), (Names{"AppInit", "AppInit"}));
}

}  // namespace
