// Builds the confirm dialog's panel as the launcher scene has it: a "ConfirmPanel" object
// with the view, a "Content" label, and "BtnLeft"/"BtnRight" buttons each with a "Label".
#pragma once

#include <string>

#include "tarnwick/platform/engine/GameObject.h"
#include "tarnwick/launcher/ui/PatcherConfirmView.h"

namespace TestSupport {

inline GameCode::PatcherConfirmView* MakeConfirmPanel(
    Platform::Engine::GameObject* parent = nullptr) {
    using Platform::Engine::GameObject;
    auto* panel = GameObject::Create("ConfirmPanel");
    panel->SetParent(parent);
    auto* view = panel->AddComponent<GameCode::PatcherConfirmView>();
    auto* content = GameObject::Create("Content");
    content->SetParent(panel);
    view->_content = content->AddComponent<Platform::UI::Text>();
    auto button = [&](const std::string& name, Platform::UI::Button*& btn,
                      Platform::UI::Text*& text) {
        auto* o = GameObject::Create(name);
        o->SetParent(panel);
        btn = o->AddComponent<Platform::UI::Button>();
        auto* label = GameObject::Create("Label");
        label->SetParent(o);
        text = label->AddComponent<Platform::UI::Text>();
    };
    button("BtnLeft", view->_btnLeft, view->_btnLeftText);
    button("BtnRight", view->_btnRight, view->_btnRightText);
    return view;
}

}  // namespace TestSupport
