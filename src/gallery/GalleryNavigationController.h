#pragma once

#include "platform/ui/InterfaceOrientation.h"
#include "platform/ui/ViewController.h"

#include <QList>
#include <QPointer>

class GalleryScreen;
class QLabel;
class QPushButton;
class ToolkitDelegate;

// The smallest navigation container the gallery needs until the platform has its own: a bar
// with the top screen's title, a back button to the screen below it and a cancel button that
// closes the whole stack (dismissing it from the toolkit), and the stack of screens under the
// bar, of which only the top one shows. Screens and the mail composer it presents over itself
// fill the area; the container follows the interface orientation and passes turns on to its
// screens. Pushing and popping do not animate.
class GalleryNavigationController : public ViewController {
    Q_OBJECT
public:
    static constexpr int kBarHeight = 44;

    explicit GalleryNavigationController(GalleryScreen *root, QObject *parent = nullptr);
    ~GalleryNavigationController() override;

    // The toolkit that presents the container; its dismissController() closes the stack.
    void setToolkitDelegate(ToolkitDelegate *toolkit) { m_toolkit = toolkit; }
    ToolkitDelegate *toolkitDelegate() const { return m_toolkit; }

    void pushViewController(GalleryScreen *screen, bool animated);
    // Pops the top screen (never the root one), which is deleted later.
    void popViewControllerAnimated(bool animated);
    void popToRootViewControllerAnimated(bool animated);
    GalleryScreen *topViewController() const;
    QList<GalleryScreen *> viewControllers() const;

    // A screen over the whole container (the mail composer); one at a time.
    void presentModalViewController(ViewController *controller, bool animated);
    void dismissModalViewControllerAnimated(bool animated);
    ViewController *modalViewController() const { return m_modal; }

    QLabel *titleLabel() const { return m_titleLabel; }
    QPushButton *backButton() const { return m_backButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QWidget *contentView() const { return m_content; }

    // Turns the container: its screens hear willRotate first, then it takes the oriented size
    // of the main screen, then they hear didRotate.
    void rotateToInterfaceOrientation(InterfaceOrientation orientation);
    // The gallery turns with the phone, told like any presented screen.
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const override;
    void willRotateToInterfaceOrientation(InterfaceOrientation orientation,
                                          double duration = 0.0) override;

public slots:
    void cancel();
    void back();

protected:
    void loadView() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layOut();
    void updateBar();

    QList<QPointer<GalleryScreen>> m_stack;
    QPointer<ViewController> m_modal;
    ToolkitDelegate *m_toolkit = nullptr;
    QWidget *m_bar = nullptr;
    QLabel *m_titleLabel = nullptr;
    QPushButton *m_backButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QWidget *m_content = nullptr;
};
