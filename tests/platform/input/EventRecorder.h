// Test helpers for interface input: components that write every interface event they receive
// to one shared log as "<object>:<event>", and a helper that makes an interface element.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "tarnwick/platform/engine/GameObject.h"
#include "tarnwick/platform/input/EventHandlers.h"
#include "tarnwick/platform/input/RectTarget.h"

namespace InputTest {

using Platform::Engine::Behaviour;
using Platform::Engine::GameObject;
namespace In = Platform::Input;

// The log every recorder writes to; a test clears it where it starts watching.
inline std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}
inline int Count(const std::string& line) {
    return static_cast<int>(std::count(Log().begin(), Log().end(), line));
}

class Recorder : public Behaviour {
protected:
    void Note(const char* event) { Log().push_back(gameObject()->Name() + ":" + event); }
};

// Hover, press, release, click and scroll.
class PointerRecorder : public Recorder,
                        public In::IPointerEnterHandler,
                        public In::IPointerExitHandler,
                        public In::IPointerDownHandler,
                        public In::IPointerUpHandler,
                        public In::IPointerClickHandler,
                        public In::IScrollHandler {
public:
    int lastClickCount = 0;
    In::InputButton lastButton = In::InputButton::Left;
    void OnPointerEnter(In::PointerEventData&) override { Note("Enter"); }
    void OnPointerExit(In::PointerEventData&) override { Note("Exit"); }
    void OnPointerDown(In::PointerEventData& e) override {
        lastButton = e.button;
        Note("Down");
    }
    void OnPointerUp(In::PointerEventData&) override { Note("Up"); }
    void OnPointerClick(In::PointerEventData& e) override {
        lastClickCount = e.clickCount;
        Note("Click");
    }
    void OnScroll(In::PointerEventData&) override { Note("Scroll"); }
};

// Drag and drop.
class DragRecorder : public Recorder,
                     public In::IInitializePotentialDragHandler,
                     public In::IBeginDragHandler,
                     public In::IDragHandler,
                     public In::IEndDragHandler,
                     public In::IDropHandler {
public:
    void OnInitializePotentialDrag(In::PointerEventData&) override { Note("InitDrag"); }
    void OnBeginDrag(In::PointerEventData&) override { Note("BeginDrag"); }
    void OnDrag(In::PointerEventData&) override { Note("Drag"); }
    void OnEndDrag(In::PointerEventData&) override { Note("EndDrag"); }
    void OnDrop(In::PointerEventData&) override { Note("Drop"); }
};

// Selection and navigation; `useEvents` makes it use what it receives.
class SelectRecorder : public Recorder,
                       public In::IUpdateSelectedHandler,
                       public In::ISelectHandler,
                       public In::IDeselectHandler,
                       public In::IMoveHandler,
                       public In::ISubmitHandler,
                       public In::ICancelHandler {
public:
    bool useEvents = false;
    In::MoveDirection lastMove = In::MoveDirection::None;
    void OnUpdateSelected(In::BaseEventData&) override { Note("UpdateSelected"); }
    void OnSelect(In::BaseEventData&) override { Note("Select"); }
    void OnDeselect(In::BaseEventData&) override { Note("Deselect"); }
    void OnMove(In::AxisEventData& e) override {
        lastMove = e.moveDir;
        if (useEvents) e.Use();
        Note("Move");
    }
    void OnSubmit(In::BaseEventData& e) override {
        if (useEvents) e.Use();
        Note("Submit");
    }
    void OnCancel(In::BaseEventData& e) override {
        if (useEvents) e.Use();
        Note("Cancel");
    }
};

// An interface element: a scene object with a RectTarget, under `parent` when given.
inline GameObject* MakeElement(const std::string& name, In::Rect rect,
                               GameObject* parent = nullptr) {
    GameObject* obj = GameObject::Create(name);
    if (parent) obj->SetParent(parent);
    obj->AddComponent<In::RectTarget>()->SetRect(rect);
    return obj;
}

}  // namespace InputTest
