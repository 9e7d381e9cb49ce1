// The confirm dialog's panel in the launcher scene: a behaviour on the panel's scene object
// that holds its two buttons and three labels (set when the scene is built). The dialog is
// shown by activating this object and hidden by deactivating it.
#pragma once

#include "tarnwick/platform/engine/Behaviour.h"
#include "tarnwick/platform/ui/Button.h"
#include "tarnwick/platform/ui/Text.h"

namespace GameCode {

class PatcherConfirmView : public Platform::Engine::Behaviour {
public:
    Platform::UI::Button* _btnLeft = nullptr;  // its scene object is shown or hidden per showing
    Platform::UI::Button* _btnRight = nullptr;
    Platform::UI::Text* _btnLeftText = nullptr;   // shows BtnLeftText
    Platform::UI::Text* _btnRightText = nullptr;  // shows BtnRightText
    Platform::UI::Text* _content = nullptr;       // shows Content
};

}  // namespace GameCode
