// The contents of one showing of the confirm dialog: the message, two button labels and the
// two actions. A new record has every field absent; a label that is absent or empty hides its
// button (the two are different values, but both hide).
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace GameCode {

struct ConfirmCtrlData {
    std::optional<std::string> Content;       // the message
    std::optional<std::string> BtnLeftText;   // left button's label
    std::optional<std::string> BtnRightText;  // right button's label
    std::function<void()> BtnLeftCallback;    // runs after the left button is pressed; may be empty
    std::function<void()> BtnRightCallback;  // runs after the right button is pressed; may be empty
};

}  // namespace GameCode
