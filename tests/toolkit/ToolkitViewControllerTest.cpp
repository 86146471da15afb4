#include "ToolkitFixture.h"

#include "painting/PaintingViewController.h"
#include "toolkit/ZoomPreview.h"
#include "platform/MainScreen.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/Images.h"
#include "toolkit/EraseToolViewController.h"
#include "toolkit/PaintToolViewController.h"
#include "toolkit/ToolkitView.h"
#include "toolkit/ToolkitViewController.h"
#include "toolkit/UndoToolViewController.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// The panel views in the panel area, without its fixed decorations.
QList<QWidget *> panelsIn(QWidget *subToolView)
{
    QList<QWidget *> panels;
    for (QWidget *child : subToolView->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        const int tag = child->property("tag").toInt();
        if (tag != 1001 && tag != 1002)
            panels << child;
    }
    return panels;
}

QList<Button *> selectedTabs(ToolkitViewController &toolkit)
{
    QList<Button *> selected;
    for (Button *b : {toolkit.paintBtn(), toolkit.colorBtn(), toolkit.eraseBtn(), toolkit.undoBtn(),
                      toolkit.stampBtn(), toolkit.bgBtn(), toolkit.otherBtn()})
        if (b->isSelected())
            selected << b;
    return selected;
}

using ToolkitTest = ToolkitFixture;

} // namespace

TEST_F(ToolkitTest, LaunchShowsTheBrushPanelOpenWithTheStoredSettings)
{
    hub.brushSizeValue = 12;
    hub.opacityValue = 35;
    buildScreen();
    ToolkitViewController &t = *toolkit;

    EXPECT_EQ(t.toolState(), ToolkitViewController::ToolStateBrush);
    EXPECT_EQ(selectedTabs(t), QList<Button *>{t.paintBtn()});
    EXPECT_EQ(t.paintBtn()->backgroundImage(Button::Selected), Images::named("BgDown.png", 1.0));
    EXPECT_FALSE(t.bgDownImg().isNull());
    EXPECT_FALSE(t.bgUpImg().isNull());
    EXPECT_EQ(panelsIn(t.subToolView()), QList<QWidget *>{t.paintToolViewController()->view()});
    EXPECT_EQ(t.paintToolViewController()->lbBrushSize()->text(), "12");
    EXPECT_EQ(t.paintToolViewController()->lbBrushOpacity()->text(), "35%");
    EXPECT_EQ(painting->userAction(), UserActionBrush);
    EXPECT_FALSE(t.toggleButton()->isSelected());
    EXPECT_EQ(t.toggleButton()->image(Button::Selected), Images::named("Show.png", 1.0));
    EXPECT_TRUE(t.zoomPreview()->isHidden());

    // The seven tabs sit 44 points apart from x = 6, in tab order.
    const QList<Button *> tabs{t.paintBtn(), t.colorBtn(), t.eraseBtn(), t.undoBtn(),
                               t.stampBtn(), t.bgBtn(),    t.otherBtn()};
    for (int i = 0; i < tabs.size(); ++i) {
        EXPECT_EQ(tabs[i]->parentWidget(), t.toolView());
        EXPECT_EQ(tabs[i]->geometry(), QRect(6 + 44 * i, 0, 44, 44)) << "tab " << i;
    }
    // Bottom to top: tool bar, panel area, toggle button, each resting on the one below.
    EXPECT_EQ(t.toolView()->geometry().bottom(), 479);
    EXPECT_EQ(t.subToolView()->geometry().bottom() + 1, t.toolView()->y());
    EXPECT_EQ(t.toggleButton()->geometry().bottom() + 1, t.subToolView()->y());
}

