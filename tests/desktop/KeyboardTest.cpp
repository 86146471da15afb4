#include "app/AppDelegate.h"
#include "colors/CMColorPicker.h"
#include "colors/CMColorPickerBrightnessSlider.h"
#include "colors/CMColorPickerHSWheel.h"
#include "colors/ColorPickerViewController.h"
#include "colors/ColorSlotButton.h"
#include "colors/ColorToolViewController.h"
#include "colors/UIColorButton.h"
#include "help/HelpPageViewController.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/FocusRing.h"
#include "platform/ui/FocusScope.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Slider.h"
#include "platform/ui/StripScrollView.h"
#include "sharing/MoreToolViewController.h"
#include "toolkit/PaintToolViewController.h"
#include "toolkit/ToolkitViewController.h"

#include "AppTest.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSet>
#include <QShortcut>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

// The keyboard alone works the app: Tab goes from control to control, arrows move sliders, Space
// or Enter presses, and a screen or sheet on top keeps the keyboard to itself. Keys go in through
// the window system, as a user's do, so shortcuts and focus handling all take part.
namespace {

class Keyboard : public AppTest {
protected:
    void SetUp() override
    {
        launch();
        ASSERT_TRUE(QTest::qWaitForWindowActive(app->window()));
        QCoreApplication::processEvents();
    }

    ToolkitViewController *toolkit() const { return app->toolkitViewController(); }

    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(app->window()->windowHandle(), key, modifiers);
        QCoreApplication::processEvents();
    }

    // Presses Tab until the widget has the focus; false when a whole round never reaches it.
    bool tabTo(QWidget *target, int limit = 80)
    {
        for (int i = 0; i < limit; ++i) {
            if (QApplication::focusWidget() == target)
                return true;
            key(Qt::Key_Tab);
        }
        return QApplication::focusWidget() == target;
    }

    // Every widget Tab visits in one round from the current focus.
    QSet<QWidget *> tabRound(int limit = 120)
    {
        QSet<QWidget *> visited;
        for (int i = 0; i < limit; ++i) {
            key(Qt::Key_Tab);
            if (QWidget *focus = QApplication::focusWidget())
                visited.insert(focus);
        }
        return visited;
    }
};

TEST_F(Keyboard, TabReachesEveryTabTheToggleAndTheBoard)
{
    const QSet<QWidget *> visited = tabRound();
    ToolkitViewController *t = toolkit();
    for (Button *tab : {t->paintBtn(), t->colorBtn(), t->eraseBtn(), t->undoBtn(), t->stampBtn(),
                        t->bgBtn(), t->otherBtn(), t->toggleButton()})
        EXPECT_TRUE(visited.contains(tab)) << tab->accessibleName().toStdString();
    QWidget *panel = t->paintToolViewController()->view();
    for (const char *name : {"btnReduceSize", "slBrushSize", "btnIncreaseSize", "btnReduceOpacity",
                             "slOpacity", "btnIncreaseOpacity"})
        EXPECT_TRUE(visited.contains(panel->findChild<QWidget *>(QLatin1String(name)))) << name;
    const QWidget *board = app->window()->findChild<QWidget *>(QStringLiteral("scrollView"));
    EXPECT_TRUE(visited.contains(const_cast<QWidget *>(board)));
    // A slider's inner track is its drawing, never a stop of its own.
    for (QWidget *w : visited)
        EXPECT_STRNE(w->metaObject()->className(), "QSlider");
}

TEST_F(Keyboard, ArrowsPageKeysAndHomeMoveASliderAsADragDoes)
{
    auto *slider = toolkit()->paintToolViewController()->view()->findChild<Slider *>(
        QStringLiteral("slBrushSize"));
    ASSERT_TRUE(slider);
    ASSERT_TRUE(tabTo(slider));
    const int before = app->brushSize();
    const struct {
        Qt::Key key;
        float expected;
    } steps[] = {
        {Qt::Key_Right, float(before + 1)}, {Qt::Key_Up, float(before + 2)},
        {Qt::Key_Left, float(before + 1)},  {Qt::Key_PageUp, float(before + 11)},
        {Qt::Key_Home, slider->minimum()},  {Qt::Key_Down, slider->minimum()},
        {Qt::Key_End, slider->maximum()},
    };
    for (const auto &step : steps) {
        key(step.key);
        EXPECT_FLOAT_EQ(slider->value(), step.expected) << step.key;
        // The panel hands the new size to the hub, as for a drag.
        EXPECT_EQ(app->brushSize(), int(std::lround(step.expected))) << step.key;
    }

    // A screen reader sets the value through the same slider.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(slider);
    ASSERT_TRUE(iface);
    EXPECT_EQ(iface->role(), QAccessible::Slider);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("画笔大小"));
    QAccessibleValueInterface *value = iface->valueInterface();
    ASSERT_TRUE(value);
    value->setCurrentValue(7.0);
    EXPECT_FLOAT_EQ(slider->value(), 7.0f);
    EXPECT_EQ(app->brushSize(), 7);
}

