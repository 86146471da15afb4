/*
 * Keeps a stack of screens under one bar widget, using guarded pointers so that a screen deleted
 * elsewhere drops out of viewControllers() and topViewController(). Push and pop both call
 * finishTransition first and then change m_stack. After that, showTop swaps the views and
 * updateBar rebuilds the bar's buttons from the new top's navigationItem. Once a screen has left,
 * release undoes what push set up: it deletes screens the container owns and detaches the views of
 * the others. The bar is built in loadView, so until then pushes and pops change only the stack.
 */
#include "platform/ui/NavigationController.h"

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationItem.h"

#include <QEvent>
#include <QLabel>
#include <QPropertyAnimation>

#include <algorithm>
#include <utility>

namespace {

// Bar layout in pixels: items sit 5 from each edge, and buttons are 30 high and their text width
// plus 20 wide.
constexpr int kBarMargin = 5;
constexpr int kBarButtonHeight = 30;
constexpr int kBarButtonPadding = 20;

} // namespace

NavigationController::NavigationController(ViewController *rootViewController, QObject *parent)
    : ViewController(QString(), parent)
{
    // The view is not loaded yet, so this only puts the root on the stack and claims it.
    pushViewController(rootViewController, false);
}

NavigationController::~NavigationController()
{
    // Screens that belong to someone else leave with their views; the container's own go with it.
    for (const auto &pointer : std::as_const(m_stack)) {
        // This is null when the screen was deleted while it was on the stack.
        ViewController *controller = pointer;
        if (!controller || controller->parent() == this)
            continue;
        // Cleared so the surviving screen does not keep pointing at a container that is being
        // destroyed.
        controller->m_navigationController = nullptr;
        if (controller->isViewLoaded()) {
            controller->view()->hide();
            // The view is taken out of the container's root view so it is not destroyed along with
            // it.
            controller->view()->setParent(nullptr);
        }
    }
}

QList<ViewController *> NavigationController::viewControllers() const
{
    QList<ViewController *> list;
    for (const auto &pointer : m_stack)
        if (pointer)
            list.append(pointer);
    return list;
}

ViewController *NavigationController::topViewController() const
{
    // The search runs from the end, so if the top screen was deleted, the one below it counts as
    // the top.
    for (auto it = m_stack.crbegin(); it != m_stack.crend(); ++it)
        if (*it)
            return *it;
    return nullptr;
}

void NavigationController::setBarStyle(int style)
{
    m_barStyle = style;
    if (!m_bar)
        return;
    // Only the translucent style has alpha (153 of 255), and any value other than 1 or 2 gets the
    // default colour.
    const char *colour = style == BarStyleBlackTranslucent ? "rgba(0, 0, 0, 153)"
                         : style == BarStyleBlack          ? "rgb(0, 0, 0)"
                                                           : "rgb(109, 132, 162)";
    m_bar->setStyleSheet(
        QStringLiteral("#navigationBar { background-color: %1; }").arg(QLatin1String(colour)));
    // Translucency changes contentRect, so the screens are laid out again.
    layoutContent();
}

QRect NavigationController::contentRect() const
{
    // Example: on a 320x480 root with an opaque bar, the content is QRect(0, 44, 320, 436).
    QWidget *root = const_cast<NavigationController *>(this)->view();
    // Under a translucent bar the screens run to the top edge, as on the phone.
    return m_barStyle == BarStyleBlackTranslucent
               ? root->rect()
               : root->rect().adjusted(0, kNavigationBarHeight, 0, 0);
}