TEST_F(ToolkitTest, EachTabShowsItsPanelAndOnlyTheEraserTabErases)
{
    buildScreen();
    ToolkitViewController &t = *toolkit;
    struct Case {
        Button *tab;
        int toolState;
        int userAction;
    };
    // The eraser in between every other tab, so that each of them has to switch back to the brush.
    const Case cases[] = {
        {t.eraseBtn(), 1, UserActionEraser}, {t.colorBtn(), 2, UserActionBrush},
        {t.eraseBtn(), 1, UserActionEraser}, {t.stampBtn(), 3, UserActionBrush},
        {t.eraseBtn(), 1, UserActionEraser}, {t.undoBtn(), 4, UserActionBrush},
        {t.eraseBtn(), 1, UserActionEraser}, {t.bgBtn(), 5, UserActionBrush},
        {t.eraseBtn(), 1, UserActionEraser}, {t.paintBtn(), 0, UserActionBrush},
    };
    for (const Case &c : cases) {
        clickAt(centreOf(c.tab));
        SCOPED_TRACE(c.toolState);
        EXPECT_EQ(t.toolState(), c.toolState);
        EXPECT_EQ(painting->userAction(), c.userAction);
        EXPECT_EQ(selectedTabs(t), QList<Button *>{c.tab});
        EXPECT_EQ(c.tab->backgroundImage(Button::Selected), t.bgDownImg());
        EXPECT_EQ(panelsIn(t.subToolView()),
                  QList<QWidget *>{t.panelForToolState(c.toolState)->view()});
        EXPECT_FALSE(t.subToolView()->isHidden());
    }
    // Panels are made once and kept.
    EXPECT_EQ(t.findChildren<PaintToolViewController *>().size(), 1);
}

TEST_F(ToolkitTest, MoreTabChangesNeitherSelectionNorPanel)
{
    buildScreen();
    ToolkitViewController &t = *toolkit;
    clickAt(centreOf(t.eraseBtn()));
    clickAt(centreOf(t.otherBtn()));
    EXPECT_EQ(t.toolState(), ToolkitViewController::ToolStateEraser);
    EXPECT_EQ(selectedTabs(t), QList<Button *>{t.eraseBtn()});
    EXPECT_EQ(painting->userAction(), UserActionEraser);
    // Without a More screen nothing covers the toolkit: the painting still takes touches.
    EXPECT_FALSE(t.modalViewController());
    clickAt(QPoint(160, 100));
    EXPECT_EQ(lastPressed(), underneath);

    auto *more = new ViewController(QString(), &t);
    t.setMoreToolViewController(more);
    clickAt(centreOf(t.otherBtn()));
    // The More screen comes inside a navigation container whose bar's cancel button closes it.
    NavigationController *navigation = t.moreNavigationController();
    ASSERT_NE(navigation, nullptr);
    EXPECT_EQ(t.modalViewController(), navigation);
    EXPECT_EQ(navigation->viewControllers(), QList<ViewController *>{more});
    EXPECT_EQ(t.toolState(), ToolkitViewController::ToolStateEraser);
    EXPECT_EQ(selectedTabs(t), QList<Button *>{t.eraseBtn()});
    ASSERT_NE(navigation->leftButton(), nullptr);
    EXPECT_EQ(navigation->leftButton()->text(), QStringLiteral("取消"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return navigation->isAppeared(); }));
    QTest::mouseClick(navigation->leftButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return navigation->view()->isHidden(); }));
    EXPECT_FALSE(t.modalViewController());
}

TEST_F(ToolkitTest, ToggleButtonTravelsByTheHeightsOfWhatAppearsAndDisappears)
{
    buildScreen();
    ToolkitViewController &t = *toolkit;
    const int open = t.toggleButton()->y();
    const int panel = t.subToolView()->height();
    const int bar = t.toolView()->height();

    // The chosen tab again collapses the panel, and again re-opens it.
    clickAt(centreOf(t.paintBtn()));
    EXPECT_TRUE(t.subToolView()->isHidden());
    EXPECT_EQ(t.toggleButton()->y(), open + panel);
    EXPECT_EQ(t.paintBtn()->backgroundImage(Button::Selected), t.bgUpImg());
    clickAt(centreOf(t.paintBtn()));
    EXPECT_FALSE(t.subToolView()->isHidden());
    EXPECT_EQ(t.toggleButton()->y(), open);
    EXPECT_EQ(t.paintBtn()->backgroundImage(Button::Selected), t.bgDownImg());

    // Hidden while collapsed: down by the tool bar only; shown again: the panel area comes back.
    clickAt(centreOf(t.paintBtn()));
    clickAt(centreOf(t.toggleButton()));
    EXPECT_TRUE(t.toggleButton()->isSelected());
    EXPECT_TRUE(t.toolView()->isHidden());
    EXPECT_TRUE(t.subToolView()->isHidden());
    EXPECT_EQ(t.toggleButton()->y(), open + panel + bar);
    clickAt(centreOf(t.toggleButton()));
    EXPECT_FALSE(t.toggleButton()->isSelected());
    EXPECT_FALSE(t.toolView()->isHidden());
    EXPECT_FALSE(t.subToolView()->isHidden());
    EXPECT_EQ(t.toggleButton()->y(), open);
    // The tab keeps its "collapsed" backdrop until the next tab action.
    EXPECT_EQ(t.paintBtn()->backgroundImage(Button::Selected), t.bgUpImg());

    // Hidden from open, by the painting screen's two-finger tap, and back.
    t.toggleView();
    EXPECT_EQ(t.toggleButton()->y(), open + panel + bar);
    t.toggleView();
    EXPECT_EQ(t.toggleButton()->y(), open);

    // A collapsed panel re-opens when another tab is chosen.
    clickAt(centreOf(t.paintBtn()));
    EXPECT_EQ(t.toggleButton()->y(), open + panel);
    clickAt(centreOf(t.undoBtn()));
    EXPECT_FALSE(t.subToolView()->isHidden());
    EXPECT_EQ(t.toggleButton()->y(), open);
}

