// The headless presenter: what is visible, button captions, presses, images.
#include <gtest/gtest.h>

#include "tarnwick/platform/engine/Engine.h"
#include "support/EngineFixture.h"
#include "tarnwick/platform/ui/HeadlessPresenter.h"
#include "tarnwick/platform/ui/Image.h"
#include "tarnwick/platform/ui/Text.h"

using namespace Platform;
using Platform::UI::HeadlessPresenter;

namespace {

class HeadlessPresenterTest : public TestSupport::EngineFixture {
protected:

    UI::Text* Label(const std::string& name, const std::string& text, Engine::GameObject* parent) {
        auto* o = Engine::GameObject::Create(name);
        o->SetParent(parent);
        auto* t = o->AddComponent<UI::Text>();
        t->SetText(text);
        return t;
    }
};

TEST_F(HeadlessPresenterTest, ShowsActiveElementsAndPressesByCaption) {
    auto* panel = Engine::GameObject::Create("Panel");
    Label("Message", "Hello", panel);
    auto* left = Engine::GameObject::Create("Left");
    left->SetParent(panel);
    auto* button = left->AddComponent<UI::Button>();
    Label("Caption", "Quit", left);
    auto* bar = Engine::GameObject::Create("Bar");
    bar->AddComponent<UI::Image>()->SetFillAmount(0.25f);

    auto visible = HeadlessPresenter::Visible();
    // The four are the message, the button, its caption and the bar; the panel has no element of
    // its own and is not listed. ASSERT guards the indexing below.
    ASSERT_EQ(visible.size(), 4u) << HeadlessPresenter::Describe();
    EXPECT_EQ(visible[0].path, "Panel/Message");
    EXPECT_EQ(visible[1].kind, UI::VisibleElement::Kind::Button);
    EXPECT_EQ(visible[1].path, "Panel/Left");
    EXPECT_EQ(visible[1].text, "Quit");
    EXPECT_EQ(visible[3].kind, UI::VisibleElement::Kind::Image);
    EXPECT_FLOAT_EQ(visible[3].fill, 0.25f);
    EXPECT_EQ(HeadlessPresenter::VisibleTexts(), (std::vector<std::string>{"Hello", "Quit"}));

    int presses = 0;
    button->onClick.AddListener(UI::UIAction::From([&] { ++presses; }));
    EXPECT_TRUE(HeadlessPresenter::Press("Quit"));
    // No button has this caption, so the press reports false and the count stays at 1.
    EXPECT_FALSE(HeadlessPresenter::Press("Retry"));
    EXPECT_EQ(presses, 1);

    panel->SetActive(false);  // hiding a panel hides everything in it
    EXPECT_EQ(HeadlessPresenter::VisibleTexts(), std::vector<std::string>{});
    EXPECT_EQ(HeadlessPresenter::FindButton("Quit"), nullptr);
    EXPECT_FALSE(HeadlessPresenter::Press("Quit"));
    EXPECT_EQ(presses, 1);
    // Bar has no parent, so hiding the panel leaves it as the only line.
    EXPECT_EQ(HeadlessPresenter::Describe(), "image Bar: 0.250000\n");
}

using Image = TestSupport::EngineFixture;

TEST_F(Image, FillAmountIsClamped) {
    auto* o = Engine::GameObject::Create("Bar");
    auto* i = o->AddComponent<UI::Image>();
    for (auto [in, out] : {std::pair{0.5f, 0.5f}, {-1.0f, 0.0f}, {2.0f, 1.0f}, {NAN, 0.0f}}) {
        i->SetFillAmount(in);
        EXPECT_EQ(i->fillAmount(), out);
    }
}

}  // namespace
