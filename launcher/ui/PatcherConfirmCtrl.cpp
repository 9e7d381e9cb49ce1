#include "tarnwick/launcher/ui/PatcherConfirmCtrl.h"

#include <any>

#include "tarnwick/core/Errors.h"
#include "tarnwick/launcher/services/PatchHook.h"

namespace GameCode {
namespace {

using Platform::UI::UIAction;
using Tarnwick::Core::NullReferenceError;

bool HasText(const std::optional<std::string>& text) {
    return text && !text->empty();
}

// Data held by value is copied, so later changes to the caller's object don't show. A shared
// pointer is passed on as it is, so a callback the caller swaps before the click is the one that
// runs.
std::shared_ptr<ConfirmCtrlData> DataOf(const std::shared_ptr<Tarnwick::Core::EventArgs>& args) {
    if (!args) throw NullReferenceError("PatcherConfirmCtrl.Show: no argument array.");
    if (args->empty()) throw Tarnwick::Core::IndexOutOfRangeError();
    const std::any& first = args->front();
    if (!first.has_value()) throw NullReferenceError("PatcherConfirmCtrl.Show: no dialog data.");
    if (const auto* data = std::any_cast<ConfirmCtrlData>(&first))
        return std::make_shared<ConfirmCtrlData>(*data);
    if (const auto* shared = std::any_cast<std::shared_ptr<ConfirmCtrlData>>(&first)) {
        if (!*shared) throw NullReferenceError("PatcherConfirmCtrl.Show: no dialog data.");
        return *shared;
    }
    throw Tarnwick::Core::InvalidCastError();
}

template <class T>
T& Required(T* ref, const char* field) {
    if (!ref) throw NullReferenceError(std::string("PatcherConfirmView.") + field + " is not set.");
    return *ref;
}

}  // namespace

PatcherConfirmCtrl::PatcherConfirmCtrl() : _ctrlData(std::make_shared<ConfirmCtrlData>()) {}

PatcherConfirmCtrl::~PatcherConfirmCtrl() {
    Unregister();
}

void PatcherConfirmCtrl::SetView(PatcherConfirmView* view) {
    _view = view;
    m_ViewObject = Platform::Engine::GameObject::Handle(view ? view->gameObject() : nullptr);
}

PatcherConfirmView* PatcherConfirmCtrl::View() const {
    // The raw pointer is handed out only while the object handle still tests true.
    return m_ViewObject ? _view : nullptr;
}

void PatcherConfirmCtrl::Show(const std::shared_ptr<Tarnwick::Core::EventArgs>& args) {
    if (auto patch = PatchHook::Find<"GameCode-PatcherConfirmCtrl-Show0">())
        return patch->Invoke<void>(this, args);
    // Every check runs before the first change, so a bad argument or an unset field throws with
    // the view and the previous data untouched.
    std::shared_ptr<ConfirmCtrlData> data = DataOf(args);
    PatcherConfirmView* view = View();
    if (!view) throw NullReferenceError("PatcherConfirmCtrl has no view.");
    auto& left = Required(view->_btnLeft, "_btnLeft");
    auto& right = Required(view->_btnRight, "_btnRight");
    auto& leftText = Required(view->_btnLeftText, "_btnLeftText");
    auto& rightText = Required(view->_btnRightText, "_btnRightText");
    auto& content = Required(view->_content, "_content");

    _ctrlData = std::move(data);
    // Absent and empty texts both hide the button: left "" with right "OK" shows only the right
    // one.
    left.gameObject()->SetActive(HasText(_ctrlData->BtnLeftText));
    right.gameObject()->SetActive(HasText(_ctrlData->BtnRightText));
    content.SetText(_ctrlData->Content.value_or(""));
    leftText.SetText(_ctrlData->BtnLeftText.value_or(""));
    rightText.SetText(_ctrlData->BtnRightText.value_or(""));
    left.onClick.AddListener(UIAction::Bind<&PatcherConfirmCtrl::OnBtnLeft>(this));
    right.onClick.AddListener(UIAction::Bind<&PatcherConfirmCtrl::OnBtnRight>(this));
    // Kept so that Unregister can reach the buttons without going through the view.
    m_Left = &left;
    m_Right = &right;
    m_LeftObject = Platform::Engine::GameObject::Handle(left.gameObject());
    m_RightObject = Platform::Engine::GameObject::Handle(right.gameObject());
    view->gameObject()->SetActive(true);
}

void PatcherConfirmCtrl::Hide() {
    if (auto patch = PatchHook::Find<"GameCode-PatcherConfirmCtrl-Hide0">())
        return patch->Invoke<void>(this);
    PatcherConfirmView* view = View();
    if (!view) throw NullReferenceError("PatcherConfirmCtrl has no view.");
    // Unlike Show, hiding tolerates an unset button and still deactivates the view.
    if (view->_btnLeft)
        view->_btnLeft->onClick.RemoveListener(
            UIAction::Bind<&PatcherConfirmCtrl::OnBtnLeft>(this));
    if (view->_btnRight)
        view->_btnRight->onClick.RemoveListener(
            UIAction::Bind<&PatcherConfirmCtrl::OnBtnRight>(this));
    view->gameObject()->SetActive(false);
}

void PatcherConfirmCtrl::Unregister() {
    // Before the first Show both pointers are null, so nothing is removed.
    if (m_Left && m_LeftObject)
        m_Left->onClick.RemoveListener(UIAction::Bind<&PatcherConfirmCtrl::OnBtnLeft>(this));
    if (m_Right && m_RightObject)
        m_Right->onClick.RemoveListener(UIAction::Bind<&PatcherConfirmCtrl::OnBtnRight>(this));
}

void PatcherConfirmCtrl::OnBtnLeft() {
    if (auto patch = PatchHook::Find<"GameCode-PatcherConfirmCtrl-OnBtnLeft0">())
        return patch->Invoke<void>(this);
    // Keep this showing's data alive: the action may show the dialog again, replacing it.
    std::shared_ptr<ConfirmCtrlData> data = _ctrlData;
    // Hiding comes before the callback; the other way round, a dialog the callback opens would be
    // closed at once.
    Hide();
    if (data->BtnLeftCallback) data->BtnLeftCallback();
}

void PatcherConfirmCtrl::OnBtnRight() {
    if (auto patch = PatchHook::Find<"GameCode-PatcherConfirmCtrl-OnBtnRight0">())
        return patch->Invoke<void>(this);
    std::shared_ptr<ConfirmCtrlData> data = _ctrlData;
    Hide();
    // With no callback set, the click just closes the dialog.
    if (data->BtnRightCallback) data->BtnRightCallback();
}

}  // namespace GameCode