// Presses outside the visible controls reach the screen underneath, by mouse and by touch.
TEST_F(ToolkitTest, PressesOutsideTheVisibleControlsFallThrough)
{
    buildScreen();
    ToolkitViewController &t = *toolkit;
    QWidget *toolkitView = t.view();
    const QPoint eraserTab = centreOf(t.eraseBtn());
    const QPoint overPainting(160, 120);

    for (bool touch : {false, true}) {
        SCOPED_TRACE(touch ? "touch" : "mouse");
        auto press = [&](QPoint p) { touch ? tapAt(p) : clickAt(p); };

        press(overPainting);
        EXPECT_EQ(lastPressed(), underneath);

        press(eraserTab);
        ASSERT_TRUE(lastPressed());
        EXPECT_TRUE(toolkitView->isAncestorOf(lastPressed()));
        EXPECT_EQ(t.toolState(), ToolkitViewController::ToolStateEraser);

        press(centreOf(t.subToolView()));
        ASSERT_TRUE(lastPressed());
        EXPECT_TRUE(toolkitView->isAncestorOf(lastPressed()));

        // The zoom label floats over the painting but never takes a touch.
        t.showZoomPreviewWithScale(2.0f);
        press(centreOf(t.zoomPreview()));
        EXPECT_EQ(lastPressed(), underneath);
        t.hideZoomPreview();

        // A hidden tool bar takes nothing; the toggle button, moved down, still works.
        t.toggleView();
        press(eraserTab);
        EXPECT_EQ(lastPressed(), underneath);
        press(centreOf(t.toggleButton()));
        EXPECT_FALSE(t.toggleButton()->isSelected());
        clickAt(centreOf(t.paintBtn()));
        EXPECT_EQ(t.toolState(), ToolkitViewController::ToolStateBrush);
    }
}

TEST_F(ToolkitTest, UndoPanelAsksForTheStateWhenFirstOpenedAndFollowsReports)
{
    buildScreen();
    ToolkitViewController &t = *toolkit;
    FakePainting delegate;
    // The history answers a state request with something to undo and nothing to redo.
    delegate.onStateRequest = [&t](bool) { t.UpdateButtonsWithUndoEnabled(true, false); };
    t.setPaintingDelegate(&delegate);
    UndoToolViewController *undo = t.undoToolViewController();

    // Reports before the panel exists are lost...
    t.UpdateButtonsWithUndoEnabled(false, true);
    EXPECT_FALSE(undo->isViewLoaded());
    // ...and the first opening asks the history, which answers with undo only.
    clickAt(centreOf(t.undoBtn()));
    EXPECT_EQ(delegate.stateRequests, std::vector<bool>{false});
    EXPECT_TRUE(undo->btnUndo()->isEnabled());
    EXPECT_FALSE(undo->btnRedo()->isEnabled());

    clickAt(centreOf(undo->btnUndo()));
    EXPECT_EQ(delegate.undoCount, 1);
    // A disabled button sends nothing.
    clickAt(centreOf(undo->btnRedo()));
    EXPECT_EQ(delegate.redoCount, 0);

    t.UpdateButtonsWithUndoEnabled(false, true);
    EXPECT_FALSE(undo->btnUndo()->isEnabled());
    EXPECT_TRUE(undo->btnRedo()->isEnabled());
    clickAt(centreOf(undo->btnRedo()));
    EXPECT_EQ(delegate.redoCount, 1);

    // Reports reach the buttons off screen too; opening the tab again asks nothing.
    clickAt(centreOf(t.paintBtn()));
    t.UpdateButtonsWithUndoEnabled(true, false);
    clickAt(centreOf(t.undoBtn()));
    EXPECT_EQ(delegate.stateRequests.size(), 1u);
    EXPECT_TRUE(undo->btnUndo()->isEnabled());
    EXPECT_FALSE(undo->btnRedo()->isEnabled());

    clickAt(centreOf(undo->btnZoom100()));
    EXPECT_EQ(delegate.scrollResets, std::vector<bool>{true});
}