void NavigationController::loadView()
{
    auto *root = new QWidget;
    // The root is sized to the screen before any layout; later resizes are handled in eventFilter.
    root->resize(screen().bounds().toSize());
    m_bar = new QWidget(root);
    m_bar->setObjectName(QStringLiteral("navigationBar"));
    m_bar->setAttribute(Qt::WA_StyledBackground);
    m_titleLabel = new QLabel(m_bar);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    // Clicks pass through the title to the bar.
    m_titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont font = m_titleLabel->font();
    font.setBold(true);
    font.setPixelSize(18);
    m_titleLabel->setFont(font);
    m_titleLabel->setStyleSheet(QStringLiteral("color: white;"));
    setView(root);

    ViewController *top = topViewController();
    // Screens pushed before the view loaded get their views created and parented now, and only the
    // top one is shown.
    for (ViewController *controller : viewControllers()) {
        QWidget *screen = controller->view();
        screen->setParent(root);
        screen->setVisible(controller == top);
    }
    // This applies the colour now that the bar exists, and lays out the screens.
    setBarStyle(m_barStyle);
    // The bar must stay above the screen views that were parented after it.
    m_bar->raise();
    updateBar();
}

bool NavigationController::eventFilter(QObject *watched, QEvent *event)
{
    // Only resizes of the container's own root view trigger a new layout.
    if (isViewLoaded() && watched == view() && event->type() == QEvent::Resize)
        layoutContent();
    return ViewController::eventFilter(watched, event);
}

void NavigationController::layoutContent()
{
    if (!m_bar)
        return;
    // A running slide is finished first, so it does not keep moving a view after the geometry has
    // been set.
    finishTransition();
    m_bar->setGeometry(0, 0, view()->width(), kNavigationBarHeight);
    const QRect content = contentRect();
    for (ViewController *controller : viewControllers())
        if (controller->isViewLoaded() && controller->view()->parentWidget() == view())
            controller->view()->setGeometry(content);
    updateBar();
}

Button *NavigationController::makeBarButton(const QString &title)
{
    auto *button = new Button(m_bar);
    button->setText(title);
    button->setTitleColor(Qt::white);
    // A title 40 pixels wide gives a 60x30 button.
    const int width = button->fontMetrics().horizontalAdvance(title) + kBarButtonPadding;
    button->resize(width, kBarButtonHeight);
    button->show();
    return button;
}

void NavigationController::updateBar()
{
    if (!m_bar)
        return;
    // The old buttons may be the ones whose click got us here: let them finish first.
    for (Button **slot : {&m_backButton, &m_leftButton, &m_rightButton}) {
        if (*slot) {
            (*slot)->hide();
            (*slot)->deleteLater();
            *slot = nullptr;
        }
    }
    ViewController *top = topViewController();
    if (!top)
        return;
    NavigationItem *item = top->navigationItem();
    m_titleLabel->setText(item->title());

    Button *left = nullptr;
    if (BarButtonItem *leftItem = item->leftBarButtonItem()) {
        left = m_leftButton = makeBarButton(leftItem->title());
        m_leftButton->setEnabled(leftItem->isEnabled());
        connect(m_leftButton, &QAbstractButton::clicked, leftItem, &BarButtonItem::triggered);
    } else if (viewControllers().size() > 1 && !item->hidesBackButton()) {
        const QList<ViewController *> list = viewControllers();
        // The title of the screen just below the top names the back button, with a fixed fallback
        // label when that title is empty.
        const QString under = list.at(list.size() - 2)->navigationItem()->title();
        left = m_backButton = makeBarButton(under.isEmpty() ? QStringLiteral("返回") : under);
        connect(m_backButton, &QAbstractButton::clicked, this,
                [this] { popViewControllerAnimated(true); });
    }
    if (BarButtonItem *rightItem = item->rightBarButtonItem()) {
        m_rightButton = makeBarButton(rightItem->title());
        m_rightButton->setEnabled(rightItem->isEnabled());
        connect(m_rightButton, &QAbstractButton::clicked, rightItem, &BarButtonItem::triggered);
    }

    const int width = m_bar->width();
    const int y = (kNavigationBarHeight - kBarButtonHeight) / 2;
    int titleLeft = kBarMargin;
    int titleRight = width - kBarMargin;
    if (left) {
        left->move(kBarMargin, y);
        // geometry().right() is the last pixel column, hence the +1.
        titleLeft = left->geometry().right() + 1 + kBarMargin;
    }
    if (m_rightButton) {
        m_rightButton->move(width - kBarMargin - m_rightButton->width(), y);
        titleRight = m_rightButton->x() - kBarMargin;
    }
    // Centred on the bar while the buttons leave room for it.
    const int half = std::max(0, std::min(width / 2 - titleLeft, titleRight - width / 2));
    // Example: on a 320-wide bar with a 60-wide back button and a 60-wide right button, titleLeft
    // is 70 and titleRight is 250, so half is min(90, 90) = 90 and the title spans x 70 to 250.
    // When the buttons overlap the centre, half drops to 0.
    m_titleLabel->setGeometry(width / 2 - half, 0, 2 * half, kNavigationBarHeight);
}

