/*
 * Runs the toolkit overlay, made of a row of tab buttons on the tool bar, a panel area below it
 * that shows one tool panel at a time, and a toggle button that slides the whole toolkit out of
 * sight. viewDidLoad has to load in order: outlets, then the toggle, the tab buttons and the panel
 * controllers, and only then showSubViews, which swaps the current tool's panel into the panel
 * area. Tab clicks go through buttonAction, which either switches panels or folds and unfolds the
 * area. Folding, hiding and showing all move the toggle button by the heights of the bar and the
 * area. The controller also forwards requests from the painting screen, the hub and the panels,
 * and presents modal screens such as the More stack over itself.
 */
#include "toolkit/ToolkitViewController.h"

#include "engine/UserAction.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Images.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ViewLoader.h"
#include "session/ToolPanel.h"
#include "toolkit/BgToolViewController.h"
#include "toolkit/EraseToolViewController.h"
#include "toolkit/PaintToolViewController.h"
#include "toolkit/ToolkitView.h"
#include "toolkit/UndoToolViewController.h"
#include "toolkit/ZoomPreview.h"

#include <QKeySequence>
#include <QShortcut>

namespace {

// This is the side of each square tab button. The x offsets in loadToolViewItems step by it: 6,
// 50, 94 and so on.
constexpr int kTabSize = 44;

bool isDecoration(const QWidget *widget)
{
    // A widget with no tag property reads as 0 here, so it counts as decoration only if 0 is one
    // of kDecorationTags.
    const int tag = widget->property("tag").toInt();
    for (int decoration : ToolkitViewController::kDecorationTags)
        if (tag == decoration)
            return true;
    return false;
}

// Panels not made here belong to the toolkit from now on, like the ones it makes.
void adopt(ViewController *controller, QObject *owner)
{
    // Only a controller with no parent is taken over, so one already owned elsewhere keeps its
    // owner.
    if (controller && !controller->parent())
        controller->setParent(owner);
}

} // namespace

// The view classes are registered under these names so the interface file can create a ToolkitView
// root and Button outlets.
ToolkitViewController::ToolkitViewController(AppHub *hub, GestureClock &clock,
                                             const QString &nibName, QObject *parent)
    : ViewController(nibName, parent), m_hub(hub), m_clock(&clock)
{
    ViewLoader::registerViewClass<ToolkitView>(QStringLiteral("ToolkitView"));
    ViewLoader::registerViewClass<Button>(QStringLiteral("Button"));
}

ToolkitViewController::~ToolkitViewController() = default;

ToolkitView *ToolkitViewController::toolkitView() const
{
    // qobject_cast gives null when the loaded root is not a ToolkitView.
    return qobject_cast<ToolkitView *>(const_cast<ToolkitViewController *>(this)->view());
}

void ToolkitViewController::setPaintingViewController(PaintingDelegate *controller)
{
    m_paintingViewController = controller;
}

void ToolkitViewController::setColorToolViewController(ViewController *controller)
{
    m_colorToolViewController = controller;
    // A supplied colour panel is adopted and shown even if it is not a ToolPanel. It then just
    // gets no toolkit delegate.
    adopt(controller, this);
    if (auto *panel = dynamic_cast<ToolPanel *>(controller))
        panel->setToolkitDelegate(this);
}

void ToolkitViewController::setStampToolViewController(ViewController *controller)
{
    m_stampToolViewController = controller;
    adopt(controller, this);
    if (auto *panel = dynamic_cast<ToolPanel *>(controller))
        panel->setToolkitDelegate(this);
}

void ToolkitViewController::setBgToolViewController(ViewController *controller)
{
    m_bgToolViewController = controller;
    // No toolkit delegate is set on a background panel supplied here. Only the one
    // loadViewControllers makes gets it.
    adopt(controller, this);
}

void ToolkitViewController::setMoreToolViewController(ViewController *controller)
{
    m_moreToolViewController = controller;
    adopt(controller, this);
}

