#include "tarnwick/launcher/flow/Patcher.h"

#include <any>
#include <array>

#include "tarnwick/core/BaseFsm.h"
#include "tarnwick/core/Errors.h"
#include "tarnwick/platform/engine/Application.h"
#include "tarnwick/platform/engine/Log.h"
#include "tarnwick/launcher/flow/PatcherDownloadState.h"
#include "tarnwick/launcher/flow/PatcherGetVersionState.h"
#include "tarnwick/launcher/flow/PatcherInitState.h"
#include "tarnwick/launcher/flow/PatcherWaitChoiceState.h"
#include "tarnwick/launcher/services/AnalyticsHelper.h"
#include "tarnwick/launcher/services/GameConfig.h"
#include "tarnwick/launcher/services/PatchHook.h"
#include "tarnwick/platform/tasks/Task.h"
#include "tarnwick/platform/tasks/Waits.h"
#include "tarnwick/launcher/ui/ConfirmCtrlData.h"
#include "tarnwick/platform/ui/Image.h"
#include "tarnwick/launcher/ui/LangHelper.h"
#include "tarnwick/launcher/ui/PatcherConfirmCtrl.h"
#include "tarnwick/launcher/ui/PatcherConfirmView.h"
#include "tarnwick/platform/ui/Text.h"

