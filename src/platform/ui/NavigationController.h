#pragma once

#include "platform/ui/ViewController.h"

#include <QList>
#include <QPointer>

class BarButtonItem;
class Button;
class QLabel;

// A stack of screens under a navigation bar. The bar shows the top screen's navigationItem():
// its title in the middle, its right button, and on the left its left button or, below the root,
// a back button titled after the screen underneath that pops the top one. Pushing slides the new
// screen in from the right, popping slides the top one out to the right (or either at once).
//
// Screens on the stack fill the area under the bar, or the whole view under a translucent bar.
// A pushed controller without a parent becomes the container's, and is deleted later once
// popped. Rotation is the top screen's to allow, and every screen on the stack is told of it,
// before the turn and after it; a screen pushed onto a turned stack takes the stack's orientation
// when it allows it.
class NavigationController : public ViewController {
    Q_OBJECT
public:
    static constexpr int kNavigationBarHeight = 44;
    static constexpr int kPushAnimationMs = 300;
    enum BarStyle : int { BarStyleDefault = 0, BarStyleBlack = 1, BarStyleBlackTranslucent = 2 };

    explicit NavigationController(ViewController *rootViewController, QObject *parent = nullptr);
    ~NavigationController() override;

    QList<ViewController *> viewControllers() const;
    ViewController *topViewController() const;

    // Pushing a controller that is already on the stack does nothing.
    void pushViewController(ViewController *controller, bool animated);
    // The root stays: popping it does nothing and returns nullptr.
    ViewController *popViewControllerAnimated(bool animated);
    QList<ViewController *> popToRootViewControllerAnimated(bool animated);

    int barStyle() const { return m_barStyle; }
    void setBarStyle(int style);

    // The bar and its parts for the top screen; nullptr before the view is loaded, and for a
    // part the top screen does not show.
    QWidget *navigationBar() const { return m_bar; }
    QLabel *titleLabel() const { return m_titleLabel; }
    Button *backButton() const { return m_backButton; }
    Button *leftButton() const { return m_leftButton; }
    Button *rightButton() const { return m_rightButton; }

    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const override;
    void willRotateToInterfaceOrientation(InterfaceOrientation orientation,
                                          double duration = 0.0) override;
    void didRotateFromInterfaceOrientation(InterfaceOrientation from) override;

protected:
    void loadView() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QRect contentRect() const;
    void layoutContent();
    void updateBar();
    Button *makeBarButton(const QString &title);
    void showTop(ViewController *previous, bool animated, bool forward);
    void finishTransition();
    void release(ViewController *controller);

    QList<QPointer<ViewController>> m_stack;
    int m_barStyle = BarStyleDefault;
    QWidget *m_bar = nullptr;
    QLabel *m_titleLabel = nullptr;
    Button *m_backButton = nullptr;
    Button *m_leftButton = nullptr;
    Button *m_rightButton = nullptr;
    QPointer<QObject> m_transition;
};
