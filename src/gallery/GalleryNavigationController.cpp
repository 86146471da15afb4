/*
 * Keeps a stack of GalleryScreen controllers under a bar with a back button, a title and a cancel
 * button, plus at most one modal controller over everything. Pushed screens are reparented into
 * the content area; only the top one is visible, and the bar's title and back text follow the top
 * two screens through titleChanged. layOut places the bar, the content, every loaded screen and
 * the modal, and it runs on resize, on bar updates and after rotation. Escape pops, or cancels on
 * the root screen, unless a modal is shown. Rotation is passed to every screen around a resize of
 * the root view.
 */
#include "gallery/GalleryNavigationController.h"

#include "gallery/GalleryScreen.h"
#include "interfaces/ToolkitDelegate.h"
#include "platform/MainScreen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QShortcut>

GalleryNavigationController::GalleryNavigationController(GalleryScreen *root, QObject *parent)
    : ViewController(QString(), parent)
{
    if (root) {
        // The root screen becomes a child of this controller, and it stays at the bottom of the
        // stack, since pops stop at one screen.
        root->setParent(this);
        root->setNavigationController(this);
        m_stack.append(root);
        connect(root, &GalleryScreen::titleChanged, this, &GalleryNavigationController::updateBar);
    }
}

GalleryNavigationController::~GalleryNavigationController()
{
    // The screens' views sit in the container's view; they go with their controllers first.
    for (const QPointer<GalleryScreen> &screen : m_stack)
        delete screen.data();
}

void GalleryNavigationController::loadView()
{
    auto *root = new QWidget;
    root->setObjectName(QStringLiteral("galleryNavigationView"));
    root->resize(MainScreen::bounds().toSize());
    root->setAutoFillBackground(true);
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window, QColor(0x2c, 0x2c, 0x2e));
    root->setPalette(palette);

    m_bar = new QWidget(root);
    m_bar->setObjectName(QStringLiteral("navigationBar"));
    m_bar->setAttribute(Qt::WA_StyledBackground);
    m_bar->setStyleSheet(QStringLiteral(
        "#navigationBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #4a4a4e,"
        " stop:1 #262628); border-bottom: 1px solid #111; }"
        "QLabel { color: white; font-weight: bold; font-size: 18px; }"
        "QPushButton { color: white; font-size: 14px; border: 1px solid #1c1c1e;"
        " border-radius: 5px; background: #3a3a3c; padding: 5px 10px; }"
        "QPushButton:pressed { background: #5a5a5e; }"
        "QPushButton:focus { border: 2px solid #4da3ff; }"));
    m_backButton = new QPushButton(m_bar);
    m_backButton->setObjectName(QStringLiteral("backButton"));
    m_backButton->setAutoDefault(true);
    m_cancelButton = new QPushButton(QStringLiteral("取消"), m_bar);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setAutoDefault(true);
    m_titleLabel = new QLabel(m_bar);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_backButton, &QPushButton::clicked, this, &GalleryNavigationController::back);
    connect(m_cancelButton, &QPushButton::clicked, this, &GalleryNavigationController::cancel);

    m_content = new QWidget(root);
    m_content->setObjectName(QStringLiteral("navigationContent"));
    // The bar and content exist before setView, so a resize reported by the new view finds them
    // ready for layOut.
    setView(root);

    // Escape is the keyboard's back button, and its cancel button on the first screen. A screen
    // over the stack (the mail composer) has its own way out, and a sheet answers it first.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), root);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        if (m_modal)
            return;
        if (m_stack.size() > 1)
            back();
        else
            cancel();
    });

    // A root screen given at construction is placed in the content area only now, since the
    // content widget is created here.
    if (GalleryScreen *first = topViewController()) {
        QWidget *screen = first->view();
        screen->setParent(m_content);
        screen->show();
    }
    layOut();
    updateBar();
}

bool GalleryNavigationController::eventFilter(QObject *watched, QEvent *event)
{
    // The base class sees the event first and its answer is returned; a resize of the root view
    // also lays everything out again.
    const bool handled = ViewController::eventFilter(watched, event);
    if (watched == view() && event->type() == QEvent::Resize)
        layOut();
    return handled;
}

void GalleryNavigationController::layOut()
{
    QWidget *root = view();
    const int w = root->width();
    const int h = root->height();
    m_bar->setGeometry(0, 0, w, kBarHeight);
    // The title keeps 80 pixels clear on each side for the buttons: on a 320-wide bar it spans x =
    // 80 to 240.
    m_titleLabel->setGeometry(80, 0, w - 160, kBarHeight);
    const QSize back = m_backButton->sizeHint();
    // The back button is capped at 100 pixels wide so a long title from the screen below cannot
    // reach the centred title.
    m_backButton->setGeometry(6, (kBarHeight - back.height()) / 2, std::min(back.width(), 100),
                              back.height());
    const QSize cancel = m_cancelButton->sizeHint();
    m_cancelButton->setGeometry(w - cancel.width() - 6, (kBarHeight - cancel.height()) / 2,
                                cancel.width(), cancel.height());
    m_content->setGeometry(0, kBarHeight, w, h - kBarHeight);
    // Hidden screens are sized too, so a screen shown again by a pop already fits the content
    // area.
    for (const QPointer<GalleryScreen> &screen : m_stack) {
        if (screen && screen->isViewLoaded())
            screen->view()->setGeometry(m_content->rect());
    }
    // The modal covers the root view, bar included.
    if (m_modal && m_modal->isViewLoaded())
        m_modal->view()->setGeometry(root->rect());
}