void NavigationController::pushViewController(ViewController *controller, bool animated)
{
    // Null, the container itself and screens already on the stack are ignored.
    if (!controller || controller == this || viewControllers().contains(controller))
        return;
    // A slide that is still running is finished first, so its handler sees the stack as it was.
    finishTransition();
    // Ownership is taken only from parentless controllers, and release later deletes only those.
    if (!controller->parent())
        controller->setParent(this);
    controller->m_navigationController = this;
    // A screen pushed onto a turned stack is turned to match, with zero duration, if it allows
    // that orientation.
    if (controller->interfaceOrientation() != interfaceOrientation() &&
        controller->shouldAutorotateToInterfaceOrientation(interfaceOrientation()))
        controller->willRotateToInterfaceOrientation(interfaceOrientation(), 0.0);
    // UniqueConnection keeps a screen that is pushed again from being connected twice.
    connect(controller->navigationItem(), &NavigationItem::changed, this,
            &NavigationController::updateBar, Qt::UniqueConnection);
    // This is read before the append, so it is the screen that will be covered.
    ViewController *previous = topViewController();
    m_stack.append(controller);
    if (isViewLoaded())
        showTop(previous, animated, true);
    updateBar();
}

ViewController *NavigationController::popViewControllerAnimated(bool animated)
{
    // The root is never popped, and this check also covers an empty stack.
    if (viewControllers().size() <= 1)
        return nullptr;
    finishTransition();
    ViewController *popped = topViewController();
    m_stack.removeAll(QPointer<ViewController>(popped));
    // Without loaded views there is nothing to slide, so the screen is released at once.
    if (isViewLoaded() && popped->isViewLoaded())
        showTop(popped, animated, false);
    else
        release(popped);
    updateBar();
    return popped;
}

QList<ViewController *> NavigationController::popToRootViewControllerAnimated(bool animated)
{
    QList<ViewController *> popped;
    // Screens between the root and the top go without being seen.
    while (viewControllers().size() > 2) {
        // Index 1 is the screen just above the root. Removing it each time leaves only the root
        // and the top for the final animated pop. Example: with root, A, B, C on the stack, A and
        // B go silently, then C slides out, and the list returned is A, B, C.
        ViewController *middle = viewControllers().at(1);
        m_stack.removeAll(QPointer<ViewController>(middle));
        if (middle->isViewLoaded())
            middle->view()->hide();
        release(middle);
        popped.append(middle);
    }
    if (ViewController *last = popViewControllerAnimated(animated))
        popped.append(last);
    return popped;
}

