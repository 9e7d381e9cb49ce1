#include "tarnwick/platform/input/BaseInputModule.h"

#include <algorithm>

#include "tarnwick/platform/engine/GameObject.h"
#include "tarnwick/platform/input/EventDelivery.h"
#include "tarnwick/platform/input/EventSystem.h"

namespace Platform::Input {

using Platform::Engine::GameObject;

EventSystem* BaseInputModule::eventSystem() const {
    return gameObject() ? gameObject()->GetComponent<EventSystem>() : nullptr;
}

BaseEventData& BaseInputModule::GetBaseEventData() {
    m_BaseEventData.Reset();
    return m_BaseEventData;
}

// With a dead zone of 0.6, (0.3, 0.4) gives None, as 0.25 is below 0.36, and (0.8, -0.3) gives
// Right. The next call overwrites the same record.
AxisEventData& BaseInputModule::GetAxisEventData(float x, float y, float moveDeadZone) {
    m_AxisEventData.Reset();
    m_AxisEventData.moveVector = {x, y};
    m_AxisEventData.moveDir = AxisEventData::DetermineMoveDirection(x, y, moveDeadZone);
    return m_AxisEventData;
}

GameObject* BaseInputModule::FindCommonRoot(GameObject* a, GameObject* b) {
    // Climbs from a and compares each step with b's whole chain, so the first match is the
    // nearest. Separate trees give null.
    for (GameObject* t1 = a; t1; t1 = t1->Parent())
        for (GameObject* t2 = b; t2; t2 = t2->Parent())
            if (t1 == t2) return t1;
    return nullptr;
}

void BaseInputModule::HandlePointerExitAndEnter(PointerEventData& data,
                                                GameObject* newEnterTarget) {
    if (!GameObject::IsAlive(newEnterTarget)) newEnterTarget = nullptr;
    if (!data.pointerEnter.get()) {
        // The entered object was destroyed: its hovered ancestors that live are still entered,
        // so carry on from the deepest of them instead of exiting and entering them again.
        GameObject* deepest = nullptr;
        // Below any real depth, so that a root object, at depth 0, can be chosen.
        int deepestDepth = -1;
        for (auto& h : data.hovered) {
            GameObject* obj = h.get();
            if (!obj) continue;
            int depth = 0;
            for (GameObject* p = obj->Parent(); p; p = p->Parent()) ++depth;
            if (depth > deepestDepth) {
                deepest = obj;
                deepestDepth = depth;
            }
        }
        data.pointerEnter = deepest;
    }
    if (!newEnterTarget || !data.pointerEnter.get()) {
        // Leaving everything (or nothing was entered): exit all that is still hovered.
        auto hovered = std::move(data.hovered);
        // Emptied before the handlers run; the loop uses the local list, so changes they make to
        // data.hovered cannot disturb it.
        data.hovered.clear();
        for (auto& h : hovered)
            EventDelivery::Execute(h.get(), data, &IPointerExitHandler::OnPointerExit);
        if (!newEnterTarget) {
            data.pointerEnter = nullptr;
            return;
        }
    }
    if (data.pointerEnter.get() == newEnterTarget) return;

    GameObject* commonRoot = FindCommonRoot(data.pointerEnter, newEnterTarget);
    // Held so that comparing with commonRoot stays valid even if a handler destroys that object.
    std::shared_ptr<GameObject> keepRoot = commonRoot ? commonRoot->shared_from_this() : nullptr;
    // Moving from A/B/C to A/D exits C and B, then enters D; A, the common root, gets neither
    // call.
    for (GameObject* t = data.pointerEnter; GameObject::IsAlive(t) && t != commonRoot;) {
        auto keep = t->shared_from_this();  // a handler may destroy it
        EventDelivery::Execute(t, data, &IPointerExitHandler::OnPointerExit);
        // Also drops entries whose objects were destroyed meanwhile.
        std::erase_if(data.hovered, [t](const ObjectRef& r) { return !r.get() || r.get() == t; });
        t = t->Parent();
    }
    // Changed between the two walks: exit handlers still see the old object, enter handlers the
    // new one.
    data.pointerEnter = newEnterTarget;
    for (GameObject* t = newEnterTarget; GameObject::IsAlive(t) && t != commonRoot;) {
        auto keep = t->shared_from_this();
        EventDelivery::Execute(t, data, &IPointerEnterHandler::OnPointerEnter);
        data.hovered.push_back(t);
        t = t->Parent();
    }
}

}  // namespace Platform::Input
