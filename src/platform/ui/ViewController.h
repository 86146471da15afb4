#pragma once

#include "platform/MainScreen.h"
#include "platform/ui/InterfaceOrientation.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class NavigationController;
class NavigationItem;
class QPropertyAnimation;
class ViewLoader;

// A screen or a panel: owns one root view, built from an interface file in the resources
// (":/ui/<Name>.ui", or ":/ui/<Name>-568h.ui" on a 568-point-high screen) or, without a name,
// in code by overriding loadView(). The view is built on the first call to view(); viewDidLoad()
// follows at once. Subclasses find their outlets by object name and connect their actions in
// viewDidLoad().
//
// Appearance: showing the root view (or a shown ancestor of it) calls viewWillAppear() and
// viewDidAppear(); hiding it calls viewWillDisappear() and viewDidDisappear(). A presenter that
// animates brackets its animation with beginAppearanceTransition()/endAppearanceTransition(),
// which then stand in for the show and hide events. Minimising the window is not a disappearance.
//
// Modal screens: presentModalViewController() lays another controller's view over this one's,
// covering it and following its size, either at once or sliding up from the bottom edge;
// dismissing slides it down again. A controller inside a navigation container presents from the
// container, and a presented controller (or one inside a presented container) asked to dismiss
// with nothing of its own presented dismisses itself. A presented screen takes the presenter's
// interface orientation when it allows it, and is told of every later rotation it allows.
class ViewController : public QObject {
    Q_OBJECT
public:
    // nibName: the interface file's base name without ".ui"; empty for a view made in code.
    explicit ViewController(const QString &nibName = QString(), QObject *parent = nullptr);
    ~ViewController() override;

    QString nibName() const { return m_nibName; }

    // The screen the controller's views are built for: the one it was given, else its nearest
    // controller ancestor's, else the small screen at scale 1. A controller the app makes itself
    // is given the app's screen before its view loads; one made by another controller (its parent)
    // takes that controller's.
    MainScreen screen() const;
    void setScreen(const MainScreen &screen) { m_screen = screen; }

    QWidget *view();
    bool isViewLoaded() const { return !m_view.isNull(); }
    // Replaces the root view, marking it with the controller's screen (ViewScreen); the controller
    // owns it from now on. For loadView() overrides.
    void setView(QWidget *view);

    // The widget of the given object name and type inside the root view (the root included);
    // nullptr, with a warning, when there is none.
    template <class T> T *outlet(const QString &name)
    {
        QWidget *root = view();
        if (!root)
            return nullptr;
        T *found = nullptr;
        if (root->objectName() == name)
            found = qobject_cast<T *>(root);
        if (!found)
            found = root->findChild<T *>(name);
        if (!found)
            warnMissingOutlet(name);
        return found;
    }

    bool isAppeared() const { return m_appearance == Appearance::Appeared; }
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();

    // --- modal screens ---
    static constexpr int kModalAnimationMs = 300;
    // Presenting a second screen dismisses the first without animation; a screen already shown
    // stays as it is. A running slide is finished at once before anything else happens.
    void presentModalViewController(ViewController *controller, bool animated);
    void dismissModalViewControllerAnimated(bool animated);
    ViewController *modalViewController() const { return m_modalViewController; }
    // The controller that presented this one (or the container holding it); nullptr otherwise.
    ViewController *presentingViewController() const { return m_presentingViewController; }

    // --- navigation ---
    // The container this controller is on the stack of; nullptr otherwise.
    NavigationController *navigationController() const;
    // The title and bar buttons a navigation container shows while this controller is on top.
    NavigationItem *navigationItem();

    // --- rotation ---
    InterfaceOrientation interfaceOrientation() const { return m_interfaceOrientation; }
    // Portrait only unless a screen says otherwise.
    virtual bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const;
    // Records the orientation and passes it on to the presented screen when that screen allows
    // it. Overrides call this first.
    virtual void willRotateToInterfaceOrientation(InterfaceOrientation orientation,
                                                  double duration = 0.0);
    // After the turn, once the views have their new size: passed on to the presented screen when
    // it turned too. Overrides call this first.
    virtual void didRotateFromInterfaceOrientation(InterfaceOrientation from);

    // The resource path of an interface file by the layout variant rule: the "-568h" variant on a
    // screen exactly 568 points high when it exists, otherwise the plain one. A name that already
    // ends in "-568h" is taken as it is. Empty, with a warning, when neither file exists.
    static QString interfacePath(const QString &nibName, const MainScreen &screen);

signals:
    // A screen was presented here, or the one presented here has gone (after its slide).
    void modalViewControllerChanged();

protected:
    // Builds the root view. The default loads the interface file, or makes an empty view the size
    // of the main screen when there is no file name.
    virtual void loadView();
    // Before the default loadView() reads the interface file: gives the loader the factories of
    // view classes that need something of this controller to be made.
    virtual void prepareLoader(ViewLoader &loader) { Q_UNUSED(loader) }
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) { Q_UNUSED(animated) }
    virtual void viewDidAppear(bool animated) { Q_UNUSED(animated) }
    virtual void viewWillDisappear(bool animated) { Q_UNUSED(animated) }
    virtual void viewDidDisappear(bool animated) { Q_UNUSED(animated) }

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class NavigationController;
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };

    void warnMissingOutlet(const QString &name) const;
    // Where a presentation or dismissal of this controller really happens.
    ViewController *presentationHost();
    void finishModalAnimation();
    void finishDismissal(ViewController *controller, bool animated);

    QString m_nibName;
    std::optional<MainScreen> m_screen;
    QPointer<QWidget> m_view;
    bool m_loading = false;
    Appearance m_appearance = Appearance::Disappeared;
    bool m_transitionAnimated = false;
    bool m_inTransition = false;

    QPointer<ViewController> m_modalViewController;
    QPointer<ViewController> m_presentingViewController;
    QPointer<QPropertyAnimation> m_modalAnimation;
    QPointer<NavigationController> m_navigationController;
    NavigationItem *m_navigationItem = nullptr;
    InterfaceOrientation m_interfaceOrientation = InterfaceOrientation::Portrait;
};