void NavigationController::showTop(ViewController *previous, bool animated, bool forward)
{
    QWidget *root = view();
    ViewController *top = topViewController();
    QWidget *next = top->view();
    const QRect content = contentRect();
    // The new top may have been pushed before loading, or detached earlier by release.
    if (next->parentWidget() != root)
        next->setParent(root);
    next->setGeometry(content);
    QWidget *old = previous && previous->isViewLoaded() ? previous->view() : nullptr;

    // Without a visible root or an old view to slide against, the views swap at once.
    if (!animated || !root->isVisible() || !old) {
        next->show();
        next->raise();
        m_bar->raise();
        if (old)
            old->hide();
        // A popped screen is released here only when the swap is immediate; the animated case
        // releases it when the slide ends.
        if (!forward && previous)
            release(previous);
        return;
    }

    previous->beginAppearanceTransition(false, true);
    top->beginAppearanceTransition(true, true);
    // On push the new view slides in over the old one. On pop the old view slides off, uncovering
    // the new one stacked beneath it.
    QWidget *moving = forward ? next : old;
    if (forward) {
        next->move(content.topLeft() + QPoint(content.width(), 0));
        next->show();
        next->raise();
    } else {
        next->show();
        next->stackUnder(old);
    }
    m_bar->raise();
    auto *slide = new QPropertyAnimation(moving, "pos", this);
    slide->setDuration(kPushAnimationMs);
    slide->setEasingCurve(QEasingCurve::OutCubic);
    // On push the new view ends at the content's top left; on pop the old view ends one full width
    // to the right, off screen.
    slide->setEndValue(forward ? content.topLeft()
                               : content.topLeft() + QPoint(content.width(), 0));
    // Guarded pointers are used because either screen may be deleted before the slide ends.
    QPointer<ViewController> leaving(previous), coming(top);
    connect(slide, &QPropertyAnimation::finished, this, [this, leaving, coming, forward] {
        if (leaving) {
            if (leaving->isViewLoaded())
                leaving->view()->hide();
            leaving->endAppearanceTransition();
            if (!forward)
                release(leaving);
        }
        if (coming)
            coming->endAppearanceTransition();
    });
    // Kept so finishTransition can jump the slide to its end; the guarded pointer clears when the
    // animation deletes itself on stopping.
    m_transition = slide;
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void NavigationController::finishTransition()
{
    if (auto *slide = qobject_cast<QPropertyAnimation *>(m_transition.data()))
        slide->setCurrentTime(slide->totalDuration());
}

void NavigationController::release(ViewController *controller)
{
    if (viewControllers().contains(controller))
        return; // pushed again meanwhile
    // Clearing the back pointer and the bar connection undoes what push set up.
    controller->m_navigationController = nullptr;
    disconnect(controller->navigationItem(), &NavigationItem::changed, this,
               &NavigationController::updateBar);
    if (controller->parent() == this) {
        // Deleted later rather than now, because pop still returns this pointer to its caller.
        controller->deleteLater();
        return;
    }
    // A screen owned elsewhere survives, with its view hidden and taken out of the container.
    if (controller->isViewLoaded()) {
        controller->view()->hide();
        controller->view()->setParent(nullptr);
    }
}

bool NavigationController::shouldAutorotateToInterfaceOrientation(
    InterfaceOrientation orientation) const
{
    ViewController *top = topViewController();
    // With no screen on the stack, the base class decides.
    return top ? top->shouldAutorotateToInterfaceOrientation(orientation)
               : ViewController::shouldAutorotateToInterfaceOrientation(orientation);
}

void NavigationController::willRotateToInterfaceOrientation(InterfaceOrientation orientation,
                                                            double duration)
{
    ViewController::willRotateToInterfaceOrientation(orientation, duration);
    // Screens that refuse the orientation are skipped and keep their own.
    for (ViewController *controller : viewControllers())
        if (controller->shouldAutorotateToInterfaceOrientation(orientation))
            controller->willRotateToInterfaceOrientation(orientation, duration);
}

void NavigationController::didRotateFromInterfaceOrientation(InterfaceOrientation from)
{
    ViewController::didRotateFromInterfaceOrientation(from);
    // Only the screens that turned with the stack hear that the turn is over.
    for (ViewController *controller : viewControllers())
        if (controller->interfaceOrientation() == interfaceOrientation())
            controller->didRotateFromInterfaceOrientation(from);
}
