/*
 * Owns one root widget, built lazily by view() through loadView(), interfacePath() and ViewLoader,
 * and fitted into place by setView(). setView() also installs this controller as the view's event
 * filter. eventFilter() uses that filter to turn show and hide into appearance callbacks and to
 * keep a presented screen sized to the root. When a presenter brackets a slide with
 * beginAppearanceTransition/endAppearanceTransition, m_inTransition silences the filter.
 * m_modalViewController and m_presentingViewController link the two sides of a modal presentation.
 * m_modalAnimation is always finished before a new present, dismiss or resize, so at most one
 * slide runs. Rotation is passed down to the presented screen.
 */
#include "platform/ui/ViewController.h"

#include "platform/ui/FocusScope.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ViewLoader.h"
#include "platform/ui/ViewScreen.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QPropertyAnimation>

ViewController::ViewController(const QString &nibName, QObject *parent)
    : QObject(parent), m_nibName(nibName)
{}

ViewController::~ViewController()
{
    // The view may sit in another controller's tree; deleting it detaches it from there.
    delete m_view.data();
}

MainScreen ViewController::screen() const
{
    // The walk starts at this controller and follows QObject parents. The first controller given a
    // screen wins, so a child made by a controller inherits that controller's screen.
    for (const QObject *o = this; o; o = o->parent()) {
        if (const auto *controller = qobject_cast<const ViewController *>(o);
            controller && controller->m_screen)
            return *controller->m_screen;
    }
    return {};
}

QString ViewController::interfacePath(const QString &nibName, const MainScreen &screen)
{
    const QString plain = QStringLiteral(":/ui/%1.ui").arg(nibName);
    // Example: "Settings" on a 568-high screen takes ":/ui/Settings-568h.ui" if it exists, else
    // ":/ui/Settings.ui" with a warning. "Settings-568h" is looked up only as it is.
    if (screen.is568h() && !nibName.endsWith(QLatin1String("-568h"))) {
        const QString tall = QStringLiteral(":/ui/%1-568h.ui").arg(nibName);
        if (QFile::exists(tall))
            return tall;
        if (QFile::exists(plain)) {
            qWarning("ViewController: no tall-screen layout %s; using %s", qUtf8Printable(tall),
                     qUtf8Printable(plain));
            return plain;
        }
    } else if (QFile::exists(plain)) {
        return plain;
    }
    qWarning("ViewController: no interface file for \"%s\" in the resources",
             qUtf8Printable(nibName));
    return QString();
}

QWidget *ViewController::view()
{
    // m_loading makes a call to view() from inside loadView or prepareLoader return the current,
    // possibly null, view instead of recursing.
    if (m_view || m_loading)
        return m_view;
    m_loading = true;
    loadView();
    if (!m_view) {
        // A missing interface file is a programming error; an empty view keeps the app running
        // and the warning above says what is missing.
        setView(new QWidget);
        m_view->resize(screen().bounds().toSize());
    }
    m_loading = false;
    // viewDidLoad runs after m_loading is cleared, so it can use view() and outlet().
    viewDidLoad();
    return m_view;
}

void ViewController::loadView()
{
    if (m_nibName.isEmpty()) {
        auto *plain = new QWidget;
        plain->resize(screen().bounds().toSize());
        setView(plain);
        return;
    }
    const MainScreen shown = screen();
    const QString path = interfacePath(m_nibName, shown);
    // With no file, m_view stays null and view() substitutes an empty widget.
    if (path.isEmpty())
        return;
    ViewLoader loader(shown);
    prepareLoader(loader);
    setView(loader.loadFile(path));
}

void ViewController::setView(QWidget *view)
{
    // Setting the same view again would otherwise delete the view being installed.
    if (m_view == view)
        return;
    if (m_view) {
        m_view->removeEventFilter(this);
        delete m_view.data();
    }
    m_view = view;
    if (m_view) {
        // The filter is what lets eventFilter see this view's resize, show and hide events.
        ViewScreen::mark(m_view, screen());
        m_view->installEventFilter(this);
    }
}