void GalleryNavigationController::updateBar()
{
    // Before loadView there is no bar to update; loadView calls this itself once the bar exists.
    if (!m_bar)
        return;
    GalleryScreen *top = topViewController();
    m_titleLabel->setText(top ? top->title() : QString());
    const bool canGoBack = m_stack.size() > 1;
    if (canGoBack) {
        // The back button names the screen below, or falls back to a default text when that title
        // is empty.
        const QString below = m_stack.at(m_stack.size() - 2)->title();
        m_backButton->setText(QStringLiteral("‹ ") +
                              (below.isEmpty() ? QStringLiteral("返回") : below));
    }
    m_backButton->setVisible(canGoBack);
    // The new back text changes the button's size hint, which layOut reads.
    layOut();
}

GalleryScreen *GalleryNavigationController::topViewController() const
{
    return m_stack.isEmpty() ? nullptr : m_stack.constLast().data();
}

QList<GalleryScreen *> GalleryNavigationController::viewControllers() const
{
    QList<GalleryScreen *> screens;
    for (const QPointer<GalleryScreen> &screen : m_stack)
        screens.append(screen.data());
    return screens;
}

void GalleryNavigationController::pushViewController(GalleryScreen *screen, bool animated)
{
    Q_UNUSED(animated)
    if (!screen || m_stack.contains(screen))
        return;
    view(); // the bar and the content area exist from here on
    GalleryScreen *below = topViewController();
    screen->setParent(this);
    screen->setNavigationController(this);
    connect(screen, &GalleryScreen::titleChanged, this, &GalleryNavigationController::updateBar);
    m_stack.append(screen);
    // The screen's view is loaded here if it was not yet, and it is sized before it is first
    // shown.
    QWidget *widget = screen->view();
    widget->setParent(m_content);
    widget->setGeometry(m_content->rect());
    if (below && below->isViewLoaded())
        below->view()->hide();
    widget->show();
    widget->raise();
    updateBar();
}

void GalleryNavigationController::popViewControllerAnimated(bool animated)
{
    Q_UNUSED(animated)
    if (m_stack.size() < 2)
        return;
    GalleryScreen *top = m_stack.takeLast();
    if (top) {
        top->view()->hide();
        // deleteLater rather than delete, so a screen that pops itself from one of its own slots
        // is not destroyed while that slot runs.
        top->deleteLater();
    }
    if (GalleryScreen *below = topViewController()) {
        below->view()->setGeometry(m_content->rect());
        below->view()->show();
    }
    updateBar();
}

void GalleryNavigationController::popToRootViewControllerAnimated(bool animated)
{
    // The modal goes first, so the root screen is not left under a modal after the pops.
    dismissModalViewControllerAnimated(false);
    while (m_stack.size() > 1)
        popViewControllerAnimated(animated);
}

void GalleryNavigationController::back()
{
    popViewControllerAnimated(true);
}

void GalleryNavigationController::cancel()
{
    // Leaves the whole gallery through the toolkit, whatever the depth of the stack.
    if (m_toolkit)
        m_toolkit->dismissController(true);
}

void GalleryNavigationController::presentModalViewController(ViewController *controller,
                                                             bool animated)
{
    Q_UNUSED(animated)
    if (!controller)
        return;
    // Only one modal is kept; a new one replaces the old, which is dismissed without animation.
    if (m_modal)
        dismissModalViewControllerAnimated(false);
    m_modal = controller;
    controller->setParent(this);
    QWidget *screen = controller->view();
    // Parented to the root view rather than the content area, so the modal also covers the bar.
    screen->setParent(view());
    screen->setGeometry(view()->rect());
    screen->raise();
    screen->show();
    // Laid out now rather than on the next turn of the event loop: its controls are where they
    // are drawn from the first touch on.
    if (screen->layout())
        screen->layout()->activate();
}

void GalleryNavigationController::dismissModalViewControllerAnimated(bool animated)
{
    Q_UNUSED(animated)
    ViewController *controller = m_modal;
    // m_modal is cleared before anything else, so Escape and layOut stop treating the controller
    // as shown.
    m_modal = nullptr;
    if (!controller)
        return;
    if (controller->isViewLoaded()) {
        controller->view()->hide();
        controller->view()->setParent(nullptr);
    }
    // Deleted later, so a modal dismissed from one of its own slots is still alive until that slot
    // returns.
    controller->deleteLater();
}

bool GalleryNavigationController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation) const
{
    // Every orientation is accepted.
    return true;
}

void GalleryNavigationController::willRotateToInterfaceOrientation(InterfaceOrientation orientation,
                                                                   double)
{
    rotateToInterfaceOrientation(orientation);
}

void GalleryNavigationController::rotateToInterfaceOrientation(InterfaceOrientation orientation)
{
    // The current orientation is read before any screen or the base class is told of the new one,
    // so it names the orientation being left.
    const InterfaceOrientation from = interfaceOrientation();
    // One snapshot of the stack serves both loops, so the same screens hear the will and the did
    // calls.
    const QList<GalleryScreen *> screens = viewControllers();
    for (GalleryScreen *screen : screens) {
        if (screen)
            screen->willRotateToInterfaceOrientation(orientation, 0.3);
    }
    ViewController::willRotateToInterfaceOrientation(orientation, 0.3);
    // The main screen's bounds stay in portrait terms; landscape swaps its sides.
    const QSizeF bounds = MainScreen::bounds();
    // For example, portrait bounds of 320 x 480 give a 480 x 320 view in landscape.
    const QSize size = isLandscape(orientation) ? QSize(int(bounds.height()), int(bounds.width()))
                                                : bounds.toSize();
    view()->resize(size);
    layOut();
    // Each screen hears of the finished rotation only after the new layout, so its views already
    // have their new sizes.
    for (GalleryScreen *screen : screens) {
        if (screen)
            screen->didRotateFromInterfaceOrientation(from);
    }
}
