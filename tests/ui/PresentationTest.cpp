/*
 * Exercises view controllers presenting one another modally and stacking inside a
 * NavigationController, with Screen as a test subclass that logs its appear and disappear calls
 * and the turns it is told of. The fixture shows a presenter Screen's view. Tests present other
 * Screens over it and check who presents whom, widget parenting and geometry, and the order of
 * appearance callbacks for animated and immediate transitions. They also check how interface
 * orientation passes to presented and pushed screens, and the navigation bar's title and buttons,
 * push and pop, and which popped screens the container deletes.
 */
#include "UiTestSupport.h"

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ViewController.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QTest>

namespace {

// A screen made in code that records its appearance and the rotations it is told of.
class Screen : public ViewController {
public:
    // With anyOrientation false, the screen accepts only Portrait.
    explicit Screen(bool anyOrientation = true, QObject *parent = nullptr)
        : ViewController(QString(), parent), m_anyOrientation(anyOrientation)
    {}
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const override
    {
        return m_anyOrientation || orientation == InterfaceOrientation::Portrait;
    }
    void willRotateToInterfaceOrientation(InterfaceOrientation orientation,
                                          double duration) override
    {
        // Keeps the base behaviour and adds only the recording.
        ViewController::willRotateToInterfaceOrientation(orientation, duration);
        rotations.push_back(orientation);
    }
    void didRotateFromInterfaceOrientation(InterfaceOrientation from) override
    {
        ViewController::didRotateFromInterfaceOrientation(from);
        turnsEnded.push_back(from);
    }

    // Each orientation announced by willRotate, in call order.
    std::vector<InterfaceOrientation> rotations;
    // The orientation each finished turn came from.
    std::vector<InterfaceOrientation> turnsEnded;
    // Appear and disappear callbacks as text, with " animated" added when the transition slides.
    QStringList calls;

protected:
    void viewDidAppear(bool animated) override
    {
        calls << (animated ? "didAppear animated" : "didAppear");
    }
    void viewDidDisappear(bool animated) override
    {
        calls << (animated ? "didDisappear animated" : "didDisappear");
    }

private:
    bool m_anyOrientation;
};

// A presenter whose view is a shown window of the phone's size.
class PresentationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The presenter's view is 320×480, which the navigation tests rely on: 480 − 44 for the
        // bar leaves 436.
        presenter.view()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(presenter.view()));
    }

    Screen presenter;
};

TEST_F(PresentationTest, AModalScreenSlidesOverThePresenterFollowsItsSizeAndDismissesItself)
{
    Screen picker;
    // The presented view becomes a child of the presenter's view. After an animated present, the
    // appear call comes only when the slide ends, hence the wait.
    presenter.presentModalViewController(&picker, true);
    EXPECT_EQ(presenter.modalViewController(), &picker);
    EXPECT_EQ(picker.presentingViewController(), &presenter);
    EXPECT_EQ(picker.view()->parentWidget(), presenter.view());
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker.isAppeared(); }));
    EXPECT_EQ(picker.view()->geometry(), presenter.view()->rect());
    EXPECT_EQ(picker.calls, QStringList({"didAppear animated"}));

    // The window turns to landscape: the screen still covers it.
    presenter.view()->resize(480, 320);
    EXPECT_EQ(picker.view()->geometry(), QRect(0, 0, 480, 320));

    // The presented screen asks to go: its presenter takes it back.
    picker.dismissModalViewControllerAnimated(false);
    EXPECT_FALSE(presenter.modalViewController());
    EXPECT_FALSE(picker.presentingViewController());
    EXPECT_TRUE(picker.view()->isHidden());
    EXPECT_FALSE(presenter.view()->isAncestorOf(picker.view()));
    EXPECT_EQ(picker.calls, QStringList({"didAppear animated", "didDisappear"}));
}

TEST_F(PresentationTest, ASecondScreenReplacesTheFirstAndAnAnimatedDismissalFinishes)
{
    Screen first, second;
    presenter.presentModalViewController(&first, true);
    // Presenting again mid-slide finishes the slide, then takes the first screen back at once.
    presenter.presentModalViewController(&second, false);
    EXPECT_EQ(presenter.modalViewController(), &second);
    EXPECT_TRUE(first.view()->isHidden());
    // The first screen had finished appearing with animation and is then removed without it.
    EXPECT_EQ(first.calls, QStringList({"didAppear animated", "didDisappear"}));
    EXPECT_EQ(second.view()->geometry(), presenter.view()->rect());

    presenter.dismissModalViewControllerAnimated(true);
    EXPECT_FALSE(presenter.modalViewController());
    // An animated dismissal clears modalViewController at once, but the view hides only when the
    // slide ends.
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.view()->isHidden(); }));
    EXPECT_EQ(second.calls.last(), "didDisappear animated");
    presenter.dismissModalViewControllerAnimated(true); // nothing left: nothing happens
}

