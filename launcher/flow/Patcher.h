// Patcher: the launcher scene's driver. A single-instance behaviour that owns the start-up
// flow's state machine, the launcher's event hub, the confirm dialog's controller and the
// language texts.
//
// Engine hooks, in the order the engine calls them:
//   wake (ClaimInstance)  claims the slot; analytics start, language texts, the machine
//                         "Patcher" (left states not kept), the hidden dialog, the version label;
//   enabled               registers one handler per launcher event;
//   first frame           enters PatcherInitState, from which the flow runs on;
//   every frame           updates the machine, then delivers queued events;
//   disabled              removes the handlers;
//   destruction           releases the slot (" Destroyed" line).
// The failure handlers show the confirm dialog in the player's language; the progress
// handlers fill the progress bar.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tarnwick/core/EntityEvent.h"
#include "tarnwick/core/IFsm.h"
#include "tarnwick/platform/engine/Resources.h"
#include "tarnwick/launcher/flow/PatcherEventEnum.h"
#include "tarnwick/scene/Singleton.h"
#include "tarnwick/launcher/ui/PatcherLangTextRes.h"

namespace Platform::UI {
class Image;
class Text;
}  // namespace Platform::UI

namespace GameCode {

class PatcherConfirmCtrl;
class PatcherConfirmView;

class Patcher : public Tarnwick::Engine::Singleton<Patcher> {
public:
    Patcher();
    ~Patcher() override;

    // ---- set in the scene (before the wake) ----
    // One language text resource per language index (0, 1 and 2 at least).
    std::vector<std::shared_ptr<const Platform::Engine::TextAsset>> m_LangTextFiles;
    Platform::UI::Image* m_ProgressBar = nullptr;
    PatcherConfirmView* m_PatcherConfirmView = nullptr;
    Platform::UI::Text* m_VersionText = nullptr;

    // The flow's state machine; null before the wake.
    const std::shared_ptr<Tarnwick::Core::IFsm>& Fsm() const { return m_Fsm; }
    // The launcher's event hub; exists from construction on.
    Tarnwick::Core::EntityEvent& Event() { return m_Event; }

    // Text `index` of the section Patcher in the player's language ("Patcher_<index>" when
    // the section has no such text).
    std::string GetUIText(int index);

    // The confirm dialog's controller (for tests).
    PatcherConfirmCtrl& ConfirmCtrl() { return *m_ConfirmCtrl; }
    // The language index chosen at the wake (for tests).
    int LangIndex() const { return m_LangIndex; }

    // The single-instance claim of the base class, bypassing the override's wake sequence
    // (for replacements; carries no hook).
    bool BaseClaimInstance() { return Singleton<Patcher>::ClaimInstance(); }

protected:
    bool ClaimInstance() override;
    void OnEnabled() override;
    void OnDisabled() override;
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    using Args = std::shared_ptr<Tarnwick::Core::EventArgs>;

    // The eight handlers, one per event in the order of the values 0 to 7, made anew for every
    // call: the hub finds registered ones by equality (same operation, same driver).
    std::array<std::pair<PatcherEventEnum, Tarnwick::Core::EntityEventHandler>, 8> Handlers();

    void OnGetVersionFail(const Args& args);
    void OnForceUpdateApk(const Args& args);
    void OnResourceFail(const Args& args);
    void OnUpdateManifestFail(const Args& args);
    void OnBeginDownload(const Args& args);
    void OnDownloadProgress(const Args& args);
    void OnDownloadFail(const Args& args);
    void OnEndDownload(const Args& args);

    // Shows a dialog with the given texts; an absent label hides its button.
    void ShowConfirm(int content, std::optional<int> left, std::function<void()> leftAction,
                     std::optional<int> right, std::function<void()> rightAction);
    // Re-enters the download state. The failure dialog can be answered before the failed
    // download state's next done test has moved the machine to the waiting state; the retry
    // then waits for that move instead of being refused.
    void RetryDownload();
    static const std::function<void()>& QuitAction();

    std::unique_ptr<PatcherConfirmCtrl> m_ConfirmCtrl;
    PatcherLangTextRes m_LangTextRes;
    std::shared_ptr<Tarnwick::Core::IFsm> m_Fsm;
    Tarnwick::Core::EntityEvent m_Event;
    int m_LangIndex = -1;
};

}  // namespace GameCode