// States without a panel, and unknown values, give null. In that case showSubViews leaves the
// panel area with only its decorations.
ViewController *ToolkitViewController::panelForToolState(int toolState) const
{
    switch (toolState) {
    case ToolStateBrush:
        return m_paintToolViewController;
    case ToolStateEraser:
        return m_eraseToolViewController;
    case ToolStateColor:
        return m_colorToolViewController;
    case ToolStateStamp:
        return m_stampToolViewController;
    case ToolStateUndo:
        return m_undoToolViewController;
    case ToolStateBackground:
        return m_bgToolViewController;
    default:
        return nullptr;
    }
}

// This is the same mapping for tab buttons. The More button has no state, so it is never returned.
Button *ToolkitViewController::buttonForToolState(int toolState) const
{
    switch (toolState) {
    case ToolStateBrush:
        return m_paintBtn;
    case ToolStateEraser:
        return m_eraseBtn;
    case ToolStateColor:
        return m_colorBtn;
    case ToolStateStamp:
        return m_stampBtn;
    case ToolStateUndo:
        return m_undoBtn;
    case ToolStateBackground:
        return m_bgBtn;
    default:
        return nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// Loading

void ToolkitViewController::viewDidLoad()
{
    QWidget *root = view();
    if (auto *toolkit = qobject_cast<ToolkitView *>(root))
        toolkit->setToolkitViewController(this);
    // The root draws no background, so the painting under the toolkit stays visible everywhere the
    // controls are not.
    root->setAttribute(Qt::WA_NoSystemBackground);
    root->setAutoFillBackground(false);
    // Outlets are looked up by name. The methods below check the toggle and the panel area for
    // null before they use them.
    m_toolView = outlet<QWidget>(QStringLiteral("toolView"));
    m_subToolView = outlet<QWidget>(QStringLiteral("subToolView"));
    m_toggleButton = outlet<Button>(QStringLiteral("toggleButton"));
    Accessibility::describe(root, QStringLiteral("工具箱"), QAccessible::Pane);

    // The zoom label floats over everything and never takes a touch.
    m_zoomPreview = new ZoomPreview(QRect(120, 20, 80, 35), root);
    // The label stays hidden until showZoomPreviewWithScale. Its fixed frame is the portrait
    // position, and willRotateToInterfaceOrientation moves it for landscape.
    m_zoomPreview->hide();

    // Brush is the starting tool. This matches the tab that loadToolViewItems selects and the
    // panel that showSubViews shows next.
    m_toolState = ToolStateBrush;
    // The down image marks the selected tab's panel as open, and the up image marks it as folded.
    m_bgDownImg = Images::named(QStringLiteral("BgDown.png"), screen().scale());
    m_bgUpImg = Images::named(QStringLiteral("BgUp.png"), screen().scale());
    loadToggleButton();
    loadToolViewItems();
    loadViewControllers();
    // This must come after loadViewControllers, because it looks up the panel for the current
    // state, which would not exist before.
    showSubViews();
    // The paint panel always exists by now, because loadViewControllers made it if none was
    // supplied.
    m_paintToolViewController->populateValues();
}

void ToolkitViewController::loadToggleButton()
{
    if (!m_toggleButton)
        return;
    // The Show image goes only on the selected state, because selected means the toolkit is
    // hidden.
    m_toggleButton->setImage(Images::named(QStringLiteral("Show.png"), screen().scale()),
                             Button::Selected);
    m_toggleButton->setSelected(false);
    m_toggleButton->setAccessibleName(QStringLiteral("隐藏工具箱"));
    connect(m_toggleButton, &QAbstractButton::clicked, this, &ToolkitViewController::toggleAction);
}

Button *ToolkitViewController::makeTabButton(const char *image, const char *name, int x,
                                             void (ToolkitViewController::*action)())
{
    // The button is made without a parent. loadToolViewItems then moves it into the tool bar.
    auto *button = new Button;
    button->setAccessibleName(QString::fromUtf8(name));
    button->setImage(Images::named(QLatin1String(image), screen().scale()), Button::Normal);
    button->setGeometry(x, 0, kTabSize, kTabSize);
    connect(button, &QAbstractButton::clicked, this, action);
    return button;
}

void ToolkitViewController::loadToolViewItems()
{
    // Each x is 44 more than the last, starting at 6, so the seven tabs sit edge to edge. The last
    // one lands at 6 + 6*44 = 270.
    m_paintBtn = makeTabButton("paint.png", "画笔", 6, &ToolkitViewController::paintAction);
    m_colorBtn = makeTabButton("color.png", "颜色", 50, &ToolkitViewController::colorAction);
    m_eraseBtn = makeTabButton("erase.png", "橡皮擦", 94, &ToolkitViewController::eraseAction);
    m_undoBtn =
        makeTabButton("undoredo.png", "撤销和重做", 138, &ToolkitViewController::undoAction);
    m_stampBtn = makeTabButton("stamp.png", "图章", 182, &ToolkitViewController::stampAction);
    m_bgBtn = makeTabButton("background.png", "背景", 226, &ToolkitViewController::bgAction);
    m_otherBtn = makeTabButton("more.png", "更多", 270, &ToolkitViewController::otherAction);
    m_paintBtn->setSelected(true);
    for (Button *button :
         {m_paintBtn, m_colorBtn, m_eraseBtn, m_undoBtn, m_stampBtn, m_bgBtn, m_otherBtn}) {
        // A widget that gets a new parent stays hidden until shown, so show() has to follow
        // setParent.
        button->setParent(m_toolView);
        button->show();
    }
}

void ToolkitViewController::loadViewControllers()
{
    // Each panel is made only if none was supplied before the view loaded. The ones made here are
    // children of this controller.
    if (!m_paintToolViewController)
        m_paintToolViewController =
            new PaintToolViewController(m_hub, QStringLiteral("PaintToolView"), this);
    if (!m_eraseToolViewController) {
        m_eraseToolViewController =
            new EraseToolViewController(m_hub, QStringLiteral("EraseToolView"), this);
        m_eraseToolViewController->setToolkitDelegate(this);
    }
    if (!m_undoToolViewController)
        m_undoToolViewController = new UndoToolViewController(QStringLiteral("UndoToolView"), this);
    if (!m_bgToolViewController) {
        // The background panel needs the shared gesture clock that this controller got at
        // construction.
        auto *background = new BgToolViewController(*m_clock, QStringLiteral("BgToolView"), this);
        background->setToolkitDelegate(this);
        m_bgToolViewController = background;
    }
    // No stand-in for the More screen: an empty full-screen screen would take every touch and
    // offer no way back.
}

// ---------------------------------------------------------------------------------------------
// Tabs

void ToolkitViewController::paintAction()
{
    // Every tab slot except the More one just passes its state to buttonAction.
    buttonAction(ToolStateBrush);
}

void ToolkitViewController::colorAction()
{
    buttonAction(ToolStateColor);
}

void ToolkitViewController::eraseAction()
{
    buttonAction(ToolStateEraser);
}

void ToolkitViewController::undoAction()
{
    buttonAction(ToolStateUndo);
}

void ToolkitViewController::stampAction()
{
    buttonAction(ToolStateStamp);
}

void ToolkitViewController::bgAction()
{
    buttonAction(ToolStateBackground);
}

void ToolkitViewController::clearAllSelected()
{
    // The More button is not in this list, because otherAction never changes the tab selection.
    for (Button *button : {m_paintBtn, m_colorBtn, m_eraseBtn, m_undoBtn, m_bgBtn, m_stampBtn})
        if (button)
            button->setSelected(false);
}

void ToolkitViewController::buttonAction(int toolState)
{
    // Selection is cleared and set again even when the same tab is clicked, so only the clicked
    // tab stays selected.
    clearAllSelected();
    if (Button *button = buttonForToolState(toolState))
        button->setSelected(true);
    // A different tab switches panels. The same tab only folds or unfolds the area, and never
    // reloads its panel.
    if (toolState != m_toolState) {
        m_toolState = toolState;
        showSubViews();
    } else {
        // The chosen tab again: fold the panel away, or bring it back.
        switchSubToolView();
    }
}

void ToolkitViewController::showSubViews()
{
    if (!m_subToolView)
        return;
    // Only direct children are looked at. Those that are not decoration are views of earlier
    // panels.
    const QList<QWidget *> children =
        m_subToolView->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        if (isDecoration(child))
            continue;
        // The old panel view is hidden and unparented rather than deleted, so the same view can be
        // given back to the area when its tab returns.
        child->hide();
        child->setParent(nullptr);
    }
    // Whichever tab is shown, a stamp still being placed is discarded.
    if (auto *stamps = dynamic_cast<ToolPanel *>(m_stampToolViewController.data()))
        stamps->cancel();

    ViewController *panel = panelForToolState(m_toolState);
    if (panel) {
        // The panel keeps the frame its interface file gives it.
        QWidget *panelView = panel->view();
        // A reparented widget stays hidden until shown. That is why show() follows, and why the
        // view keeps its interface-file frame.
        panelView->setParent(m_subToolView);
        panelView->show();
        if (Button *button = buttonForToolState(m_toolState))
            button->setBackgroundImage(m_bgDownImg, Button::Selected);
        // Only the eraser tab puts the painting in erasing mode. Any other tab that has a panel,
        // even colour or undo, switches it back to the brush.
        if (PaintingDelegate *painting = m_paintingViewController.get())
            painting->updateUserAction(m_toolState == ToolStateEraser ? UserActionEraser
                                                                      : UserActionBrush);
    }
    // Switching tabs reopens a folded area, and passing false moves the toggle back up by the
    // area's height.
    if (m_subToolView->isHidden())
        toggleSubToolView(false);
}

void ToolkitViewController::switchSubToolView()
{
    if (!m_subToolView)
        return;
    Button *button = buttonForToolState(m_toolState);
    // A folded area opens and the tab gets the down image. An open area folds and the tab gets the
    // up image.
    if (m_subToolView->isHidden()) {
        toggleSubToolView(false);
        if (button)
            button->setBackgroundImage(m_bgDownImg, Button::Selected);
    } else {
        toggleSubToolView(true);
        if (button)
            button->setBackgroundImage(m_bgUpImg, Button::Selected);
    }
}

void ToolkitViewController::toggleSubToolView(bool hide)
{
    if (!m_subToolView || !m_toggleButton)
        return;
    // The toggle follows the area's edge, so the area's current state must match the call. For
    // example, with a 200-high area and the toggle at y=500, hiding moves it to 700 and showing
    // moves it back to 500.
    QRect frame = m_toggleButton->geometry();
    const int height = m_subToolView->height();
    frame.moveTop(frame.y() + (hide ? height : -height));
    m_toggleButton->setGeometry(frame);
    m_subToolView->setHidden(hide);
}

// ---------------------------------------------------------------------------------------------
// Hiding and showing the whole toolkit

void ToolkitViewController::toggleView()
{
    // This is the public way to do what the toggle button does.
    toggleAction();
}

void ToolkitViewController::toggleAction()
{
    if (!m_toggleButton || !m_toolView || !m_subToolView)
        return;
    // The toggle's selected flag records that the toolkit is hidden.
    if (m_toggleButton->isSelected()) {
        // The frame moves before the views change, because updateToggleButtonFrame reads whether
        // the area is already folded.
        updateToggleButtonFrame(false);
        m_toggleButton->setSelected(false);
        m_toggleButton->setAccessibleName(QStringLiteral("隐藏工具箱"));
        m_toolView->show();
        m_subToolView->show();
    } else {
        updateToggleButtonFrame(true);
        m_toggleButton->setSelected(true);
        m_toggleButton->setAccessibleName(QStringLiteral("显示工具箱"));
        m_toolView->hide();
        m_subToolView->hide();
    }
}

void ToolkitViewController::updateToggleButtonFrame(bool hide)
{
    QRect frame = m_toggleButton->geometry();
    // Hiding drops the toggle by the bar height, plus the area height unless the area was folded.
    // With a 50-high bar and a 200-high area, that is 250, or just 50 when folded.
    if (hide)
        frame.moveTop(frame.y() + (m_subToolView->isHidden() ? 0 : m_subToolView->height()) +
                      m_toolView->height());
    else
        // Showing brings the panel area back too, collapsed or not.
        frame.moveTop(frame.y() - m_subToolView->height() - m_toolView->height());
    // This is why showing after a folded hide goes down 50 but comes back up 250: the area returns
    // unfolded, with the toggle above it.
    m_toggleButton->setGeometry(frame);
}

// ---------------------------------------------------------------------------------------------
// Requests of the painting screen, the hub and the panels

void ToolkitViewController::showZoomPreviewWithScale(float scale)
{
    // Only the first call while the label is hidden shows and raises it. While it is shown, later
    // scales must go through updateScale, because this call returns early.
    if (!m_zoomPreview || !m_zoomPreview->isHidden())
        return;
    m_zoomPreview->show();
    // Raising keeps the label above panel views that were added to the root after it.
    m_zoomPreview->raise();
    m_zoomPreview->updateScale(scale);
}

void ToolkitViewController::updateScale(float scale)
{
    if (m_zoomPreview)
        m_zoomPreview->updateScale(scale);
}

void ToolkitViewController::hideZoomPreview()
{
    if (m_zoomPreview && !m_zoomPreview->isHidden())
        m_zoomPreview->hide();
}

void ToolkitViewController::enableNoBg(bool enabled)
{
    // The cast gives null for a supplied background controller of another class, and such a
    // controller is skipped.
    if (auto *background = qobject_cast<BgToolViewController *>(m_bgToolViewController))
        background->enableNoBg(enabled);
}

void ToolkitViewController::updateBgBtnEabled(bool enabled)
{
    m_initBgBtnEabled = enabled;
}

void ToolkitViewController::hideStampActionButtons()
{
    if (auto *stamps = dynamic_cast<ToolPanel *>(m_stampToolViewController.data()))
        stamps->hideActionButtons();
}

void ToolkitViewController::showStampPanel()
{
    // A hidden toolkit is shown first, or the stamp panel would open out of sight.
    if (m_toggleButton && m_toggleButton->isSelected())
        toggleAction();
    // Switching to the stamp tab opens the area through showSubViews. If stamp is already the tab,
    // a folded area is reopened, but an open one is never folded.
    if (m_toolState != ToolStateStamp)
        stampAction();
    else if (m_subToolView && m_subToolView->isHidden())
        switchSubToolView();
}

void ToolkitViewController::setPaintingDelegate(PaintingDelegate *delegate)
{
    // Only the supplied colour and stamp panels that are ToolPanels, the undo panel and a
    // BgToolViewController get the delegate. The brush and eraser panels are not reached here.
    for (ViewController *supplied :
         {m_colorToolViewController.data(), m_stampToolViewController.data()})
        if (auto *panel = dynamic_cast<ToolPanel *>(supplied))
            panel->setPaintingDelegate(delegate);
    if (m_undoToolViewController)
        m_undoToolViewController->setPaintingDelegate(delegate);
    if (auto *background = qobject_cast<BgToolViewController *>(m_bgToolViewController))
        background->setPaintingDelegate(delegate);
}

void ToolkitViewController::UpdateButtonsWithUndoEnabled(bool undoEnabled, bool redoEnabled)
{
    if (m_undoToolViewController)
        m_undoToolViewController->UpdateButtonsWithUndoEnabled(undoEnabled, redoEnabled);
}

void ToolkitViewController::flushPaintToolView()
{
    // This is skipped while the brush panel's view has not been loaded yet.
    if (m_paintToolViewController && m_paintToolViewController->isViewLoaded())
        m_paintToolViewController->view()->update();
}

void ToolkitViewController::newVorla()
{
    auto *sheet = new ActionSheet(QStringLiteral("你确定要删除当前的沃拉画?"), this,
                                  QStringLiteral("取消"), QStringLiteral("删除"));
    // Index 1 is marked as cancel. actionSheetClickedButtonAtIndex acts only on index 0.
    sheet->setCancelButtonIndex(1);
    sheet->setActionSheetStyle(0);
    // The tag lets the shared click handler tell this sheet apart from any other sheet this
    // controller shows.
    sheet->setTag(kNewVorlaSheetTag);
    sheet->showInView(view());
}

void ToolkitViewController::actionSheetClickedButtonAtIndex(ActionSheet *actionSheet,
                                                            int buttonIndex)
{
    // Any other sheet, or any button other than index 0, does nothing.
    if (actionSheet->tag() != kNewVorlaSheetTag || buttonIndex != 0)
        return;
    if (PaintingDelegate *painting = m_paintingViewController.get())
        painting->newVorla();
    // A new painting has no background picture to remove.
    enableNoBg(false);
}

void ToolkitViewController::otherAction()
{
    // The More screen covers everything; the tab selection and the panel area stay as they are.
    if (!m_moreToolViewController)
        return;
    // The navigation stack, its cancel button and its Escape shortcut are built on the first
    // opening and reused after that.
    if (!m_navigationController) {
        m_navigationController = new NavigationController(m_moreToolViewController, this);
        auto *cancelItem = new BarButtonItem(BarButtonItem::SystemItem::Cancel);
        connect(cancelItem, &BarButtonItem::triggered, this, &ToolkitViewController::cancel);
        m_moreToolViewController->navigationItem()->setLeftBarButtonItem(cancelItem);
        m_navigationController->setBarStyle(NavigationController::BarStyleBlack);
        // Escape cancels as the bar's button does, unless a screen over the stack (the mail
        // composer) has its own way out.
        auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), m_navigationController->view());
        // With window context, Escape works wherever focus is in the navigation controller's
        // window.
        escape->setContext(Qt::WindowShortcut);
        connect(escape, &QShortcut::activated, this, [this] {
            // The check runs when the shortcut fires, so it sees whatever screen is presented over
            // the stack at that moment.
            if (m_navigationController && !m_navigationController->modalViewController())
                cancel();
        });
    }
    // Each opening starts at the More table, not where the last visit left the stack.
    m_navigationController->popToRootViewControllerAnimated(false);
    // It is presented over the toolkit, so the whole screen is covered until cancel dismisses it.
    presentModalViewController(m_navigationController, true);
}