TEST_F(PresentationTest, PresentedScreensFollowTheInterfaceOrientation)
{
    // The presenter turns before anything is presented, so a screen presented later takes on its
    // presenter's orientation.
    presenter.willRotateToInterfaceOrientation(InterfaceOrientation::LandscapeLeft, 0.3);
    Screen any, portraitOnly(false);
    presenter.presentModalViewController(&any, false);
    EXPECT_EQ(any.interfaceOrientation(), InterfaceOrientation::LandscapeLeft);
    presenter.willRotateToInterfaceOrientation(InterfaceOrientation::PortraitUpsideDown, 0.3);
    // The first entry comes from being presented onto an already turned presenter, and the second
    // from the later turn.
    EXPECT_EQ(any.rotations,
              std::vector<InterfaceOrientation>(
                  {InterfaceOrientation::LandscapeLeft, InterfaceOrientation::PortraitUpsideDown}));

    // Presenting portraitOnly replaces any. portraitOnly refuses both the upside-down orientation
    // it arrives in and the later landscape turn, so it is told of neither and stays Portrait.
    presenter.presentModalViewController(&portraitOnly, false);
    presenter.willRotateToInterfaceOrientation(InterfaceOrientation::LandscapeRight, 0.3);
    EXPECT_TRUE(portraitOnly.rotations.empty());
    EXPECT_EQ(portraitOnly.interfaceOrientation(), InterfaceOrientation::Portrait);
    EXPECT_EQ(any.rotations.size(), 2u) << "a dismissed screen is told nothing";
}

TEST_F(PresentationTest, NavigationPushesAndPopsUnderABarWithTitleAndBackButton)
{
    auto *root = new Screen;
    // The title later becomes the back button text of any screen pushed on top.
    root->navigationItem()->setTitle(QStringLiteral("更多"));
    auto *cancel = new BarButtonItem(BarButtonItem::SystemItem::Cancel);
    root->navigationItem()->setLeftBarButtonItem(cancel);
    int cancels = 0;
    QObject::connect(cancel, &BarButtonItem::triggered, [&] { ++cancels; });
    // The root screen is adopted by the container, which becomes its parent.
    NavigationController navigation(root);
    EXPECT_EQ(root->parent(), &navigation);
    EXPECT_EQ(root->navigationController(), &navigation);

    presenter.presentModalViewController(&navigation, false);
    QWidget *bar = navigation.navigationBar();
    ASSERT_NE(bar, nullptr);
    // The bar sits at the top at full width, and the content below it fills the rest: y 44, height
    // 480 − 44 = 436.
    EXPECT_EQ(bar->geometry(), QRect(0, 0, 320, NavigationController::kNavigationBarHeight));
    EXPECT_EQ(root->view()->geometry(), QRect(0, 44, 320, 436));
    EXPECT_EQ(navigation.titleLabel()->text(), QStringLiteral("更多"));
    EXPECT_FALSE(navigation.backButton()); // a left button and no screen to go back to
    ASSERT_TRUE(navigation.leftButton());
    // The system Cancel item shows the text "取消".
    EXPECT_EQ(navigation.leftButton()->text(), QStringLiteral("取消"));
    QTest::mouseClick(navigation.leftButton(), Qt::LeftButton);
    EXPECT_EQ(cancels, 1);

    // Held through a QPointer so the test can see the container delete this screen after the pop.
    QPointer<Screen> gallery = new Screen;
    gallery->navigationItem()->setTitle(QStringLiteral("画廊"));
    gallery->navigationItem()->setRightBarButtonItem(
        new BarButtonItem(BarButtonItem::SystemItem::Edit));
    navigation.pushViewController(gallery, true);
    EXPECT_EQ(navigation.topViewController(), gallery);
    ASSERT_TRUE(QTest::qWaitFor([&] { return gallery->isAppeared() && root->view()->isHidden(); }));
    EXPECT_EQ(gallery->view()->geometry(), QRect(0, 44, 320, 436));
    EXPECT_EQ(gallery->calls, QStringList({"didAppear animated"}));
    EXPECT_EQ(navigation.titleLabel()->text(), QStringLiteral("画廊"));
    ASSERT_TRUE(navigation.backButton());
    // The back button carries the title of the screen underneath.
    EXPECT_EQ(navigation.backButton()->text(), QStringLiteral("更多"));
    ASSERT_TRUE(navigation.rightButton());
    EXPECT_EQ(navigation.rightButton()->text(), QStringLiteral("编辑"));
    // Changing the title on top shows at once.
    gallery->navigationItem()->setTitle(QStringLiteral("我的画"));
    EXPECT_EQ(navigation.titleLabel()->text(), QStringLiteral("我的画"));

    // The back button pops, sliding out; the container deletes the screen it adopted.
    QTest::mouseClick(navigation.backButton(), Qt::LeftButton);
    EXPECT_EQ(navigation.viewControllers(), QList<ViewController *>{root});
    ASSERT_TRUE(QTest::qWaitFor([&] { return gallery.isNull(); }));
    EXPECT_TRUE(root->view()->isVisible());
    EXPECT_EQ(navigation.titleLabel()->text(), QStringLiteral("更多"));
    // Popping the last screen returns nullptr and leaves the root in place.
    EXPECT_EQ(navigation.popViewControllerAnimated(false), nullptr); // the root stays
}

