#include "tarnwick/launcher/flow/LauncherScene.h"

#include <memory>
#include <vector>

#include "tarnwick/platform/engine/Engine.h"
#include "tarnwick/platform/engine/GameObject.h"
#include "tarnwick/platform/engine/Resources.h"
#include "tarnwick/launcher/flow/Patcher.h"
#include "tarnwick/platform/input/EventSystem.h"
#include "tarnwick/platform/ui/Button.h"
#include "tarnwick/launcher/ui/CustomInputModule.h"
#include "tarnwick/platform/ui/Image.h"
#include "tarnwick/launcher/ui/PatcherConfirmView.h"
#include "tarnwick/platform/ui/Text.h"

namespace GameCode {
namespace {
using Platform::Engine::GameObject;

GameObject* Child(GameObject* parent, const std::string& name) {
    GameObject* o = GameObject::Create(name);
    o->SetParent(parent);
    return o;
}

Platform::UI::Text* Label(GameObject* parent, const std::string& name) {
    return Child(parent, name)->AddComponent<Platform::UI::Text>();
}
}  // namespace

void LauncherScene::Register() { Platform::Engine::Engine::RegisterScene(kName, &Build); }

void LauncherScene::Build() {
    // The interface's event system with the launcher's input module.
    GameObject* events = GameObject::Create("EventSystem");
    events->AddComponent<Platform::Input::EventSystem>();
    events->AddComponent<CustomInputModule>();

    GameObject* canvas = GameObject::Create("Canvas");
    Platform::UI::Text* versionText = Label(canvas, "VersionText");
    auto* progressBar = Child(canvas, "ProgressBar")->AddComponent<Platform::UI::Image>();
    progressBar->SetFillAmount(0.0f);

    GameObject* panel = Child(canvas, "ConfirmPanel");
    Platform::UI::Text* content = Label(panel, "Content");
    GameObject* left = Child(panel, "BtnLeft");
    auto* btnLeft = left->AddComponent<Platform::UI::Button>();
    Platform::UI::Text* btnLeftText = Label(left, "Text");
    GameObject* right = Child(panel, "BtnRight");
    auto* btnRight = right->AddComponent<Platform::UI::Button>();
    Platform::UI::Text* btnRightText = Label(right, "Text");
    // The capture by reference is sound only while Build is running, so the initializer must not
    // be kept for later.
    auto* view = panel->AddComponent<PatcherConfirmView>([&](PatcherConfirmView& v) {
        v._btnLeft = btnLeft;
        v._btnRight = btnRight;
        v._btnLeftText = btnLeftText;
        v._btnRightText = btnRightText;
        v._content = content;
    });

    std::vector<std::shared_ptr<const Platform::Engine::TextAsset>> texts;
    for (const char* path : {"Lang/0", "Lang/1", "Lang/2"}) {
        auto asset = Platform::Engine::Resources::LoadText(path);
        // A missing resource still takes a place, so position equals language index. If "Lang/1"
        // is absent, the list is {text, null, text} and index 2 still means "Lang/2".
        texts.push_back(asset ? std::make_shared<const Platform::Engine::TextAsset>(*asset) : nullptr);
    }
    // The driver's ClaimInstance reads these fields at wake, which happens while the component is
    // being added. Setting them after AddComponent returned would be too late.
    GameObject::Create("Patcher")->AddComponent<Patcher>([&](Patcher& p) {
        p.m_LangTextFiles = texts;
        p.m_ProgressBar = progressBar;
        p.m_PatcherConfirmView = view;
        p.m_VersionText = versionText;
    });
}

}  // namespace GameCode
