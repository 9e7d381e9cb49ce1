// The confirm dialog: which buttons show, what the labels say, the order of hide and action
// on a press, showing again from an action, and bad input.
#include <gtest/gtest.h>

#include "tarnwick/core/Errors.h"
#include "tarnwick/platform/engine/Engine.h"
#include "support/ConfirmPanel.h"
#include "support/EngineFixture.h"
#include "tarnwick/platform/ui/HeadlessPresenter.h"
#include "tarnwick/launcher/ui/PatcherConfirmCtrl.h"

using namespace GameCode;
using Platform::Engine::Engine;
using Platform::UI::HeadlessPresenter;
using Tarnwick::Core::MakeEventArgs;

namespace {

using Strings = std::vector<std::string>;

// Drives a PatcherConfirmCtrl over a panel built by the test support, by direct calls and by
// presses through HeadlessPresenter. Show takes ConfirmCtrlData wrapped in event arguments, writes
// the labels, picks the visible buttons and registers one press operation on both buttons; Hide or
// a press undoes the showing and the registrations. The helpers read the state from the view, not
// from the controller, so the two are checked against each other. The view has to be set before
// the first Show or Hide.
class PatcherConfirmCtrlTest : public TestSupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        m_View = TestSupport::MakeConfirmPanel();
        m_Ctrl = std::make_unique<PatcherConfirmCtrl>();
        m_Ctrl->SetView(m_View);
        m_View->gameObject()->SetActive(false);  // as the driver hands it over
    }
    void TearDown() override {
        // The controller ends first, while the panel whose buttons it may still be registered on
        // exists.
        m_Ctrl.reset();
        EngineFixture::TearDown();
    }

    // The optional arguments keep an absent label apart from an empty one. The callbacks stay
    // unset; a test that needs one adds it to the result.
    static ConfirmCtrlData Data(std::optional<std::string> content, std::optional<std::string> left,
                                std::optional<std::string> right) {
        ConfirmCtrlData d;
        d.Content = std::move(content);
        d.BtnLeftText = std::move(left);
        d.BtnRightText = std::move(right);
        return d;
    }
    bool Shown() const { return m_View->gameObject()->ActiveSelf(); }
    bool LeftShown() const { return m_View->_btnLeft->gameObject()->ActiveSelf(); }
    bool RightShown() const { return m_View->_btnRight->gameObject()->ActiveSelf(); }
    // Adds up both buttons, so 0 proves that neither has a listener left. While the dialog shows,
    // the sum is 2 even if one button is hidden.
    std::size_t Registrations() const {
        return m_View->_btnLeft->onClick.ListenerCount() +
               m_View->_btnRight->onClick.ListenerCount();
    }

    // A plain pointer that the fixture does not delete. Once a test has destroyed the panel's
    // object, it must not be followed.
    PatcherConfirmView* m_View = nullptr;
    std::unique_ptr<PatcherConfirmCtrl> m_Ctrl;
};