// Every screen on a turned stack hears that the turn is over, and a screen pushed onto a turned
// stack takes the stack's orientation, as a presented one takes its presenter's.
TEST_F(PresentationTest, NavigationScreensHearTheEndOfATurnAndPushedOnesTakeTheStacksTurn)
{
    using O = InterfaceOrientation;
    auto *root = new Screen;
    NavigationController navigation(root);
    presenter.presentModalViewController(&navigation, false);
    presenter.willRotateToInterfaceOrientation(O::LandscapeLeft, 0.3);
    // The turn's end is forwarded to the screens on the stack, and each records the orientation it
    // turned from.
    presenter.didRotateFromInterfaceOrientation(O::Portrait);
    EXPECT_EQ(root->interfaceOrientation(), O::LandscapeLeft);
    EXPECT_EQ(root->turnsEnded, std::vector<O>{O::Portrait});

    auto *pushed = new Screen;
    // A screen pushed onto a turned stack takes the stack's orientation without being told of a
    // turn.
    navigation.pushViewController(pushed, false);
    EXPECT_EQ(pushed->interfaceOrientation(), O::LandscapeLeft);
    EXPECT_TRUE(pushed->turnsEnded.empty()) << "it appears turned, it did not turn";
    auto *upright = new Screen(false);
    navigation.pushViewController(upright, false);
    EXPECT_EQ(upright->interfaceOrientation(), O::Portrait) << "it does not turn sideways";
    // Pops upright, so only root and pushed remain to hear the next turn.
    navigation.popViewControllerAnimated(false);

    presenter.willRotateToInterfaceOrientation(O::LandscapeRight, 0.3);
    presenter.didRotateFromInterfaceOrientation(O::LandscapeLeft);
    EXPECT_EQ(root->turnsEnded, (std::vector<O>{O::Portrait, O::LandscapeLeft}));
    EXPECT_EQ(pushed->turnsEnded, std::vector<O>{O::LandscapeLeft});
    presenter.dismissModalViewControllerAnimated(false);
}

TEST_F(PresentationTest, NavigationScreensPresentAndDismissThroughTheContainer)
{
    auto *root = new Screen;
    NavigationController navigation(root);
    // With a translucent bar, the screens are not pushed down below it.
    navigation.setBarStyle(NavigationController::BarStyleBlackTranslucent);
    presenter.presentModalViewController(&navigation, false);
    // Under a translucent bar the screens run to the top edge.
    EXPECT_EQ(root->view()->geometry(), presenter.view()->rect());

    Screen owned;
    auto *detail = new Screen(true, &owned); // owned elsewhere: not deleted when popped
    navigation.pushViewController(detail, false);
    // Pushing a screen that is already on the stack adds nothing, so the stack stays root plus
    // detail.
    navigation.pushViewController(detail, false); // already there
    EXPECT_EQ(navigation.viewControllers().size(), 2);
    EXPECT_EQ(navigation.popToRootViewControllerAnimated(false), QList<ViewController *>{detail});
    // Flushes pending deferred deletions, so a screen that the pop had scheduled for deletion
    // would be gone before the checks below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(detail->parent(), &owned);
    EXPECT_FALSE(detail->navigationController());
    EXPECT_FALSE(navigation.view()->isAncestorOf(detail->view()));

    // A screen inside the container presents over the whole container ...
    Screen mail;
    // Presenting from a screen inside the container presents over the container: the mail view's
    // parent is the navigation view.
    root->presentModalViewController(&mail, false);
    EXPECT_EQ(navigation.modalViewController(), &mail);
    EXPECT_EQ(mail.view()->parentWidget(), navigation.view());
    mail.dismissModalViewControllerAnimated(false);
    EXPECT_FALSE(navigation.modalViewController());

    // ... and, asked to go with nothing presented, takes the whole container away.
    root->dismissModalViewControllerAnimated(false);
    EXPECT_FALSE(presenter.modalViewController());
    EXPECT_TRUE(navigation.view()->isHidden());

    // Rotation is the top screen's to allow.
    EXPECT_TRUE(
        navigation.shouldAutorotateToInterfaceOrientation(InterfaceOrientation::LandscapeLeft));
    // The new top screen is portrait-only, so the container refuses landscape.
    navigation.pushViewController(new Screen(false), false);
    EXPECT_FALSE(
        navigation.shouldAutorotateToInterfaceOrientation(InterfaceOrientation::LandscapeLeft));
}

} // namespace
