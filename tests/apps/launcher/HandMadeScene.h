// A launcher-like interface made by hand for the presenter tests: "Canvas" with the
// "VersionText" label, the "ProgressBar" image and the "ConfirmPanel" with its "Content"
// label and "BtnLeft" / "BtnRight" buttons, each with a "Text" caption. Presses are counted.
#pragma once

#include <string>

#include "tarnwick/platform/engine/Engine.h"
#include "tarnwick/platform/engine/GameObject.h"
#include "tarnwick/platform/ui/Button.h"
#include "tarnwick/platform/ui/Image.h"
#include "tarnwick/platform/ui/Text.h"
#include "tarnwick/platform/ui/UIAction.h"

namespace LauncherTests {

// The constructor and the destructor both reset the engine, so only one scene can be in use at a
// time: making a second one resets the engine under the first. The press listeners capture `this`,
// so the scene must stay where it was built; a copy's presses would be counted in the source
// object.
class HandMadeScene {
public:
    using GameObject = Platform::Engine::GameObject;

    HandMadeScene() {
        Platform::Engine::Engine::Reset();
        // Creation order matters here, because HeadlessPresenter lists elements in that order:
        // version label, bar, then the panel's content, left and right.
        GameObject* canvas = GameObject::Create("Canvas");
        version = Label(canvas, "VersionText");
        version->SetText("V 1.1.0G");
        bar = Child(canvas, "ProgressBar")->AddComponent<Platform::UI::Image>();
        bar->SetFillAmount(0.0f);
        panel = Child(canvas, "ConfirmPanel");
        content = Label(panel, "Content");
        left = Child(panel, "BtnLeft");
        leftButton = left->AddComponent<Platform::UI::Button>();
        // The caption sits on a child object, not on the button's own, so a reader has to look
        // below the button to find it.
        leftText = Label(left, "Text");
        right = Child(panel, "BtnRight");
        rightButton = right->AddComponent<Platform::UI::Button>();
        rightText = Label(right, "Text");
        leftButton->onClick.AddListener(Platform::UI::UIAction::From([this] { ++leftPresses; }));
        rightButton->onClick.AddListener(Platform::UI::UIAction::From([this] { ++rightPresses; }));
        // The dialog starts hidden, so at first just the version label and the bar are visible.
        panel->SetActive(false);
    }
    ~HandMadeScene() { Platform::Engine::Engine::Reset(); }

    // Shows the dialog; an empty caption hides that button.
    void ShowDialog(const std::string& message, const std::string& leftCaption,
                    const std::string& rightCaption) {
        content->SetText(message);
        leftText->SetText(leftCaption);
        rightText->SetText(rightCaption);
        // Set on each showing, so a button hidden by an earlier empty caption comes back. With ""
        // and "Update", just the right button is active.
        left->SetActive(!leftCaption.empty());
        right->SetActive(!rightCaption.empty());
        panel->SetActive(true);
    }
    void HideDialog() { panel->SetActive(false); }

    Platform::UI::Text* version;
    Platform::UI::Image* bar;
    GameObject* panel;
    Platform::UI::Text* content;
    GameObject* left;
    GameObject* right;
    Platform::UI::Button* leftButton;
    Platform::UI::Button* rightButton;
    Platform::UI::Text* leftText;
    Platform::UI::Text* rightText;
    // Counts the presses that reached onClick; a press that Click refuses leaves the count alone.
    // ShowDialog does not clear it.
    int leftPresses = 0;
    int rightPresses = 0;

private:
    // The new object has no parent until SetParent puts it below `parent`.
    static GameObject* Child(GameObject* parent, const std::string& name) {
        GameObject* o = GameObject::Create(name);
        o->SetParent(parent);
        return o;
    }
    static Platform::UI::Text* Label(GameObject* parent, const std::string& name) {
        return Child(parent, name)->AddComponent<Platform::UI::Text>();
    }
};

}  // namespace LauncherTests
