#pragma once

#include "platform/ui/ActionSheetDelegate.h"
#include "platform/ui/InterfaceOrientation.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WeakDelegate.h"
#include "session/PaintingDelegate.h"
#include "session/ToolkitDelegate.h"

#include <QImage>
#include <QPointer>

class AppHub;

class Button;
class GestureClock;
class EraseToolViewController;
class PaintToolViewController;
class ToolPanel;
class ToolkitView;
class UndoToolViewController;
class ZoomPreview;

// The layer of controls over the painting screen: seven tabs along the bottom (the tool bar), the
// chosen tab's panel above them (the panel area) and, above the topmost visible part, the button
// that hides and shows it all. Owns the panels, the zoom percentage label, the new-painting
// question and the full-screen screens the panels open (presented over the toolkit).
class ToolkitViewController : public ViewController,
                              public ToolkitDelegate,
                              public ActionSheetDelegate {
    Q_OBJECT
public:
    // The tab whose panel is in the panel area (toolState). Not in tab order.
    enum : int {
        ToolStateBrush = 0,
        ToolStateEraser = 1,
        ToolStateColor = 2,
        ToolStateStamp = 3,
        ToolStateUndo = 4,
        ToolStateBackground = 5,
    };
    // Tags of the panel area's fixed decorations, which tab changes never remove.
    static constexpr int kDecorationTags[] = {1001, 1002};
    static constexpr int kNewVorlaSheetTag = 1;

    // nibName: "ToolkitView" (the tall variant is chosen by the screen).
    // The panels' gestures (the background editor's) live by `clock`, which must outlive them.
    explicit ToolkitViewController(AppHub *hub, GestureClock &clock,
                                   const QString &nibName = QStringLiteral("ToolkitView"),
                                   QObject *parent = nullptr);
    ~ToolkitViewController() override;

    ToolkitView *toolkitView() const;
    int toolState() const { return m_toolState; }
    Button *paintBtn() const { return m_paintBtn; }
    Button *colorBtn() const { return m_colorBtn; }
    Button *eraseBtn() const { return m_eraseBtn; }
    Button *undoBtn() const { return m_undoBtn; }
    Button *stampBtn() const { return m_stampBtn; }
    Button *bgBtn() const { return m_bgBtn; }
    Button *otherBtn() const { return m_otherBtn; }
    QImage bgUpImg() const { return m_bgUpImg; }
    QImage bgDownImg() const { return m_bgDownImg; }
    QWidget *toolView() const { return m_toolView; }
    QWidget *subToolView() const { return m_subToolView; }
    Button *toggleButton() const { return m_toggleButton; }
    ZoomPreview *zoomPreview() const { return m_zoomPreview; }

    // The panels. The brush, eraser, undo and background panels are made when the view loads
    // unless one was set before that. The colour and stamp panels, and the More screen, come
    // from whoever builds the toolkit (they are other screens'); a tab without its panel shows
    // nothing, and the More tab without its screen does nothing. A panel that is a ToolPanel
    // is given the toolkit and the painting.
    PaintToolViewController *paintToolViewController() const { return m_paintToolViewController; }
    EraseToolViewController *eraseToolViewController() const { return m_eraseToolViewController; }
    UndoToolViewController *undoToolViewController() const { return m_undoToolViewController; }
    ViewController *colorToolViewController() const { return m_colorToolViewController; }
    void setColorToolViewController(ViewController *controller);
    ViewController *stampToolViewController() const { return m_stampToolViewController; }
    void setStampToolViewController(ViewController *controller);
    ViewController *bgToolViewController() const { return m_bgToolViewController; }
    void setBgToolViewController(ViewController *controller);
    ViewController *moreToolViewController() const { return m_moreToolViewController; }
    void setMoreToolViewController(ViewController *controller);
    NavigationController *moreNavigationController() const { return m_navigationController; }
    // The panel controller that belongs to a tool state; nullptr for any other number.
    ViewController *panelForToolState(int toolState) const;
    Button *buttonForToolState(int toolState) const;

    // The painting screen, told of the tool chosen and of a new painting.
    PaintingDelegate *paintingViewController() const { return m_paintingViewController.get(); }
    void setPaintingViewController(PaintingDelegate *controller);

    // --- ToolkitDelegate ---
    void toggleView() override;
    void enableNoBg(bool enabled) override;
    bool initBgBtnEabled() const override { return m_initBgBtnEabled; }
    void updateScale(float scale) override;
    void hideZoomPreview() override;
    void showZoomPreviewWithScale(float scale) override;
    void loadController(ViewController *controller) override;
    void dismissController(bool animated) override;
    void loadBgImageViewController(ViewController *controller) override;
    void newVorla() override;
    void hideStampActionButtons() override;
    // The stamp tab chosen and its panel showing, the toolkit shown if it was hidden: a stamp
    // placed from elsewhere than the strip needs the panel's OK and Cancel in sight.
    void showStampPanel();
    void updateBgBtnEabled(bool enabled) override;
    void setPaintingDelegate(PaintingDelegate *delegate) override;

    // --- from the hub ---
    void UpdateButtonsWithUndoEnabled(bool undoEnabled, bool redoEnabled);
    void flushPaintToolView();

    // --- rotation: every orientation; modal screens are told by the base class ---
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const override;
    void willRotateToInterfaceOrientation(InterfaceOrientation orientation,
                                          double duration = 0.0) override;

    // The answer to the new-painting question.
    void actionSheetClickedButtonAtIndex(ActionSheet *actionSheet, int buttonIndex) override;

public slots:
    void paintAction();
    void colorAction();
    void eraseAction();
    void undoAction();
    void stampAction();
    void bgAction();
    void otherAction();
    void toggleAction();
    void cancel();

protected:
    void viewDidLoad() override;

private:
    // The app's settings and the only way to change the brush; handed down by whoever makes this.
    AppHub *m_hub = nullptr;
    void loadToggleButton();
    void loadToolViewItems();
    void loadViewControllers();
    void buttonAction(int toolState);
    void clearAllSelected();
    void showSubViews();
    void switchSubToolView();
    void toggleSubToolView(bool hide);
    void updateToggleButtonFrame(bool hide);
    Button *makeTabButton(const char *image, const char *name, int x,
                          void (ToolkitViewController::*action)());

    GestureClock *m_clock;
    Button *m_paintBtn = nullptr;
    Button *m_colorBtn = nullptr;
    Button *m_eraseBtn = nullptr;
    Button *m_undoBtn = nullptr;
    Button *m_stampBtn = nullptr;
    Button *m_bgBtn = nullptr;
    Button *m_otherBtn = nullptr;
    int m_toolState = ToolStateBrush;
    QImage m_bgUpImg;
    QImage m_bgDownImg;
    QWidget *m_toolView = nullptr;
    QWidget *m_subToolView = nullptr;
    PaintToolViewController *m_paintToolViewController = nullptr;
    QPointer<ViewController> m_colorToolViewController;
    EraseToolViewController *m_eraseToolViewController = nullptr;
    QPointer<ViewController> m_stampToolViewController;
    UndoToolViewController *m_undoToolViewController = nullptr;
    QPointer<ViewController> m_bgToolViewController;
    QPointer<ViewController> m_moreToolViewController;
    QPointer<NavigationController> m_navigationController;
    WeakDelegate<PaintingDelegate> m_paintingViewController;
    ZoomPreview *m_zoomPreview = nullptr;
    Button *m_toggleButton = nullptr;
    bool m_initBgBtnEabled = false;
};