TEST_F(PatcherConfirmCtrlTest, LabelsDecideWhichButtonsShow) {
    struct Case {
        std::optional<std::string> left, right;
        bool leftShown, rightShown;
        Strings visible;
    };
    const Case cases[] = {
        {std::nullopt, "Retry", false, true, {"Message", "Retry"}},
        {"", "Retry", false, true, {"Message", "Retry"}},  // empty hides as absent does
        {"Quit", std::nullopt, true, false, {"Message", "Quit"}},
        {"Quit", "", true, false, {"Message", "Quit"}},
        {"Quit", "Retry", true, true, {"Message", "Quit", "Retry"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left.value_or("(absent)") + " / " + c.right.value_or("(absent)"));
        m_Ctrl->Show(MakeEventArgs(Data("Message", c.left, c.right)));
        EXPECT_TRUE(Shown());
        EXPECT_EQ(LeftShown(), c.leftShown);
        EXPECT_EQ(RightShown(), c.rightShown);
        EXPECT_EQ(HeadlessPresenter::VisibleTexts(), c.visible) << HeadlessPresenter::Describe();
        // The rows share one controller, so the panel is hidden again before the next row shows
        // it.
        m_Ctrl->Hide();
        EXPECT_FALSE(Shown());
        EXPECT_EQ(Registrations(), 0u);
    }
}

TEST_F(PatcherConfirmCtrlTest, HiddenButtonsLabelIsWrittenAllTheSame) {
    // The empty left label hides that button, and its text is written as empty too.
    m_Ctrl->Show(MakeEventArgs(Data("first", "", "Right")));
    EXPECT_EQ(m_View->_btnLeftText->text(), "");
    m_Ctrl->Hide();
    // The sides are swapped: the right label still holds "Right" from the first Show and has to be
    // overwritten although its button is now hidden. Otherwise old text would stay in the panel.
    m_Ctrl->Show(MakeEventArgs(Data(std::nullopt, "Left", std::nullopt)));
    EXPECT_EQ(m_View->_content->text(), "");  // absent content is an empty label
    EXPECT_EQ(m_View->_btnRightText->text(), "");
    EXPECT_FALSE(RightShown());
    EXPECT_EQ(HeadlessPresenter::FindButton("Left"), m_View->_btnLeft);
}

TEST_F(PatcherConfirmCtrlTest, PressHidesBeforeTheActionRuns) {
    // Both start values are the opposite of what is expected, so an action that did not run fails
    // the test as well.
    bool shownDuringAction = true;
    std::size_t registrationsDuringAction = 99;
    auto data = Data("m", "Quit", "Retry");
    data.BtnRightCallback = [&] {
        shownDuringAction = Shown();
        registrationsDuringAction = Registrations();
    };
    m_Ctrl->Show(MakeEventArgs(data));
    ASSERT_TRUE(HeadlessPresenter::Press("Retry"));
    EXPECT_FALSE(shownDuringAction);
    EXPECT_EQ(registrationsDuringAction, 0u);
    EXPECT_FALSE(Shown());
    EXPECT_EQ(Registrations(), 0u);  // until the next Show, no press operation is registered
    // With the panel hidden, the presenter finds no such button to press and reports false.
    EXPECT_FALSE(HeadlessPresenter::Press("Retry"));
}

// A press hides the panel, drops both registrations and then runs the action, so a Show inside the
// action starts from a clean state and stays visible. Were the hiding done after the action, it
// would close the new dialog at once.
TEST_F(PatcherConfirmCtrlTest, ActionThatShowsAgainLeavesOneRegistrationOfEach) {
    int firstRuns = 0, secondRuns = 0;
    auto second = Data("again", std::nullopt, "Update");
    second.BtnRightCallback = [&] { ++secondRuns; };
    auto first = Data("update needed", std::nullopt, "Update");
    first.BtnRightCallback = [&] {
        ++firstRuns;
        m_Ctrl->Show(MakeEventArgs(second));  // replaces the data whose action is running
    };
    m_Ctrl->Show(MakeEventArgs(first));
    ASSERT_TRUE(HeadlessPresenter::Press("Update"));
    EXPECT_EQ(firstRuns, 1);
    // One press runs one action: the new one waits for a press of its own.
    EXPECT_EQ(secondRuns, 0);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(m_View->_content->text(), "again");
    // The left button has no label and is hidden, yet it is registered like the right one.
    EXPECT_EQ(m_View->_btnLeft->onClick.ListenerCount(), 1u);
    EXPECT_EQ(m_View->_btnRight->onClick.ListenerCount(), 1u);
    // Both dialogs label the button "Update", so the counters tell which action ran: the first
    // stays at 1 and the second goes from 0 to 1.
    ASSERT_TRUE(HeadlessPresenter::Press("Update"));
    EXPECT_EQ(firstRuns, 1);
    EXPECT_EQ(secondRuns, 1);
    EXPECT_FALSE(Shown());
}

// A callback that was not set is skipped, and the press still hides the panel.
TEST_F(PatcherConfirmCtrlTest, ButtonWithoutActionOnlyHides) {
    m_Ctrl->Show(MakeEventArgs(Data("m", "Quit", std::nullopt)));
    ASSERT_TRUE(HeadlessPresenter::Press("Quit"));
    EXPECT_FALSE(Shown());
}

TEST_F(PatcherConfirmCtrlTest, DataMayComeShared) {
    int runs = 0;
    // The event arguments may carry a shared pointer to the data in place of the data itself; the
    // controller accepts both forms.
    auto data = std::make_shared<ConfirmCtrlData>(Data("m", "Quit", std::nullopt));
    data->BtnLeftCallback = [&] { ++runs; };
    m_Ctrl->Show(MakeEventArgs(data));
    EXPECT_EQ(m_Ctrl->CurrentData().Content, "m");
    // Calls the press operation directly, without the presenter, and the action runs just the
    // same.
    m_Ctrl->OnBtnLeft();
    EXPECT_EQ(runs, 1);
}

TEST_F(PatcherConfirmCtrlTest, BadInputIsAClearErrorAndChangesNothing) {
    // Gives the controller known data and a hidden panel, the state that has to outlast the
    // failing calls below.
    m_Ctrl->Show(MakeEventArgs(Data("kept", "Quit", std::nullopt)));
    m_Ctrl->Hide();
    using Tarnwick::Core::EventArgs;
    EXPECT_THROW(m_Ctrl->Show(nullptr), Tarnwick::Core::NullReferenceError);
    // Arguments without an element are an index error; a null pointer in place of the arguments,
    // as above, is a null reference.
    EXPECT_THROW(m_Ctrl->Show(std::make_shared<EventArgs>()), Tarnwick::Core::IndexOutOfRangeError);
    EXPECT_THROW(m_Ctrl->Show(MakeEventArgs(std::string("text"))),
                 Tarnwick::Core::InvalidCastError);
    // Here one element exists but holds no value, so it counts as null, not as a missing element
    // or a wrong type.
    EXPECT_THROW(m_Ctrl->Show(std::make_shared<EventArgs>(EventArgs{std::any()})),
                 Tarnwick::Core::NullReferenceError);
    EXPECT_THROW(m_Ctrl->Show(MakeEventArgs(std::shared_ptr<ConfirmCtrlData>())),
                 Tarnwick::Core::NullReferenceError);
    auto* content = m_View->_content;
    // Takes one label out of an otherwise complete view; the pointer is kept aside so that it can
    // be put back.
    m_View->_content = nullptr;
    try {
        m_Ctrl->Show(MakeEventArgs(Data("new", "Quit", std::nullopt)));
        ADD_FAILURE();
    } catch (const Tarnwick::Core::NullReferenceError& e) {
        EXPECT_STREQ(e.what(), "PatcherConfirmView._content is not set.");
    }
    m_View->_content = content;
    // These checks cover the six failed calls together. The data is still "kept" and not "new", so
    // the view's fields are checked before the new data is taken over.
    EXPECT_FALSE(Shown());
    EXPECT_EQ(Registrations(), 0u);
    EXPECT_EQ(m_Ctrl->CurrentData().Content, "kept");

    PatcherConfirmCtrl noView;
    EXPECT_THROW(noView.Show(MakeEventArgs(Data("m", "Quit", std::nullopt))),
                 Tarnwick::Core::NullReferenceError);
    // Hide without a view is an error too; it does not pass silently as a dialog that is already
    // hidden.
    EXPECT_THROW(noView.Hide(), Tarnwick::Core::NullReferenceError);
}

TEST_F(PatcherConfirmCtrlTest, LifetimesOfPanelAndController) {
    // A controller that goes away while shown takes its press operations along.
    m_Ctrl->Show(MakeEventArgs(Data("m", "Quit", "Retry")));
    // The panel outlives the controller here, so its listener counts can still be read. A listener
    // left behind would call into a destroyed controller.
    m_Ctrl.reset();
    EXPECT_EQ(Registrations(), 0u);
    // A destroyed panel is no view, and the controller's end does not touch it.
    m_Ctrl = std::make_unique<PatcherConfirmCtrl>();
    m_Ctrl->SetView(m_View);
    m_Ctrl->Show(MakeEventArgs(Data("m", "Quit", "Retry")));
    // From here on m_View points to a destroyed panel; the controller notices this and answers
    // with a null view.
    Platform::Engine::GameObject::DestroyImmediate(m_View->gameObject());
    EXPECT_EQ(m_Ctrl->View(), nullptr);
    EXPECT_THROW(m_Ctrl->Show(MakeEventArgs(Data("m", "Quit", "Retry"))),
                 Tarnwick::Core::NullReferenceError);
    // Ends the controller after its panel. The reset in the teardown then finds an empty pointer
    // and does nothing.
    m_Ctrl.reset();
}

}  // namespace