TEST_F(Keyboard, SpaceAndEnterPressTheFocusedButton)
{
    ToolkitViewController *t = toolkit();
    ASSERT_TRUE(tabTo(t->eraseBtn()));
    key(Qt::Key_Space);
    EXPECT_EQ(t->toolState(), ToolkitViewController::ToolStateEraser);
    // The open tab is the selected one to a screen reader, which can press a tab too.
    QAccessibleInterface *erase = QAccessible::queryAccessibleInterface(t->eraseBtn());
    QAccessibleInterface *paint = QAccessible::queryAccessibleInterface(t->paintBtn());
    ASSERT_TRUE(erase && paint);
    EXPECT_TRUE(erase->state().selected);
    EXPECT_FALSE(paint->state().selected);
    ASSERT_TRUE(paint->actionInterface());
    paint->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(t->toolState(), ToolkitViewController::ToolStateBrush);
    EXPECT_TRUE(paint->state().selected);
    ASSERT_TRUE(tabTo(t->undoBtn()));
    key(Qt::Key_Return);
    EXPECT_EQ(t->toolState(), ToolkitViewController::ToolStateUndo);
    ASSERT_TRUE(tabTo(t->paintBtn()));
    key(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(t->toolState(), ToolkitViewController::ToolStateBrush);
    // With a modifier the key is a shortcut's, not the button's.
    ASSERT_TRUE(tabTo(t->toggleButton()));
    key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(t->toolView()->isVisible());
    key(Qt::Key_Space);
    EXPECT_FALSE(t->toolView()->isVisible());
    EXPECT_EQ(t->toggleButton()->accessibleName(), QStringLiteral("显示工具箱"));
}

// The help page names the keys a desktop user has; each one it names does what it says.
TEST_F(Keyboard, TheKeysTheHelpPageNamesDoWhatItSays)
{
    QFile file(HelpPageViewController::kHelpResource);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(file.readAll());
    const QRegularExpression keySpan(QStringLiteral("<span class=\"key\">([^<]+)</span>"));
    const auto keysIn = [&](const QString &text) {
        QStringList keys;
        for (const QRegularExpressionMatch &m : keySpan.globalMatch(text))
            keys << m.captured(1);
        return keys;
    };

    // Every combination with Ctrl is one of the window's shortcuts.
    QSet<QKeySequence> shortcuts;
    for (const QShortcut *shortcut : app->window()->findChildren<QShortcut *>())
        shortcuts.insert(shortcut->key());
    const QStringList named = keysIn(page);
    ASSERT_FALSE(named.isEmpty());
    for (const QString &keys : named) {
        if (keys.startsWith(QStringLiteral("Ctrl+"))) {
            EXPECT_TRUE(shortcuts.contains(QKeySequence(keys))) << keys.toStdString();
        }
    }

    // The keys beside the tap that hides the toolbar hide it and show it again.
    const QRegularExpression row(
        QStringLiteral("<tr>(?:(?!</tr>).)*隐藏或显示工具栏(?:(?!</tr>).)*</tr>"));
    const QStringList hiding = keysIn(row.match(page).captured(0));
    ASSERT_FALSE(hiding.isEmpty());
    QWidget *tools = toolkit()->toolView();
    for (const QString &keys : hiding) {
        const QKeySequence sequence(keys);
        ASSERT_EQ(sequence.count(), 1) << keys.toStdString();
        const auto press = [&] {
            const QKeyCombination combination = sequence[0];
            key(combination.key(), combination.keyboardModifiers());
        };
        ASSERT_TRUE(tools->isVisible());
        press();
        EXPECT_FALSE(tools->isVisible()) << keys.toStdString();
        press();
        EXPECT_TRUE(tools->isVisible()) << keys.toStdString();
    }
}

TEST_F(Keyboard, ColorPanelScrollsToTheFocusedPresetWhichSpacePicks)
{
    ToolkitViewController *t = toolkit();
    ASSERT_TRUE(tabTo(t->colorBtn()));
    key(Qt::Key_Space);
    auto *colors = qobject_cast<ColorToolViewController *>(t->colorToolViewController());
    ASSERT_TRUE(colors);
    UIColorButton *last = colors->pickerButton(ColorToolViewController::kPresetCount - 1);
    ASSERT_TRUE(tabTo(last));
    StripScrollView *strip = colors->scrollView();
    const QRect shown = QRect(last->mapTo(strip, QPoint(0, 0)), last->size());
    EXPECT_TRUE(strip->rect().contains(shown)) << shown.x();
    key(Qt::Key_Space);
    EXPECT_EQ(app->brushColor(), last->color());
}

TEST_F(Keyboard, ActionSheetKeepsTheFocusAndEscapeCancels)
{
    ToolkitViewController *t = toolkit();
    ASSERT_TRUE(tabTo(t->otherBtn()));
    t->newVorla();
    QCoreApplication::processEvents();
    auto *sheet = t->view()->findChild<ActionSheet *>();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isAncestorOf(QApplication::focusWidget()));
    for (QWidget *w : tabRound(6))
        EXPECT_TRUE(sheet->isAncestorOf(w)) << w->metaObject()->className();
    QPointer<ActionSheet> guard(sheet);
    key(Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }));
    EXPECT_EQ(QApplication::focusWidget(), t->otherBtn());
}