TEST_F(ToolkitTest, NewPaintingIsClearedOnlyWhenDeletionIsConfirmed)
{
    buildScreen();
    ToolkitViewController &t = *toolkit;
    QImage background(320, 480, QImage::Format_RGB32);
    background.fill(Qt::green);
    painting->resetBgImageWithImage(background);
    clickAt(centreOf(t.eraseBtn()));
    QWidget *clear = t.eraseToolViewController()->view()->findChild<QWidget *>("btnClear");
    ASSERT_TRUE(clear);

    auto openSheet = [&]() -> ActionSheet * {
        clickAt(centreOf(clear));
        auto *sheet = t.view()->findChild<ActionSheet *>();
        if (sheet) {
            EXPECT_EQ(sheet->title(), QStringLiteral("你确定要删除当前的沃拉画?"));
            EXPECT_EQ(sheet->buttonTitleAtIndex(0), QStringLiteral("删除"));
            EXPECT_EQ(sheet->buttonTitleAtIndex(1), QStringLiteral("取消"));
            EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
            EXPECT_EQ(sheet->cancelButtonIndex(), 1);
            EXPECT_EQ(sheet->tag(), 1);
        }
        return sheet;
    };

    ActionSheet *sheet = openSheet();
    ASSERT_TRUE(sheet);
    // While the question is open it takes every touch, even over the painting.
    clickAt(QPoint(160, 100));
    EXPECT_NE(lastPressed(), underneath);
    tapAt(centreOf(sheet->buttonAtIndex(1)));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(t.view()->findChild<ActionSheet *>());
    EXPECT_FALSE(painting->bgImage().isNull());

    sheet = openSheet();
    ASSERT_TRUE(sheet);
    clickAt(centreOf(sheet->buttonAtIndex(0)));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(t.view()->findChild<ActionSheet *>());
    EXPECT_TRUE(painting->bgImage().isNull());
    // Once answered, the painting takes touches again.
    clickAt(QPoint(160, 100));
    EXPECT_EQ(lastPressed(), underneath);
}

TEST_F(ToolkitTest, ZoomPreviewShowsOnceUpdatesAndHides)
{
    buildScreen();
    ToolkitViewController &t = *toolkit;
    ZoomPreview *preview = t.zoomPreview();
    EXPECT_EQ(preview->geometry(), QRect(120, 20, 80, 35));
    t.showZoomPreviewWithScale(1.5f);
    EXPECT_FALSE(preview->isHidden());
    EXPECT_EQ(preview->lbScale()->text(), "150%");
    t.showZoomPreviewWithScale(3.0f); // already shown: left as it is
    EXPECT_EQ(preview->lbScale()->text(), "150%");
    t.updateScale(2.5f);
    EXPECT_EQ(preview->lbScale()->text(), "250%");
    t.hideZoomPreview();
    EXPECT_TRUE(preview->isHidden());
}

TEST_F(ToolkitTest, ZoomPreviewIsCentredOnTheLongSideInLandscape)
{
    struct Case {
        int screenHeight;
        InterfaceOrientation orientation;
        int x;
    };
    const Case cases[] = {
        {480, InterfaceOrientation::LandscapeLeft, 200},
        {568, InterfaceOrientation::LandscapeRight, 244},
        {480, InterfaceOrientation::Portrait, 120},
        {568, InterfaceOrientation::PortraitUpsideDown, 120},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.x);
        buildScreen(c.screenHeight);
        EXPECT_TRUE(toolkit->shouldAutorotateToInterfaceOrientation(c.orientation));
        toolkit->willRotateToInterfaceOrientation(InterfaceOrientation::LandscapeLeft, 0.3);
        toolkit->willRotateToInterfaceOrientation(c.orientation, 0.3);
        EXPECT_EQ(toolkit->zoomPreview()->geometry(), QRect(c.x, 20, 80, 35));
        toolkit.reset();
        painting.reset();
        window.reset();
    }
}

