#pragma once

#include "platform/ui/GestureRecognizerDelegate.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WeakDelegate.h"
#include "platform/ui/ZoomingScrollViewDelegate.h"

#include <QImage>
#include <QPointF>
#include <QPointer>

class GestureClock;
class GestureRecognizer;
class PaintingDelegate;
class QGraphicsPixmapItem;
class QGraphicsRectItem;
class RotationGestureRecognizer;
class StampPictureItem;
class ToolkitDelegate;
class ZoomingScrollView;

// The placement overlay: a transparent screen over the painting in which the chosen stamp sits
// in a box that one finger (or the mouse) moves, a pinch (two fingers, Ctrl+wheel, the touchpad)
// shrinks and two fingers (or Shift+wheel) turn. OK or a double tap fixes the box as it is shown
// into the painting as one stamp action; Cancel or a tab change closes it without a trace.
//
// Keyboard, while a stamp is placed: the arrows move it (with Shift by 10 points), + and -
// resize it, [ and ] turn it, Return fixes it and Escape discards it.
class StampViewController : public ViewController,
                            public ZoomingScrollViewDelegate,
                            public GestureRecognizerDelegate {
    Q_OBJECT
public:
    static constexpr qreal kMinimumZoomScale = 0.1;
    static constexpr qreal kMaximumZoomScale = 1.0;
    // The box is this much larger than the picture, which sits in its middle.
    static constexpr qreal kBoxFactor = 1.5;
    // Where a new box starts: its top-left corner is this far down from the overlay's top.
    static constexpr qreal kBoxTop = 36.0;
    static constexpr qreal kKeyStep = 1.0;
    static constexpr qreal kLargeKeyStep = 10.0;
    static constexpr qreal kKeyZoomFactor = 1.25;
    static constexpr qreal kKeyRotation = 0.2617993877991494; // 15 degrees

    // nibName: "StampView" (the tall variant is chosen by the screen).
    // The overlay's gestures live by `clock`, which must outlive the controller and its view.
    explicit StampViewController(GestureClock &clock,
                                 const QString &nibName = QStringLiteral("StampView"),
                                 QObject *parent = nullptr);
    ~StampViewController() override;

    ZoomingScrollView *scrollView() const;
    QGraphicsRectItem *boxView() const { return m_boxView; }
    QGraphicsPixmapItem *imageView() const;
    // The box as it shows: its position and zoomed size in the overlay.
    QRectF boxFrame() const;
    float currentRotation() const { return m_currentRotation; }
    float imgScale() const { return m_imgScale; }
    QPointF lastPoint() const { return m_lastPoint; }
    // The picture's rotation as it shows now, in radians.
    qreal shownRotation() const;

    // Not owned; forgotten when the object behind them goes away.
    ToolkitDelegate *toolkitDelegate() const;
    void setToolkitDelegate(ToolkitDelegate *delegate);
    PaintingDelegate *paintingDelegate() const;
    void setPaintingDelegate(PaintingDelegate *delegate);

    // A stamp is being placed: the overlay shows a picture.
    bool isPlacing() const;

    // Starts placing a picture (a null one is ignored); a stamp still being placed is fixed
    // into the painting first, where it stands.
    void resetImageViewWithImage(const QImage &image);
    // Moves the stamp being placed so that its picture sits in the middle of the overlay (a
    // picture as large as the screen then covers it exactly).
    void centreOnScreen();
    // Moves it so that its picture's centre lies on a point of the overlay's view.
    void centreOn(QPointF point);
    // Fixes the stamp and closes; closes only; closes without drawing.
    void acceptAction();
    void cancelAction();
    void dismissAction();
    // Hands the box, as it is shown, to the painting as one stamp action; a box that lies
    // wholly off the painting would leave nothing there and is not handed.
    void acceptImage();
    // The box's picture at the painting's zoom, upside down as the canvas stores stamps.
    QImage resizeImage(const QImage &image) const;

    void handlePanFrom(GestureRecognizer *recognizer);
    void handleRotationFrom(GestureRecognizer *recognizer);
    void handleDoubleTap(GestureRecognizer *recognizer);

    // --- the container ---
    QGraphicsItem *viewForZooming(ZoomingScrollView *scrollView) override;
    void scrollViewWillBeginZooming(ZoomingScrollView *scrollView, QGraphicsItem *view) override;
    void scrollViewDidZoom(ZoomingScrollView *scrollView) override;
    void scrollViewDidEndZooming(ZoomingScrollView *scrollView, QGraphicsItem *view,
                                 qreal scale) override;

    // Turning and pinching go together, as two fingers do both at once.
    bool gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer *recognizer,
                                                        GestureRecognizer *other) override;

protected:
    void prepareLoader(ViewLoader &loader) override;
    void viewDidLoad() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setShownRotation(qreal radians);
    // A finished turn: kept, less a whole turn once it reaches one.
    void addRotation(qreal radians);
    void zoomBoxTo(qreal scale);
    QPointF boxCentre() const;
    void moveBoxCentreTo(QPointF centre);
    // Fixes or discards from the overlay itself: the panel's OK and Cancel go away too.
    void finishFromOverlay(bool accept);
    bool handleKey(int key, Qt::KeyboardModifiers modifiers);

    // Parts of the view, which may go before this controller does.
    GestureClock *m_clock;
    QPointer<ZoomingScrollView> m_scrollView;
    QPointer<RotationGestureRecognizer> m_rotation;
    QGraphicsRectItem *m_boxView = nullptr;
    StampPictureItem *m_imageView = nullptr;
    float m_currentRotation = 0.0f;
    float m_imgScale = 1.0f;
    QPointF m_lastPoint;
    // Where the box's centre was when the running pinch began: the box shrinks about it.
    QPointF m_zoomCentre;
    bool m_pinching = false;
    WeakDelegate<ToolkitDelegate> m_toolkitDelegate;
    WeakDelegate<PaintingDelegate> m_paintingDelegate;
};