// Escape closes the screen on top, the gallery as the More panel, but a sheet over either is
// answered first and the screen stays.
TEST_F(Keyboard, EscapeClosesTheScreenOnTopAfterAnsweringASheetOverIt)
{
    ToolkitViewController *t = toolkit();
    const std::function<void()> openers[] = {
        [this] { key(Qt::Key_G, Qt::ControlModifier); },
        [t] { t->otherAction(); },
    };
    for (const auto &open : openers) {
        open();
        QCoreApplication::processEvents();
        QPointer<ViewController> screen = t->modalViewController();
        ASSERT_TRUE(screen);
        SCOPED_TRACE(screen->metaObject()->className());
        auto *sheet = new ActionSheet(QStringLiteral("删除?"), nullptr, QStringLiteral("取消"),
                                      QStringLiteral("删除"));
        QPointer<ActionSheet> guard(sheet);
        int answer = -1;
        QObject::connect(sheet, &ActionSheet::clickedButtonAtIndex, [&](int i) { answer = i; });
        sheet->showInView(screen->view());
        QCoreApplication::processEvents();
        const int cancel = sheet->cancelButtonIndex();

        key(Qt::Key_Escape);
        EXPECT_EQ(answer, cancel);
        EXPECT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }));
        EXPECT_EQ(t->modalViewController(), screen.data()) << "the sheet alone goes";

        key(Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return t->modalViewController() == nullptr; }));
    }
}

// Ctrl+S tells its result over the screen on top; Escape takes that message first, and then the
// screen, so that no message is left behind over the painting.
TEST_F(Keyboard, EscapeTakesTheSaveMessageBeforeTheScreenUnderIt)
{
    ToolkitViewController *t = toolkit();
    t->otherAction();
    ViewController *more = t->modalViewController();
    ASSERT_TRUE(more);
    ASSERT_TRUE(QTest::qWaitFor([&] { return more->isAppeared(); }));
    key(Qt::Key_S, Qt::ControlModifier);
    // The message follows the save's end, beside the window.
    ActionSheet *sheet = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            sheet = app->window()->findChild<ActionSheet *>();
            return sheet && sheet->isVisible();
        },
        30000));
    EXPECT_TRUE(more->view()->isAncestorOf(sheet)) << "over the screen on top";
    QPointer<ActionSheet> guard(sheet);

    key(Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }));
    EXPECT_EQ(t->modalViewController(), more) << "the message alone goes";
    key(Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return t->modalViewController() == nullptr; }));
    for (ActionSheet *left : app->window()->findChildren<ActionSheet *>())
        EXPECT_FALSE(left->isVisible()) << left->title().toStdString();
}