TEST_F(ToolkitTest, TallScreenLoadsTheTallLayout)
{
    buildScreen(568);
    EXPECT_EQ(toolkit->view()->size(), QSize(320, 568));
    EXPECT_EQ(toolkit->toolView()->geometry().bottom(), 567);
    EXPECT_EQ(toolkit->toggleButton()->geometry().bottom() + 1, toolkit->subToolView()->y());
}

TEST_F(ToolkitTest, ModalScreensCoverTheToolkitAndGoAway)
{
    buildScreen();
    ToolkitViewController &t = *toolkit;
    ViewController picker, editor;
    t.loadController(&picker);
    EXPECT_EQ(t.modalViewController(), &picker);
    EXPECT_TRUE(QTest::qWaitFor([&] { return picker.view()->geometry() == t.view()->rect(); }));
    clickAt(QPoint(160, 100));
    EXPECT_TRUE(lastPressed() == picker.view() || picker.view()->isAncestorOf(lastPressed()));

    // The background editor replaces the picker in one step.
    t.loadBgImageViewController(&editor);
    EXPECT_EQ(t.modalViewController(), &editor);
    EXPECT_TRUE(picker.view()->isHidden());
    EXPECT_FALSE(t.view()->isAncestorOf(picker.view()));
    EXPECT_EQ(editor.view()->geometry(), t.view()->rect());
    EXPECT_TRUE(editor.view()->isVisible());

    t.dismissController(false);
    EXPECT_FALSE(t.modalViewController());
    EXPECT_TRUE(editor.view()->isHidden());
    clickAt(QPoint(160, 100));
    EXPECT_EQ(lastPressed(), underneath);
}

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

} // namespace

// A full-screen opaque screen presented over the toolkit hides the painting wholly: what changes
// on it repaints it alone, not the painting under it; a see-through one, or none, lets the
// painting take part again, and what shows once the opaque screen goes is the painting itself.
TEST_F(ToolkitTest, ChangesOnAnOpaqueModalScreenLeaveThePaintingUnderItUnpainted)
{
    buildScreen();
    ToolkitViewController &t = *toolkit;
    underneath->setAutoFillBackground(true);
    QPalette red = underneath->palette();
    red.setColor(QPalette::Window, Qt::red);
    underneath->setPalette(red);
    PaintCounter paints;
    underneath->installEventFilter(&paints);
    const auto changeOn = [](ViewController &screen) {
        auto *child = screen.view()->findChild<QWidget *>(QStringLiteral("changing"));
        if (!child) {
            child = new QWidget(screen.view());
            child->setObjectName(QStringLiteral("changing"));
            child->setGeometry(100, 100, 40, 40);
            child->show();
        }
        child->update();
        QCoreApplication::processEvents();
    };
    const auto colourAt = [this](QPoint point) {
        return window->grab().toImage().pixelColor(point);
    };

    ViewController opaque;
    QPalette blue = opaque.view()->palette();
    blue.setColor(QPalette::Window, Qt::blue);
    opaque.view()->setPalette(blue);
    opaque.view()->setAutoFillBackground(true);
    t.loadController(&opaque);
    ASSERT_TRUE(QTest::qWaitFor([&] { return opaque.view()->geometry() == t.view()->rect(); }));
    QCoreApplication::processEvents();
    paints.count = 0;
    changeOn(opaque);
    EXPECT_EQ(paints.count, 0);
    EXPECT_EQ(colourAt({120, 120}), QColor(Qt::blue));

    // Gone: the painting shows again where the screen stood, and repaints with its changes.
    t.dismissController(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(colourAt({120, 120}), QColor(Qt::red));
    EXPECT_EQ(colourAt({10, 10}), QColor(Qt::red));

    ViewController seeThrough;
    t.loadController(&seeThrough);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return seeThrough.view()->geometry() == t.view()->rect(); }));
    QCoreApplication::processEvents();
    paints.count = 0;
    changeOn(seeThrough);
    EXPECT_GT(paints.count, 0);
    EXPECT_EQ(colourAt({120, 120}), QColor(Qt::red));
    t.dismissController(false);
}
