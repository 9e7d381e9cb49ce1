// What the interface shows, read from the visible elements (HeadlessPresenter): the plain
// labels (the version label), the progress bars, and the dialog with its message and
// buttons. Both presenters read this and nothing else.
//
// The dialog is the panel that holds the visible buttons: the labels below a button are its
// caption, the other labels below the panel (the button's parent) are the message. A button
// whose object name contains "Left" or "Right" is that side; otherwise the first button is
// the left one and a second one the right one.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Launcher {

struct DialogButton {
    enum class Side { Left, Right };
    Side side = Side::Left;
    std::string caption;

    friend bool operator==(const DialogButton&, const DialogButton&) = default;
};

struct DialogState {
    std::string message;
    std::vector<DialogButton> buttons;  // the visible ones, in the order they are shown

    // The visible button of that side; null when it is hidden.
    const DialogButton* Find(DialogButton::Side side) const;

    friend bool operator==(const DialogState&, const DialogState&) = default;
};

struct ScreenState {
    std::vector<std::string> labels;  // visible labels outside the dialog, in creation order
    std::vector<float> progress;      // fill amounts of the visible images
    std::optional<DialogState> dialog;

    // Reads what the interface shows now. Main thread.
    static ScreenState Read();

    friend bool operator==(const ScreenState&, const ScreenState&) = default;
};

// Presses the visible dialog button of that side (through HeadlessPresenter, by caption);
// false when no such button is visible. An error escaping the button's action is written to
// the log as unhandled. Main thread.
bool PressDialogButton(const DialogButton& button);

}  // namespace Launcher