// Tab follows the order on screen: in the colour panel the strip from left to right between its
// scroll buttons, then the slots and the picker button under it; in the picker the wheel and its
// brightness at the top, then the slots, the component rows, and the two buttons at the bottom.
TEST_F(Keyboard, TabFollowsTheOrderOnScreen)
{
    const auto expectInOrder = [](QWidget *scope, const QList<QWidget *> &expected) {
        const QList<QWidget *> chain = FocusScope::tabChain(scope);
        qsizetype last = -1;
        for (QWidget *w : expected) {
            ASSERT_TRUE(w);
            const qsizetype at = chain.indexOf(w);
            EXPECT_GT(at, last) << (w->accessibleName().isEmpty() ? w->objectName()
                                                                  : w->accessibleName())
                                       .toStdString();
            last = std::max(last, at);
        }
    };
    ToolkitViewController *t = toolkit();
    t->colorBtn()->click();
    QCoreApplication::processEvents();
    auto *colors = qobject_cast<ColorToolViewController *>(t->colorToolViewController());
    ASSERT_TRUE(colors);
    QWidget *panel = colors->view();
    const auto named = [](QWidget *root, const char *name) {
        return root->findChild<QWidget *>(QLatin1String(name));
    };
    QList<QWidget *> panelOrder{named(panel, "btnScrollLeft")};
    for (int i = 0; i < ColorToolViewController::kPresetCount; ++i)
        panelOrder << colors->pickerButton(i);
    panelOrder << named(panel, "btnScrollRight");
    for (int slot = 1; slot <= 5; ++slot)
        panelOrder << colors->customColorButton(slot);
    panelOrder << named(panel, "btnColorPicker");
    expectInOrder(panel, panelOrder);

    qobject_cast<QAbstractButton *>(named(panel, "btnColorPicker"))->click();
    ColorPickerViewController *picker = colors->colorPickerViewController();
    ASSERT_TRUE(picker);
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker->isAppeared(); }));
    QWidget *screen = picker->view();
    QList<QWidget *> pickerOrder{static_cast<QWidget *>(picker->colorPicker()->colorWheel()),
                                 picker->colorPicker()->brightnessSlider()};
    for (const char *name : {"colorBtn1", "colorBtn5", "btnReduceR", "slR", "btnIncreaseR", "slG",
                             "slB", "btnCancel", "btnDone"})
        pickerOrder << named(screen, name);
    expectInOrder(screen, pickerOrder);
}

// A focus ring shows only while the keyboard moves the focus: after Tab, but no longer once the
// mouse or a finger presses anywhere, on a control or on the painting.
TEST_F(Keyboard, FocusRingsShowOnlyWhileTheKeyboardMovesTheFocus)
{
    ToolkitViewController *t = toolkit();
    QWidget *window = app->window();
    const auto centre = [window](QWidget *w) { return w->mapTo(window, w->rect().center()); };
    const auto focusRingShows = [] { return FocusRing::shows(QApplication::focusWidget()); };
    auto *slider =
        t->paintToolViewController()->view()->findChild<Slider *>(QStringLiteral("slBrushSize"));
    ASSERT_TRUE(slider);
    const QPoint board(160, 120);

    const struct {
        const char *press;
        std::function<void()> act;
    } presses[] = {
        {"mouse on a tab",
         [&] {
             QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                               centre(t->paintBtn()));
         }},
        {"finger on a tab",
         [&] {
             const QPoint p = centre(t->undoBtn());
             QTest::touchEvent(window->windowHandle(), testsupport::touchDevice()).press(0, p);
             QTest::touchEvent(window->windowHandle(), testsupport::touchDevice()).release(0, p);
         }},
        {"mouse on the painting",
         [&] { QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, board); }},
    };
    for (const auto &p : presses) {
        SCOPED_TRACE(p.press);
        if (!slider->isVisible())
            t->paintBtn()->click();
        QCoreApplication::processEvents();
        ASSERT_TRUE(tabTo(slider));
        EXPECT_TRUE(focusRingShows());
        EXPECT_TRUE(slider->track()->property("focusRing").toBool()) << "the knob's ring";
        p.act();
        QCoreApplication::processEvents();
        EXPECT_FALSE(focusRingShows());
        EXPECT_FALSE(slider->track()->property("focusRing").toBool());
        key(Qt::Key_Tab);
        EXPECT_TRUE(focusRingShows()) << "Tab brings the rings back";
    }

    // The More panel's switch, pressed with the mouse, shows none; the arrows that move between
    // its rows bring the rings back, as Tab does.
    t->otherAction();
    auto *more = qobject_cast<MoreToolViewController *>(t->moreToolViewController());
    ASSERT_TRUE(more);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return t->moreNavigationController()->isAppeared() && more->isAppeared(); }));
    more->tableView()->ensureWidgetVisible(more->sw());
    QCoreApplication::processEvents();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, centre(more->sw()));
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), more->sw());
    EXPECT_FALSE(focusRingShows());
    key(Qt::Key_Up);
    EXPECT_NE(QApplication::focusWidget(), more->sw());
    EXPECT_TRUE(focusRingShows()) << "the arrow moved the focus";
}