void ToolkitViewController::cancel()
{
    // This dismisses whatever this controller presented, whether that is the More stack or a
    // screen from loadController.
    dismissModalViewControllerAnimated(true);
}

// ---------------------------------------------------------------------------------------------
// Modal screens: the platform's presentation, over the toolkit

void ToolkitViewController::loadController(ViewController *controller)
{
    // Panels use this to put their own screens over the toolkit, always animated.
    presentModalViewController(controller, true);
}

void ToolkitViewController::dismissController(bool animated)
{
    dismissModalViewControllerAnimated(animated);
}

void ToolkitViewController::loadBgImageViewController(ViewController *controller)
{
    // Whatever is presented is dismissed first, so the new controller is presented with nothing
    // else over the toolkit. Neither step animates.
    dismissModalViewControllerAnimated(false);
    presentModalViewController(controller, false);
}

// ---------------------------------------------------------------------------------------------
// Rotation

bool ToolkitViewController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation) const
{
    // Every orientation is accepted.
    return true;
}

void ToolkitViewController::willRotateToInterfaceOrientation(InterfaceOrientation orientation,
                                                             double duration)
{
    // The base class runs first, then only the zoom label is moved.
    ViewController::willRotateToInterfaceOrientation(orientation, duration);
    if (!m_zoomPreview)
        return;
    // The frame keeps its size and y, and only x changes.
    QRect frame = m_zoomPreview->geometry();
    // The screen's bounds stay in portrait terms: in landscape its height is the long side.
    frame.moveLeft(isLandscape(orientation) ? int(screen().height() / 2.0 - 40.0) : 120);
    // Half the long side minus half the label's 80-point width centres it. For example, a 1024
    // long side gives 472.
    m_zoomPreview->setGeometry(frame);
}
