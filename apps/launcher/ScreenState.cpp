/*
 * Builds a plain snapshot of the interface from its visible elements and presses dialog buttons on
 * request. Read finds the buttons first, because their parent path decides which labels belong to
 * the dialog; a second pass then sorts images and labels. Snapshots are values that can be
 * compared to notice a change, and a press goes back through the caption.
 */
#include "ScreenState.h"

#include "tarnwick/platform/engine/Engine.h"
#include "tarnwick/platform/engine/GameObject.h"
#include "tarnwick/platform/ui/HeadlessPresenter.h"

namespace Launcher {
namespace {

using Platform::UI::HeadlessPresenter;
using Kind = Platform::UI::VisibleElement::Kind;

// The slash test keeps siblings apart: "Panel/Text" is below "Panel", "Panel2/Text" is not. A path
// is not below itself.
bool Below(const std::string& path, const std::string& parent) {
    return path.size() > parent.size() && path.compare(0, parent.size(), parent) == 0 &&
           path[parent.size()] == '/';
}

std::string ParentPath(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

// The pointer leads into buttons and is valid only while that list is unchanged. If two buttons
// share a side, the first is returned.
const DialogButton* DialogState::Find(DialogButton::Side side) const {
    for (const auto& b : buttons)
        if (b.side == side) return &b;
    return nullptr;
}

ScreenState ScreenState::Read() {
    auto visible = HeadlessPresenter::Visible();
    ScreenState s;

    std::vector<const Platform::UI::VisibleElement*> buttons;
    for (const auto& e : visible)
        if (e.kind == Kind::Button) buttons.push_back(&e);
    // The first button's parent stands for the whole dialog. A button at the top level gives an
    // empty path, and then the labels outside buttons count as plain labels.
    std::string panel = buttons.empty() ? std::string() : ParentPath(buttons.front()->path);
    bool hasPanel = !buttons.empty();

    auto isCaption = [&](const std::string& path) {
        for (const auto* b : buttons)
            if (Below(path, b->path) || path == b->path) return true;
        return false;
    };

    if (hasPanel) {
        DialogState d;
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            const std::string& name = buttons[i]->object->Name();
            DialogButton b;
            b.caption = buttons[i]->text;
            // A name containing both words counts as right, since that test comes first.
            if (name.find("Right") != std::string::npos)
                b.side = DialogButton::Side::Right;
            else if (name.find("Left") != std::string::npos)
                b.side = DialogButton::Side::Left;
            else
                b.side = i == 0 ? DialogButton::Side::Left : DialogButton::Side::Right;
            d.buttons.push_back(std::move(b));
        }
        s.dialog = std::move(d);
    }

    for (const auto& e : visible) {
        if (e.kind == Kind::Image) {
            s.progress.push_back(e.fill);
        } else if (e.kind == Kind::Label && !isCaption(e.path)) {
            bool inPanel = hasPanel && !panel.empty() && Below(e.path, panel);
            if (inPanel) {
                // Several labels make one message, a line each, in the order they are visited.
                if (!s.dialog->message.empty()) s.dialog->message += '\n';
                s.dialog->message += e.text;
            } else {
                s.labels.push_back(e.text);
            }
        }
    }
    return s;
}

bool PressDialogButton(const DialogButton& button) {
    bool pressed = false;
    // The result is set only after Press returns, so an error thrown by the action leaves it
    // false.
    Platform::Engine::Engine::Guard("button press",
                                    [&] { pressed = HeadlessPresenter::Press(button.caption); });
    return pressed;
}

}  // namespace Launcher