TEST_F(Keyboard, ColorPickerOpensKeepsTabInsideAndItsWheelTakesArrows)
{
    ToolkitViewController *t = toolkit();
    ASSERT_TRUE(tabTo(t->colorBtn()));
    key(Qt::Key_Return);
    auto *colors = qobject_cast<ColorToolViewController *>(t->colorToolViewController());
    ASSERT_TRUE(colors);
    auto *open = colors->view()->findChild<QWidget *>(QStringLiteral("btnColorPicker"));
    ASSERT_TRUE(tabTo(open));
    key(Qt::Key_Return);
    ColorPickerViewController *picker = colors->colorPickerViewController();
    ASSERT_TRUE(picker);
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker->isAppeared(); }));
    QWidget *screen = picker->view();

    const QSet<QWidget *> visited = tabRound(60);
    for (QWidget *w : visited)
        EXPECT_TRUE(screen->isAncestorOf(w)) << w->metaObject()->className();
    CMColorPickerHSWheel *wheel = picker->colorPicker()->colorWheel();
    CMColorPickerBrightnessSlider *brightness = picker->colorPicker()->brightnessSlider();
    EXPECT_TRUE(visited.contains(wheel));
    EXPECT_TRUE(visited.contains(brightness));
    for (const char *name : {"slR", "slG", "slB", "btnDone", "btnCancel", "colorBtn1"})
        EXPECT_TRUE(visited.contains(screen->findChild<QWidget *>(QLatin1String(name)))) << name;

    // The brush starts black, where the wheel's hue and saturation do not show: light first.
    ASSERT_TRUE(tabTo(brightness));
    key(Qt::Key_Home);
    EXPECT_EQ(brightness->value(), 0.0f);
    key(Qt::Key_End);
    EXPECT_EQ(brightness->value(), 1.0f);
    key(Qt::Key_Down);
    EXPECT_NEAR(brightness->value(), 0.95f, 1e-4);
    ASSERT_TRUE(tabTo(wheel));
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    EXPECT_NEAR(wheel->saturation(), 0.1f, 1e-3);
    key(Qt::Key_Right);
    EXPECT_NEAR(wheel->hue(), 1.0f / 72.0f, 1e-3);
    key(Qt::Key_Left);
    key(Qt::Key_Left);
    EXPECT_NEAR(wheel->hue(), 71.0f / 72.0f, 1e-3);
    key(Qt::Key_Down);
    EXPECT_NEAR(wheel->saturation(), 0.05f, 1e-3);

    // Ctrl+Enter on a slot stores the chosen colour there, as a drag onto it does.
    auto *slot = screen->findChild<QWidget *>(QStringLiteral("colorBtn2"));
    ASSERT_TRUE(tabTo(slot));
    const Color chosen = picker->colorPicker()->selectedColor();
    ASSERT_NE(app->customColor(2), chosen);
    key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(app->customColor(2), chosen);
    EXPECT_TRUE(screen->isVisible()) << "the picker stays open";

    // Escape leaves the picker; the focus goes back to the button that opened it.
    key(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isVisible(); }));
    EXPECT_EQ(QApplication::focusWidget(), open);
}

} // namespace
