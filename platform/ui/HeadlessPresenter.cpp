/*
 * Walks the engine's object list afresh on each call and flattens the active components into
 * elements. The other queries filter or print that list, so they agree on what is shown and in
 * which order. A press goes from caption to button to Button::Click, which makes the final check.
 */
#include "tarnwick/platform/ui/HeadlessPresenter.h"

#include "tarnwick/platform/engine/Engine.h"
#include "tarnwick/platform/ui/Image.h"
#include "tarnwick/platform/ui/Text.h"

namespace Platform::UI {
namespace {

using Engine::GameObject;

// Builds from the object upwards, putting each parent in front: "BtnLeft", then
// "ConfirmPanel/BtnLeft", then "Canvas/ConfirmPanel/BtnLeft".
std::string PathOf(const GameObject* o) {
    std::string path = o->Name();
    for (const GameObject* p = o->Parent(); p; p = p->Parent()) path = p->Name() + "/" + path;
    return path;
}

// The texts of the active labels on `o` and below it, in hierarchy order.
void CollectCaption(const GameObject* o, std::string& caption) {
    // An inactive object ends the descent, so its whole subtree adds nothing to the caption.
    if (!o->ActiveInHierarchy()) return;
    for (const auto& c : o->Components()) {
        auto* t = dynamic_cast<const Text*>(c.get());
        if (!t || !t->IsActiveAndEnabled()) continue;
        // The space goes in only once there is text before it: "Save" and "now" give "Save now",
        // and an empty first label leaves no leading space.
        if (!caption.empty()) caption += ' ';
        caption += t->text();
    }
    for (const GameObject* child : o->Children()) CollectCaption(child, caption);
}

}  // namespace

std::vector<VisibleElement> HeadlessPresenter::Visible() {
    std::vector<VisibleElement> out;
    for (GameObject* o : Engine::Engine::Objects()) {
        if (!o->ActiveInHierarchy()) continue;
        for (const auto& c : o->Components()) {
            if (!c->IsActiveAndEnabled()) continue;
            if (auto* t = dynamic_cast<const Text*>(c.get())) {
                out.push_back({VisibleElement::Kind::Label, PathOf(o), t->text(), 0, o});
            } else if (dynamic_cast<const Button*>(c.get())) {
                // The labels below a button are also listed as Label elements of their own, so a
                // caption shows up twice in the result.
                std::string caption;
                CollectCaption(o, caption);
                out.push_back({VisibleElement::Kind::Button, PathOf(o), caption, 0, o});
            } else if (auto* i = dynamic_cast<const Image*>(c.get())) {
                out.push_back({VisibleElement::Kind::Image, PathOf(o), "", i->fillAmount(), o});
            }
        }
    }
    return out;
}

std::vector<std::string> HeadlessPresenter::VisibleTexts() {
    std::vector<std::string> texts;
    for (const auto& e : Visible())
        if (e.kind == VisibleElement::Kind::Label) texts.push_back(e.text);
    return texts;
}

// The match is exact, and with equal captions the first in object order wins. A button that is not
// interactable is still found; Press then returns false because Click refuses it.
Button* HeadlessPresenter::FindButton(const std::string& caption) {
    for (const auto& e : Visible()) {
        if (e.kind != VisibleElement::Kind::Button || e.text != caption) continue;
        if (auto* b = e.object->GetComponent<Button>(); b && b->IsActiveAndEnabled()) return b;
    }
    return nullptr;
}

bool HeadlessPresenter::Press(const std::string& caption) {
    Button* b = FindButton(caption);
    return b && b->Click();
}

std::string HeadlessPresenter::Describe() {
    std::string out;
    for (const auto& e : Visible()) {
        switch (e.kind) {
            case VisibleElement::Kind::Label:
                out += "label " + e.path + ": " + e.text + "\n";
                break;
            case VisibleElement::Kind::Button:
                out += "button " + e.path + ": " + e.text + "\n";
                break;
            case VisibleElement::Kind::Image:
                // std::to_string writes six decimals, so a fill of 0.5 reads "0.500000".
                out += "image " + e.path + ": " + std::to_string(e.fill) + "\n";
                break;
        }
    }
    return out;
}

}  // namespace Platform::UI
