// The confirm dialog's controller: fills and shows the panel, and on a press hides it and
// then runs the pressed button's action.
//
// Show registers the controller's own press operations on the two buttons; a press (or Hide)
// takes them off again before the action runs, so an action may show the dialog again and
// that showing then carries exactly one registration of each press operation.
// Main thread only.
#pragma once

#include <memory>

#include "tarnwick/core/EntityEventHandler.h"
#include "tarnwick/platform/engine/GameObject.h"
#include "tarnwick/launcher/ui/ConfirmCtrlData.h"
#include "tarnwick/launcher/ui/PatcherConfirmView.h"

namespace GameCode {

class PatcherConfirmCtrl {
public:
    using ConfirmCtrlData = GameCode::ConfirmCtrlData;

    // No view yet; the current data is an empty ConfirmCtrlData.
    PatcherConfirmCtrl();
    // Takes the press operations off buttons that still exist.
    ~PatcherConfirmCtrl();
    PatcherConfirmCtrl(const PatcherConfirmCtrl&) = delete;
    PatcherConfirmCtrl& operator=(const PatcherConfirmCtrl&) = delete;

    // The panel (set by the driver at wake; it must be alive then). View() is null before,
    // and again once the panel's scene object has been destroyed.
    void SetView(PatcherConfirmView* view);
    PatcherConfirmView* View() const;

    // Shows args[0], a ConfirmCtrlData (or a std::shared_ptr to one): each button is shown
    // when its label is present and not empty, hidden otherwise; the three labels are written
    // (absent as empty, also for a hidden button); the press operations are registered (an
    // earlier registration is not removed first); the panel is activated.
    // Errors, raised before anything changes: null args or a null element, a
    // NullReferenceError; an empty array, an IndexOutOfRangeError; another kind of element,
    // an InvalidCastError; no view, or a view reference that is not set, a NullReferenceError.
    void Show(const std::shared_ptr<Tarnwick::Core::EventArgs>& args);

    // Takes the press operations off the buttons and deactivates the panel. No view: a
    // NullReferenceError.
    void Hide();

    // The press operations: Hide, then the current data's action of that button, if any.
    void OnBtnLeft();
    void OnBtnRight();

    // The data of the current (or last) showing.
    const ConfirmCtrlData& CurrentData() const { return *_ctrlData; }

private:
    // Takes the press operations off the buttons registered at the last Show.
    void Unregister();

    Platform::Engine::GameObject::Handle m_ViewObject;
    PatcherConfirmView* _view = nullptr;
    std::shared_ptr<ConfirmCtrlData> _ctrlData;
    // The buttons the press operations were registered on, and whether their objects live.
    Platform::UI::Button* m_Left = nullptr;
    Platform::UI::Button* m_Right = nullptr;
    Platform::Engine::GameObject::Handle m_LeftObject;
    Platform::Engine::GameObject::Handle m_RightObject;
};

}  // namespace GameCode