void ViewController::beginAppearanceTransition(bool appearing, bool animated)
{
    const Appearance target = appearing ? Appearance::Appearing : Appearance::Disappearing;
    // Repeated or already-completed transitions do nothing. A transition can still reverse while
    // it is in progress, for example from Appearing to Disappearing.
    if (m_appearance == target)
        return;
    if (appearing && m_appearance == Appearance::Appeared)
        return;
    if (!appearing && m_appearance == Appearance::Disappeared)
        return;
    // While set, the show and hide events of the view no longer produce their own appearance calls
    // (see eventFilter).
    m_inTransition = true;
    m_transitionAnimated = animated;
    m_appearance = target;
    if (appearing)
        viewWillAppear(animated);
    else
        viewWillDisappear(animated);
}

void ViewController::endAppearanceTransition()
{
    m_inTransition = false;
    // An end with no transition in progress only clears the flag.
    if (m_appearance == Appearance::Appearing) {
        m_appearance = Appearance::Appeared;
        viewDidAppear(m_transitionAnimated);
    } else if (m_appearance == Appearance::Disappearing) {
        m_appearance = Appearance::Disappeared;
        viewDidDisappear(m_transitionAnimated);
    }
}

bool ViewController::eventFilter(QObject *watched, QEvent *event)
{
    // The running slide is finished first, so its end position cannot overwrite the new geometry.
    // The screen is only refitted while it is still a child of this view.
    if (watched == m_view && event->type() == QEvent::Resize && m_modalViewController) {
        // The presented screen covers this one whatever its size, across rotations too.
        finishModalAnimation();
        ViewController *modal = m_modalViewController;
        if (modal && modal->isViewLoaded() && modal->view()->parentWidget() == m_view)
            modal->view()->setGeometry(m_view->rect());
    }
    // Spontaneous events come from the window system, such as minimising, and are not treated as
    // appearance changes. Each non-spontaneous show or hide yields a complete, unanimated
    // begin/end pair.
    if (watched == m_view && !m_inTransition && !event->spontaneous()) {
        if (event->type() == QEvent::Show) {
            beginAppearanceTransition(true, false);
            endAppearanceTransition();
        } else if (event->type() == QEvent::Hide) {
            beginAppearanceTransition(false, false);
            endAppearanceTransition();
        }
    }
    return QObject::eventFilter(watched, event);
}

void ViewController::warnMissingOutlet(const QString &name) const
{
    qWarning("ViewController %s: no outlet \"%s\" of the expected type",
             qUtf8Printable(m_nibName.isEmpty() ? QString::fromLatin1(metaObject()->className())
                                                : m_nibName),
             qUtf8Printable(name));
}

// ---------------------------------------------------------------------------------------------
// Modal screens

ViewController *ViewController::presentationHost()
{
    return m_navigationController ? static_cast<ViewController *>(m_navigationController.data())
                                  : this;
}

void ViewController::finishModalAnimation()
{
    // Jumping to the end stops the animation, so its finished handler runs now, and
    // DeleteWhenStopped clears m_modalAnimation.
    if (m_modalAnimation)
        m_modalAnimation->setCurrentTime(m_modalAnimation->totalDuration());
}

void ViewController::presentModalViewController(ViewController *controller, bool animated)
{
    ViewController *host = presentationHost();
    if (host != this) {
        // A controller inside a navigation container presents from the container.
        host->presentModalViewController(controller, animated);
        return;
    }
    if (!controller || controller == this)
        return;
    finishModalAnimation();
    // Presenting the screen that is already shown leaves it as it is.
    if (m_modalViewController == controller && controller->view()->isVisible())
        return;
    if (m_modalViewController)
        dismissModalViewControllerAnimated(false);

    QWidget *root = view();
    QWidget *screen = controller->view();
    m_modalViewController = controller;
    controller->m_presentingViewController = this;
    // The presented screen takes this orientation only if it allows it.
    if (controller->m_interfaceOrientation != m_interfaceOrientation &&
        controller->shouldAutorotateToInterfaceOrientation(m_interfaceOrientation))
        controller->willRotateToInterfaceOrientation(m_interfaceOrientation, 0.0);
    // As a child of the root, the screen covers it and is refitted by eventFilter on each resize.
    screen->setParent(root);
    const QRect frame = root->rect();
    QWidget *previousFocus = QApplication::focusWidget();
    if (!animated) {
        screen->setGeometry(frame);
        screen->raise();
        // Without a bracketing transition, this show reaches the presented controller's own
        // filter, which calls its appear callbacks.
        screen->show();
        FocusScope::enter(screen, previousFocus);
        emit modalViewControllerChanged();
        return;
    }
    // The transition starts before show(), so the presented controller's filter ignores the show
    // event and the slide's end completes the appearance.
    controller->beginAppearanceTransition(true, true);
    // The screen starts one full height below: with a 320×480 root it starts at y = 480 and slides
    // to y = 0.
    screen->setGeometry(frame.translated(0, frame.height()));
    screen->raise();
    screen->show();
    FocusScope::enter(screen, previousFocus);
    auto *slide = new QPropertyAnimation(screen, "pos", this);
    slide->setDuration(kModalAnimationMs);
    slide->setEasingCurve(QEasingCurve::OutCubic);
    slide->setEndValue(frame.topLeft());
    // If the presented controller is deleted during the slide, the guard skips its callback.
    QPointer<ViewController> guard(controller);
    connect(slide, &QPropertyAnimation::finished, this, [guard] {
        if (guard)
            guard->endAppearanceTransition();
    });
    m_modalAnimation = slide;
    slide->start(QAbstractAnimation::DeleteWhenStopped);
    emit modalViewControllerChanged();
}

