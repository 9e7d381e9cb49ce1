// The driver's answers to the launcher events: the progress bar's fill and the dialog each
// failure shows (message and buttons in the player's language), and silence while disabled.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "tarnwick/platform/engine/Application.h"
#include "tarnwick/platform/engine/Engine.h"
#include "tarnwick/platform/engine/GameObject.h"
#include "tarnwick/platform/engine/Log.h"
#include "tarnwick/platform/engine/Resources.h"
#include "tarnwick/launcher/flow/LauncherScene.h"
#include "tarnwick/launcher/flow/Patcher.h"
#include "support/EngineFixture.h"
#include "support/TempFolder.h"
#include "tarnwick/platform/ui/HeadlessPresenter.h"
#include "tarnwick/platform/ui/Image.h"
#include "tarnwick/launcher/ui/PatcherConfirmCtrl.h"

using GameCode::Patcher;
using GameCode::PatcherEventEnum;
using Platform::Engine::Engine;
using Platform::UI::HeadlessPresenter;
using Tarnwick::Core::MakeEventArgs;

namespace {
class PatcherDriver : public TestSupport::EngineFixture {
protected:
    Platform::Engine::LogCapture log;
    TestSupport::TempFolder data;
    Patcher* patcher = nullptr;

    void SetUp() override {
        EngineFixture::SetUp();
        Platform::Engine::Application::Reset();
        Platform::Engine::Application::SetSystemLanguage(Platform::Engine::SystemLanguage::English);
        Platform::Engine::Resources::SetRoot(TW_CONTENT_DIR);
        Platform::Engine::Application::SetPersistentDataPath(data.Path());
        GameCode::LauncherScene::Build();
        patcher = Patcher::I();
    }
    void TearDown() override {
        EngineFixture::TearDown();
        Platform::Engine::Application::Reset();
    }
    float Fill() const { return patcher->m_ProgressBar->fillAmount(); }
    void Raise(PatcherEventEnum e, std::shared_ptr<Tarnwick::Core::EventArgs> args = MakeEventArgs()) {
        patcher->Event().TriggerEvent(e, args);
    }
    std::optional<std::string> Caption(const char* button) const {
        for (auto& v : HeadlessPresenter::Visible())
            if (v.kind == Platform::UI::VisibleElement::Kind::Button &&
                v.path.find(button) != std::string::npos)
                return v.text;
        return std::nullopt;
    }
    bool Shows(const std::string& text) const {
        for (auto& t : HeadlessPresenter::VisibleTexts())
            if (t == text) return true;
        return false;
    }
};
}  // namespace

TEST_F(PatcherDriver, ProgressEventsFillTheBar) {
    // Starting from 0.7 means the 0 expected next has to come from the BeginDownload handler and
    // not from the bar's initial state.
    patcher->m_ProgressBar->SetFillAmount(0.7f);
    Raise(PatcherEventEnum::BeginDownload, MakeEventArgs(std::string("ignored")));
    EXPECT_EQ(Fill(), 0.0f);
    Raise(PatcherEventEnum::DownloadProgress, MakeEventArgs(0.25f));
    EXPECT_EQ(Fill(), 0.25f);
    Raise(PatcherEventEnum::EndDownload, nullptr);
    EXPECT_EQ(Fill(), 1.0f);
    struct Case {
        float raised;
        float shown;
    };
    // Out-of-range progress is held to the bar's limits: 7 shows as 1 and -1 as 0. A NaN, which
    // the download state can raise for a 0/0 ratio, shows as 0.
    for (Case c : {Case{7.0f, 1.0f}, Case{-1.0f, 0.0f},
                   Case{std::numeric_limits<float>::quiet_NaN(), 0.0f}}) {
        Raise(PatcherEventEnum::DownloadProgress, MakeEventArgs(c.raised));
        EXPECT_EQ(Fill(), c.shown) << c.raised;
    }
}

TEST_F(PatcherDriver, EachFailureShowsItsDialog) {
    struct Case {
        PatcherEventEnum event;
        const char* message;
        // nullopt states that the button must be absent, matching what Caption returns for a
        // button that is not visible.
        std::optional<std::string> left, right;
    };
    const Case cases[] = {
        {PatcherEventEnum::GetVersionFail,
         "Could not get the version information. Check your connection and try again.", "Quit", "Retry"},
        {PatcherEventEnum::ForceUpdateApk,
         "A new version is available. Please update the application to play.", std::nullopt, "Update"},
        {PatcherEventEnum::ResourceFail,
         "Loading the game's resources failed. Please restart the game.", "Quit", std::nullopt},
        {PatcherEventEnum::UpdateManifestFail,
         "Updating the asset manifest failed. Check your connection and restart the game.", "Quit",
         std::nullopt},
        {PatcherEventEnum::DownloadFail,
         "A file failed to download. Check your connection and try again.", "Quit", "Retry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Tarnwick::Core::EnumKey(c.event).ToString());
        // DownloadFail gets a file name as its argument, yet the expected message does not contain
        // it.
        Raise(c.event, c.event == PatcherEventEnum::DownloadFail ? MakeEventArgs(std::string("f.bin"))
                                                                 : MakeEventArgs());
        EXPECT_TRUE(Shows(c.message)) << HeadlessPresenter::Describe();
        EXPECT_EQ(Caption("BtnLeft"), c.left);
        EXPECT_EQ(Caption("BtnRight"), c.right);
        // Hiding the dialog makes the next case's message and buttons come from its own event.
        patcher->ConfirmCtrl().Hide();
    }
}

TEST_F(PatcherDriver, QuitButtonQuitsTheApplication) {
    Raise(PatcherEventEnum::ResourceFail);
    ASSERT_TRUE(HeadlessPresenter::Press("Quit"));
    EXPECT_TRUE(Platform::Engine::Application::IsQuitRequested());
    EXPECT_FALSE(Shows("Loading the game's resources failed. Please restart the game."));
}

TEST_F(PatcherDriver, DisabledDriverHearsNothing) {
    patcher->SetEnabled(false);
    patcher->m_ProgressBar->SetFillAmount(0.5f);
    Raise(PatcherEventEnum::GetVersionFail);
    // The event is still triggered while the driver is disabled; the unchanged 0.5 shows that its
    // handler did not run.
    Raise(PatcherEventEnum::DownloadProgress, MakeEventArgs(0.9f));
    EXPECT_EQ(Fill(), 0.5f);
    EXPECT_EQ(Caption("BtnLeft"), std::nullopt);
    patcher->SetEnabled(true);  // handlers come back once
    Raise(PatcherEventEnum::DownloadProgress, MakeEventArgs(0.9f));
    EXPECT_EQ(Fill(), 0.9f);
}

TEST_F(PatcherDriver, TextsComeFromTheChosenLanguage) {
    // Index 2 belongs to English, the system language chosen in SetUp.
    EXPECT_EQ(patcher->LangIndex(), 2);
    EXPECT_EQ(patcher->GetUIText(3), "Retry");
    // An index past the end gives a placeholder made of the section name and the index, not an
    // error.
    EXPECT_EQ(patcher->GetUIText(40), "Patcher_40");  // past the section's texts
}