namespace GameCode {

using Tarnwick::Core::EntityEventHandler;
using Tarnwick::Core::MakeEventArgs;

Patcher::Patcher() : m_ConfirmCtrl(std::make_unique<PatcherConfirmCtrl>()) {}

Patcher::~Patcher() = default;

bool Patcher::ClaimInstance() {
    // A patch here also replaces the base claim, so filling the slot and creating the machine
    // become its job.
    if (auto patch = PatchHook::Find<"GameCode-Patcher-ClaimInstance0">())
        return patch->Invoke<bool>(this);
    // A refused component leaves before m_Fsm is made; OnFirstFrame and OnFrame rely on that null
    // to stay idle.
    if (!Singleton<Patcher>::ClaimInstance()) return false;
    AnalyticsHelper::Init();
    m_LangIndex = LangHelper::GetLangIndex();
    // The range tests must precede the element test, which indexes the list. With three texts, a
    // stored index of 3 stops at the second test, and an English system then gets index 2.
    if (m_LangIndex < 0 || m_LangIndex >= static_cast<int>(m_LangTextFiles.size()) ||
        !m_LangTextFiles[m_LangIndex]) {
        // A stored choice beyond the scene's texts would leave the launcher without a state
        // machine and a dialog: this run uses the system language's texts instead.
        int fallback = SystemLangIndex();
        Platform::Engine::Log::Error("No language texts for language index " +
                                     std::to_string(m_LangIndex) + "; using index " +
                                     std::to_string(fallback) + " for this run");
        m_LangIndex = fallback;
    }
    // The fallback is never negative, so only the upper bound is tested again. With a list too
    // short for it, or a null entry at that position, Init receives null.
    const Platform::Engine::TextAsset* texts =
        m_LangIndex < static_cast<int>(m_LangTextFiles.size()) ? m_LangTextFiles[m_LangIndex].get()
                                                              : nullptr;
    m_LangTextRes.Init(texts);
    m_Fsm = Tarnwick::Core::BaseFsm::Create(this, "Patcher", false);
    m_ConfirmCtrl->SetView(m_PatcherConfirmView);
    if (m_PatcherConfirmView) m_PatcherConfirmView->gameObject()->SetActive(false);
    if (m_VersionText) m_VersionText->SetText(GameConfig::DisplayVersionNumber());
    return true;
}

// One table serves both OnEnabled and OnDisabled, so an event added here is subscribed and
// unsubscribed alike. Each call builds new handler objects; removal therefore depends on handlers
// bound to the same method and the same object matching each other.
std::array<std::pair<PatcherEventEnum, EntityEventHandler>, 8> Patcher::Handlers() {
    return {{
        {PatcherEventEnum::GetVersionFail, EntityEventHandler::Bind<&Patcher::OnGetVersionFail>(this)},
        {PatcherEventEnum::ForceUpdateApk, EntityEventHandler::Bind<&Patcher::OnForceUpdateApk>(this)},
        {PatcherEventEnum::ResourceFail, EntityEventHandler::Bind<&Patcher::OnResourceFail>(this)},
        {PatcherEventEnum::UpdateManifestFail,
         EntityEventHandler::Bind<&Patcher::OnUpdateManifestFail>(this)},
        {PatcherEventEnum::BeginDownload, EntityEventHandler::Bind<&Patcher::OnBeginDownload>(this)},
        {PatcherEventEnum::DownloadProgress,
         EntityEventHandler::Bind<&Patcher::OnDownloadProgress>(this)},
        {PatcherEventEnum::DownloadFail, EntityEventHandler::Bind<&Patcher::OnDownloadFail>(this)},
        {PatcherEventEnum::EndDownload, EntityEventHandler::Bind<&Patcher::OnEndDownload>(this)},
    }};
}

void Patcher::OnEnabled() {
    if (auto patch = PatchHook::Find<"GameCode-Patcher-OnEnabled0">())
        return patch->Invoke<void>(this);
    for (auto& [event, handler] : Handlers()) m_Event.AddHandler(event, handler);
}

void Patcher::OnDisabled() {
    if (auto patch = PatchHook::Find<"GameCode-Patcher-OnDisabled0">())
        return patch->Invoke<void>(this);
    for (auto& [event, handler] : Handlers()) m_Event.RemoveHandler(event, handler);
}

void Patcher::OnFirstFrame() {
    if (auto patch = PatchHook::Find<"GameCode-Patcher-OnFirstFrame0">())
        return patch->Invoke<void>(this);
    // A refused second driver has no machine; its object goes at the end of this frame.
    if (!m_Fsm) return;
    // The machine exists since wake but enters its first state only now.
    m_Fsm->SetState<PatcherInitState>();
}

void Patcher::OnFrame() {
    if (auto patch = PatchHook::Find<"GameCode-Patcher-OnFrame0">())
        return patch->Invoke<void>(this);
    if (!m_Fsm) return;
    // The machine runs before the queue is pumped, so events that a state queues during Update can
    // be delivered in the same frame.
    m_Fsm->Update();
    m_Event.UpdateAyncEvent();
}

std::string Patcher::GetUIText(int index) {
    if (auto patch = PatchHook::Find<"GameCode-Patcher-GetUIText0">())
        return patch->Invoke<std::string>(this, index);
    const PatcherLangTextRes::Section* section = m_LangTextRes[PatcherTextResEnum::Patcher];
    // Without a section for these texts the caller gets a visible key instead of an error: index 4
    // gives "Patcher_4".
    if (!section) return "Patcher_" + std::to_string(index);
    return (*section)[index];
}

// One function object is made on first use and shared by every call. ShowConfirm takes its actions
// by value, so moving from them there leaves this one intact.
const std::function<void()>& Patcher::QuitAction() {
    static const std::function<void()> quit = [] { Platform::Engine::Application::Quit(); };
    return quit;
}

// Contents and button labels are text indices, resolved through GetUIText when the dialog is
// requested. A button given as std::nullopt keeps ConfirmCtrlData's initial label, and its action
// is passed as null by the callers here.
void Patcher::ShowConfirm(int content, std::optional<int> left, std::function<void()> leftAction,
                          std::optional<int> right, std::function<void()> rightAction) {
    auto data = std::make_shared<ConfirmCtrlData>();
    data->Content = GetUIText(content);
    if (left) data->BtnLeftText = GetUIText(*left);
    if (right) data->BtnRightText = GetUIText(*right);
    data->BtnLeftCallback = std::move(leftAction);
    data->BtnRightCallback = std::move(rightAction);
    m_ConfirmCtrl->Show(MakeEventArgs(data));
}

void Patcher::OnGetVersionFail(const Args& args) {
    if (auto patch = PatchHook::Find<"GameCode-Patcher-OnGetVersionFail0">())
        return patch->Invoke<void>(this, args);
    ShowConfirm(PatcherText::VersionCheckFailed, PatcherText::QuitButton, QuitAction(),
                PatcherText::RetryButton, [this] { m_Fsm->SetState<PatcherGetVersionState>(); });
}

void Patcher::OnForceUpdateApk(const Args& args) {
    if (auto patch = PatchHook::Find<"GameCode-Patcher-OnForceUpdateApk0">())
        return patch->Invoke<void>(this, args);
    ShowConfirm(PatcherText::UpdateRequired, std::nullopt, nullptr, PatcherText::UpdateButton,
                [this] {
                    auto version = GameConfig::ServerVersion();
                    if (version && version->ApkUrl && !version->ApkUrl->empty())
                        Platform::Engine::Application::OpenURL(*version->ApkUrl);
                    OnForceUpdateApk(nullptr);
                });
}

void Patcher::OnResourceFail(const Args& args) {
    if (auto patch = PatchHook::Find<"GameCode-Patcher-OnResourceFail0">())
        return patch->Invoke<void>(this, args);
    ShowConfirm(PatcherText::ResourceLoadFailed, PatcherText::QuitButton, QuitAction(),
                std::nullopt, nullptr);
}

void Patcher::OnUpdateManifestFail(const Args& args) {
    if (auto patch = PatchHook::Find<"GameCode-Patcher-OnUpdateManifestFail0">())
        return patch->Invoke<void>(this, args);
    ShowConfirm(PatcherText::ManifestUpdateFailed, PatcherText::QuitButton, QuitAction(),
                std::nullopt, nullptr);
}

void Patcher::OnDownloadFail(const Args& args) {
    if (auto patch = PatchHook::Find<"GameCode-Patcher-OnDownloadFail0">())
        return patch->Invoke<void>(this, args);
    ShowConfirm(PatcherText::DownloadFailed, PatcherText::QuitButton, QuitAction(),
                PatcherText::RetryButton, [this] { RetryDownload(); });
}

// The failure dialog can be answered while the machine is still in the download state. In that
// case the retry is put off until the machine has left that state; otherwise the download state is
// entered at once.
void Patcher::RetryDownload() {
    if (!m_Fsm->IsState<PatcherDownloadState>()) {
        m_Fsm->SetState<PatcherDownloadState>();
        return;
    }
    // The lambda captures nothing on purpose: a coroutine's parameters are copied into its frame,
    // whereas captures would stay in the local lambda object, which is gone once RetryDownload
    // returns. Passing the machine as a shared pointer also keeps it alive if this component is
    // destroyed during the wait.
    auto wait = [](std::shared_ptr<Tarnwick::Core::IFsm> fsm) -> Platform::Tasks::Task<> {
        Tarnwick::Core::IFsm* machine = fsm.get();  // `fsm` keeps it for the whole body
        auto moved = Platform::Tasks::WaitUntil(
            [machine] { return !machine->IsState<PatcherDownloadState>(); });
        co_await moved;
        // Leaving the download state does not have to mean waiting for a choice. If the machine
        // has moved elsewhere, the retry is dropped so that it does not pull the flow back.
        if (fsm->IsState<PatcherWaitChoiceState>()) fsm->SetState<PatcherDownloadState>();
    };
    Platform::Tasks::Forget(wait(m_Fsm));
}

void Patcher::OnBeginDownload(const Args& args) {
    if (auto patch = PatchHook::Find<"GameCode-Patcher-OnBeginDownload0">())
        return patch->Invoke<void>(this, args);
    // Clears whatever fill an earlier attempt left behind.
    if (m_ProgressBar) m_ProgressBar->SetFillAmount(0.0f);
}

void Patcher::OnDownloadProgress(const Args& args) {
    if (auto patch = PatchHook::Find<"GameCode-Patcher-OnDownloadProgress0">())
        return patch->Invoke<void>(this, args);
    // The payload is checked even when there is no bar, so a malformed event fails the same way in
    // every scene.
    if (!args || args->empty()) throw Tarnwick::Core::IndexOutOfRangeError();
    // The cast needs exactly a float: 0.5f fills half the bar, while a double 0.5 or an int 1
    // yields null and raises InvalidCastError.
    const float* value = std::any_cast<float>(&(*args)[0]);
    if (!value) throw Tarnwick::Core::InvalidCastError();
    if (m_ProgressBar) m_ProgressBar->SetFillAmount(*value);
}

void Patcher::OnEndDownload(const Args& args) {
    if (auto patch = PatchHook::Find<"GameCode-Patcher-OnEndDownload0">())
        return patch->Invoke<void>(this, args);
    // Sets the full bar outright, so it does not depend on the last progress event having reached
    // 1.
    if (m_ProgressBar) m_ProgressBar->SetFillAmount(1.0f);
}

}  // namespace GameCode
