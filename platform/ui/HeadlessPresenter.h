// A presenter without a screen: reports what the interface shows (the active labels,
// buttons with their captions, and images with their fill) so tests and the terminal can
// read and press it.
#pragma once

#include <string>
#include <vector>

#include "tarnwick/platform/engine/GameObject.h"
#include "tarnwick/platform/ui/Button.h"

namespace Platform::UI {

struct VisibleElement {
    enum class Kind { Label, Button, Image };
    Kind kind;
    std::string path;  // object names from the root, joined by "/"
    std::string text;  // a label's text; a button's caption (its active labels, joined by " ")
    float fill = 0;    // an image's fill amount
    Engine::GameObject* object = nullptr;
};

class HeadlessPresenter {
public:
    // Every active, enabled label, button and image, in object creation order.
    static std::vector<VisibleElement> Visible();
    // The texts of the visible labels, in the same order.
    static std::vector<std::string> VisibleTexts();
    // The first visible button whose caption equals `caption`; null when none.
    static Button* FindButton(const std::string& caption);
    // Presses that button; false when no such button is visible.
    static bool Press(const std::string& caption);
    // One line per visible element ("button Dialog/Left: Quit"), for messages.
    static std::string Describe();
};

}  // namespace Platform::UI
