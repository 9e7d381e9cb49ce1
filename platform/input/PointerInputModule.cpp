#include "tarnwick/platform/input/PointerInputModule.h"

#include "tarnwick/platform/engine/GameObject.h"
#include "tarnwick/platform/input/EventDelivery.h"
#include "tarnwick/platform/input/EventSystem.h"
#include "tarnwick/platform/input/RectRaycaster.h"

namespace Platform::Input {

using Platform::Engine::GameObject;

bool PointerInputModule::IsPointerOverGameObject(int pointerId) {
    auto it = m_PointerData.find(pointerId);
    return it != m_PointerData.end() && it->second->pointerEnter.get() != nullptr;
}

void PointerInputModule::DeactivateModule() {
    BaseInputModule::DeactivateModule();
    ClearSelection();
}

// The created flag tells callers that the record has no earlier position, so they can avoid a
// false first movement.
std::shared_ptr<PointerEventData> PointerInputModule::GetPointerData(int id, bool create,
                                                                     bool& created) {
    created = false;
    auto it = m_PointerData.find(id);
    if (it != m_PointerData.end()) return it->second;
    if (!create) return nullptr;
    auto data = std::make_shared<PointerEventData>(this);
    data->pointerId = id;
    m_PointerData.emplace(id, data);
    created = true;
    return data;
}

// Reads data.position, so callers set it first. The result list is a member, cleared after use, so
// its storage can serve the next cast.
void PointerInputModule::RaycastInto(PointerEventData& data) {
    RectRaycaster::Raycast(data.position, m_RaycastResultCache);
    data.pointerCurrentRaycast = RectRaycaster::FindFirstRaycast(m_RaycastResultCache);
    m_RaycastResultCache.clear();
}

std::shared_ptr<PointerEventData> PointerInputModule::GetTouchPointerEventData(const Touch& touch,
                                                                               bool& pressed,
                                                                               bool& released) {
    bool created = false;
    auto data = GetPointerData(touch.fingerId, true, created);
    data->Reset();
    // A finger without a record counts as pressed whatever its phase, as when it went down before
    // this module began to read touches.
    pressed = created || touch.BeganThisFrame();
    released = touch.EndedThisFrame();
    if (created) data->position = touch.position;
    // Computed before position is overwritten: from (10, 10) to (14, 10) gives (4, 0).
    data->delta = pressed ? Vector2{} : touch.position - data->position;
    data->position = touch.position;
    data->button = InputButton::Left;
    // A cancelled touch gets no ray cast, so its release finds no object under the pointer.
    if (touch.phase == TouchPhase::Canceled)
        data->pointerCurrentRaycast.Clear();
    else
        RaycastInto(*data);
    return data;
}

// Copies only what the buttons share as one mouse; press, click and drag fields stay separate for
// each button.
void PointerInputModule::CopyFromTo(const PointerEventData& from, PointerEventData& to) {
    to.position = from.position;
    to.delta = from.delta;
    to.scrollDelta = from.scrollDelta;
    to.pointerCurrentRaycast = from.pointerCurrentRaycast;
    to.pointerEnter = from.pointerEnter;
}

PointerInputModule::FramePressState PointerInputModule::StateForMouseButton(int button) {
    bool pressed = input().GetMouseButtonDown(button);
    bool released = input().GetMouseButtonUp(button);
    // Tested first, because a click fed within one frame sets both flags and would otherwise pass
    // as a press alone.
    if (pressed && released) return FramePressState::PressedAndReleased;
    if (pressed) return FramePressState::Pressed;
    if (released) return FramePressState::Released;
    return FramePressState::NotChanged;
}

PointerInputModule::MouseState& PointerInputModule::GetMousePointerEventData(int id) {
    bool created = false;
    auto left = GetPointerData(kMouseLeftId - 3 * id, true, created);
    left->Reset();
    Vector2 pos = input().mousePosition();
    // Without this a new record would report a jump from its default position, e.g. (300, 200) for
    // a mouse first seen there.
    if (created) left->position = pos;
    left->delta = pos - left->position;
    left->position = pos;
    left->scrollDelta = input().mouseScrollDelta();
    left->button = InputButton::Left;
    RaycastInto(*left);

    auto right = GetPointerData(kMouseRightId - 3 * id, true, created);
    right->Reset();
    CopyFromTo(*left, *right);
    right->button = InputButton::Right;

    auto middle = GetPointerData(kMouseMiddleId - 3 * id, true, created);
    middle->Reset();
    CopyFromTo(*left, *middle);
    middle->button = InputButton::Middle;

    m_MouseState.left = {StateForMouseButton(0), std::move(left)};
    m_MouseState.right = {StateForMouseButton(1), std::move(right)};
    m_MouseState.middle = {StateForMouseButton(2), std::move(middle)};
    return m_MouseState;
}

void PointerInputModule::RemovePointerData(const PointerEventData& data) {
    m_PointerData.erase(data.pointerId);
}

void PointerInputModule::ProcessMove(PointerEventData& pointerEvent) {
    HandlePointerExitAndEnter(pointerEvent, pointerEvent.pointerCurrentRaycast.gameObject);
}

bool PointerInputModule::ShouldStartDrag(Vector2 pressPos, Vector2 currentPos, float threshold,
                                         bool useDragThreshold) {
    if (!useDragThreshold) return true;
    // Squares spare a root. With threshold 10, a move of (6, 8) gives 100 >= 100 and starts the
    // drag; (6, 7) gives 85 and does not.
    return (pressPos - currentPos).sqrMagnitude() >= threshold * threshold;
}

void PointerInputModule::ProcessDrag(PointerEventData& pointerEvent) {
    if (!pointerEvent.IsPointerMoving() || !pointerEvent.pointerDrag.get()) return;
    EventSystem* es = eventSystem();
    float threshold =
        static_cast<float>(es ? es->pixelDragThreshold() : EventSystem::kDefaultDragThreshold);
    if (!pointerEvent.dragging && ShouldStartDrag(pointerEvent.pressPosition, pointerEvent.position,
                                                  threshold, pointerEvent.useDragThreshold)) {
        EventDelivery::Execute(pointerEvent.pointerDrag, pointerEvent,
                               &IBeginDragHandler::OnBeginDrag);
        // Set after the call, so OnBeginDrag still sees dragging as false.
        pointerEvent.dragging = true;
    }
    if (!pointerEvent.dragging) return;
    // The drag takes the press away from a pressed object that is not the dragged one.
    if (pointerEvent.pointerPress() != pointerEvent.pointerDrag.get()) {
        EventDelivery::Execute(pointerEvent.pointerPress(), pointerEvent,
                               &IPointerUpHandler::OnPointerUp);
        // Cleared only after pointer-up, whose handler can still read the press; afterwards the
        // record holds no press that a release could turn into a click.
        pointerEvent.eligibleForClick = false;
        pointerEvent.SetPointerPress(nullptr);
        pointerEvent.rawPointerPress = nullptr;
    }
    EventDelivery::Execute(pointerEvent.pointerDrag, pointerEvent, &IDragHandler::OnDrag);
}

void PointerInputModule::DeselectIfSelectionChanged(GameObject* currentOverGo,
                                                    BaseEventData& pointerEvent) {
    EventSystem* es = eventSystem();
    if (!es) return;
    GameObject* selectHandler = EventDelivery::GetEventHandler<ISelectHandler>(currentOverGo);
    // Compares the resolved handler, not currentOverGo itself, so another object that resolves to
    // the selected one keeps the selection.
    if (selectHandler != es->currentSelectedGameObject())
        es->SetSelectedGameObject(nullptr, pointerEvent);
}

void PointerInputModule::ClearSelection() {
    // Take the records first: an exit handler may disable this module and come back here.
    auto records = std::move(m_PointerData);
    m_PointerData.clear();
    // The local map owns the records during these calls, so handlers may change m_PointerData
    // without disturbing the loop.
    for (auto& [id, data] : records) HandlePointerExitAndEnter(*data, nullptr);
    if (EventSystem* es = eventSystem()) es->SetSelectedGameObject(nullptr, GetBaseEventData());
}

}  // namespace Platform::Input
