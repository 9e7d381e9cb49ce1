// The download state's progress cap and callbacks, driven frame by frame: the ramp's running
// single-precision sum, the cap against the byte ratio, a ratio that is not a number, and the
// error report.
#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <vector>

#include "tarnwick/platform/engine/Engine.h"
#include "tarnwick/platform/engine/Log.h"
#include "tarnwick/launcher/flow/LauncherScene.h"
#include "tarnwick/launcher/flow/Patcher.h"
#include "tarnwick/launcher/flow/PatcherDownloadState.h"
#include "support/EngineFixture.h"
#include "tarnwick/platform/tasks/Task.h"

namespace GameCode {
struct PatcherDownloadStateProbe {
    static Platform::Tasks::Task<> Ramp(PatcherDownloadState& s) {
        return s.StartLimitMaxProgressBody();
    }
    static void Progress(PatcherDownloadState& s, std::int64_t total, std::int64_t done) {
        s.OnDownloadProgress(1, 0, total, done);
    }
    static void Error(PatcherDownloadState& s, const std::string& file, const std::string& error) {
        s.OnDownloadError(file, error);
    }
};
}  // namespace GameCode

using GameCode::Patcher;
using GameCode::PatcherDownloadState;
using GameCode::PatcherDownloadStateProbe;
using GameCode::PatcherEventEnum;
using Platform::Engine::Engine;

namespace {
class DownloadState : public TestSupport::EngineFixture {
protected:
    Platform::Engine::LogCapture log;
    std::shared_ptr<PatcherDownloadState> state = std::make_shared<PatcherDownloadState>();
    std::vector<std::any> raised;  // first argument of every DownloadProgress / DownloadFail

    void SetUp() override {
        EngineFixture::SetUp();
        GameCode::LauncherScene::Build();  // the driver with its dialog and progress bar
        Patcher::I()->SetEnabled(false);   // ... but not running the flow or its handlers
        auto record = Tarnwick::Core::EntityEventHandler::From(
            [this](const std::shared_ptr<Tarnwick::Core::EventArgs>& args) { raised.push_back((*args)[0]); });
        Patcher::I()->Event().AddHandler(PatcherEventEnum::DownloadProgress, record);
        Patcher::I()->Event().AddHandler(PatcherEventEnum::DownloadFail, record);
    }

    float Raise(std::int64_t total, std::int64_t done) {
        PatcherDownloadStateProbe::Progress(*state, total, done);
        return std::any_cast<float>(raised.back());
    }
};
}  // namespace

TEST_F(DownloadState, CapIsTheRunningSingleSumOfTheRamp) {
    Platform::Tasks::Forget(PatcherDownloadStateProbe::Ramp(*state));
    float expected = 0;  // the same arithmetic, one step per frame
    for (int step = 0; step < 30; ++step) {
        EXPECT_EQ(state->MaxProgress(), expected) << "after " << step << " steps";
        Engine::Step();
        expected += static_cast<float>(step) / 30.0f;
    }
    EXPECT_EQ(state->MaxProgress(), expected);
    EXPECT_FLOAT_EQ(expected, 14.5f);
    for (int i = 0; i < 5; ++i) Engine::Step();
    EXPECT_EQ(state->MaxProgress(), expected);  // the ramp has ended
}

TEST_F(DownloadState, ReportedProgressIsTheCapOrTheRatio) {
    EXPECT_EQ(Raise(100, 50), 0.0f);  // before the first step the cap is 0
    Platform::Tasks::Forget(PatcherDownloadStateProbe::Ramp(*state));
    Engine::Step();
    EXPECT_EQ(Raise(100, 50), 0.0f);  // after one step it still is
    for (int i = 0; i < 4; ++i) Engine::Step();
    // five steps: 0/30 + 1/30 + 2/30 + 3/30 + 4/30 summed in single precision
    EXPECT_EQ(state->MaxProgress(), 0.33333337f);
    EXPECT_EQ(Raise(100, 50), 0.33333337f);
    EXPECT_EQ(Raise(10, 2), 0.2f);
    for (int i = 0; i < 4; ++i) Engine::Step();
    EXPECT_GT(state->MaxProgress(), 1.0f);
    EXPECT_EQ(Raise(1000, 999), 999.0f / 1000.0f);
    EXPECT_EQ(Raise(1, 1), 1.0f);
    EXPECT_TRUE(std::isnan(Raise(0, 0)));  // not a number is raised as it is
}

TEST_F(DownloadState, ErrorReportLogsAndRaisesTheFileName) {
    PatcherDownloadStateProbe::Error(*state, "chunk_1.bin", "HTTP 404");
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(std::any_cast<std::string>(raised[0]), "chunk_1.bin");
    auto errors = log.Errors();
    EXPECT_NE(std::find(errors.begin(), errors.end(), "Download file [chunk_1.bin] failed: HTTP 404"),
              errors.end());
}

TEST_F(DownloadState, DriverTakesOnlyASingleFloatAsProgress) {
    auto* patcher = Patcher::I();
    patcher->SetEnabled(true);
    EXPECT_THROW(patcher->Event().TriggerEvent(PatcherEventEnum::DownloadProgress,
                                               Tarnwick::Core::MakeEventArgs(0.5)),  // a double
                 Tarnwick::Core::InvalidCastError);
}