void ViewController::dismissModalViewControllerAnimated(bool animated)
{
    finishModalAnimation();
    ViewController *controller = m_modalViewController;
    // With nothing presented here, the request is forwarded to the container or the presenter,
    // which dismisses this screen.
    if (!controller) {
        // Nothing presented here: the request is about this screen itself.
        if (m_navigationController)
            m_navigationController->dismissModalViewControllerAnimated(animated);
        else if (ViewController *presenter = m_presentingViewController)
            presenter->dismissModalViewControllerAnimated(animated);
        return;
    }
    // The link is cleared before the slide, so finishDismissal can tell whether the same
    // controller was presented again in the meantime.
    m_modalViewController = nullptr;
    // A view that was never loaded has nothing to slide.
    if (!animated || !controller->isViewLoaded()) {
        finishDismissal(controller, false);
        return;
    }
    QWidget *screen = controller->view();
    controller->beginAppearanceTransition(false, true);
    auto *slide = new QPropertyAnimation(screen, "pos", this);
    slide->setDuration(kModalAnimationMs);
    slide->setEasingCurve(QEasingCurve::InCubic);
    // The slide ends just below the bottom edge, at y equal to the root view's height.
    slide->setEndValue(QPoint(0, view()->height()));
    QPointer<ViewController> guard(controller);
    connect(slide, &QPropertyAnimation::finished, this, [this, guard] {
        if (guard)
            finishDismissal(guard, true);
    });
    m_modalAnimation = slide;
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void ViewController::finishDismissal(ViewController *controller, bool animated)
{
    // The back-link is kept if this controller has presented the same screen again.
    if (controller->m_presentingViewController == this && m_modalViewController != controller)
        controller->m_presentingViewController = nullptr;
    if (controller->isViewLoaded()) {
        QWidget *screen = controller->view();
        FocusScope::leave(screen);
        screen->hide();
        // A screen taken back must not wait in this view, where it would take touches.
        if (m_modalViewController != controller)
            screen->setParent(nullptr);
        // Unanimated dismissals got their disappear callbacks from the hide event above. Animated
        // ones were bracketed, so they are ended here.
        if (animated)
            controller->endAppearanceTransition();
    }
    emit modalViewControllerChanged();
}

// ---------------------------------------------------------------------------------------------
// Navigation and rotation

NavigationController *ViewController::navigationController() const
{
    return m_navigationController;
}

NavigationItem *ViewController::navigationItem()
{
    // The item is made on first use and parented to this controller, which deletes it.
    if (!m_navigationItem)
        m_navigationItem = new NavigationItem(this);
    return m_navigationItem;
}

bool ViewController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const
{
    return orientation == InterfaceOrientation::Portrait;
}

void ViewController::willRotateToInterfaceOrientation(InterfaceOrientation orientation,
                                                      double duration)
{
    // The orientation is recorded before it is passed on, so the check in
    // didRotateFromInterfaceOrientation compares against it.
    m_interfaceOrientation = orientation;
    ViewController *modal = m_modalViewController;
    if (modal && modal->shouldAutorotateToInterfaceOrientation(orientation))
        modal->willRotateToInterfaceOrientation(orientation, duration);
}

void ViewController::didRotateFromInterfaceOrientation(InterfaceOrientation from)
{
    ViewController *modal = m_modalViewController;
    // Only a presented screen that took the same orientation is told the turn is done.
    if (modal && modal->interfaceOrientation() == m_interfaceOrientation)
        modal->didRotateFromInterfaceOrientation(from);
}
