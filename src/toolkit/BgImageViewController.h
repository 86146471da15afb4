#pragma once

#include "platform/ui/GestureRecognizerDelegate.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WeakDelegate.h"
#include "platform/ui/ZoomingScrollViewDelegate.h"

#include <QImage>
#include <QPointF>

class BgImageItem;
class BgToolDelegate;
class Button;
class GestureClock;
class GestureRecognizer;
class PaintingDelegate;
class PanGestureRecognizer;
class QGraphicsRectItem;
class RotationGestureRecognizer;
class TapGestureRecognizer;
class ZoomingScrollView;

// The background editor: a full-screen screen in which the picked photo is moved with one
// finger, zoomed (pinch, Ctrl+wheel) and rotated (two fingers, Shift+wheel). Accepting (OK, a
// double tap, Return) takes a picture of the screen without its buttons, which becomes the
// painting's background; cancelling (Cancel, Escape) leaves the background as it was.
//
// The photo lies in a box that is moved and zoomed; the photo turns inside the box about its own
// centre. The box is the scroll view's zoomed item; the scroll view itself never scrolls (its
// content is the screen), so zooming keeps the point under the fingers or the pointer in place by
// moving the box.
class BgImageViewController : public ViewController,
                              public ZoomingScrollViewDelegate,
                              public GestureRecognizerDelegate {
    Q_OBJECT
public:
    static constexpr qreal kMinimumZoomScale = 0.2;
    static constexpr qreal kMaximumZoomScale = 2.0;
    // Where a new photo's centre lies, on both screen heights.
    static constexpr QPointF kBoxCentre{160.0, 240.0};
    // How far an arrow key moves the photo, in points.
    static constexpr qreal kKeyStep = 10.0;

    // nibName: "BgImageView" (the tall variant is chosen by the screen).
    // The editor's gestures live by `clock`, which must outlive the controller and its view.
    explicit BgImageViewController(GestureClock &clock,
                                   const QString &nibName = QStringLiteral("BgImageView"),
                                   QObject *parent = nullptr);
    ~BgImageViewController() override;

    ZoomingScrollView *scrollView() const { return m_scrollView; }
    QGraphicsRectItem *boxView() const { return m_boxView; }
    BgImageItem *imageView() const { return m_imageView; }
    Button *btnOk() const { return m_btnOk; }
    Button *btnCancel() const { return m_btnCancel; }
    float currentRotation() const { return m_currentRotation; }
    QPointF lastPoint() const { return m_lastPoint; }
    // The box's frame on the screen: its position and zoomed size, in points.
    QRectF boxFrame() const;

    // Not owned; forgotten when the object behind them goes away.
    PaintingDelegate *paintingDelegate() const;
    void setPaintingDelegate(PaintingDelegate *delegate);
    BgToolDelegate *bgToolDelegate() const;
    void setBgToolDelegate(BgToolDelegate *delegate);

    // Puts a new photo into the editor at its natural size, centred on kBoxCentre. A stand-in
    // (a quick, smaller version of a large photo, whose devicePixelRatio is below one) takes the
    // whole photo's place until showWholeImage() brings it.
    void resetImageViewWithImage(const QImage &image);
    bool isShowingStandIn() const { return m_showingStandIn; }
    // Replaces the stand-in by the whole photo, keeping the box where the user moved, zoomed and
    // turned it; nothing when no stand-in shows (the editor closed meanwhile).
    void showWholeImage(const QImage &image);

    // --- gestures ---
    void handleDoubleTap(GestureRecognizer *recognizer);
    void handlePanFrom(GestureRecognizer *recognizer);
    void handleRotationFrom(GestureRecognizer *recognizer);

    // --- ZoomingScrollViewDelegate ---
    QGraphicsItem *viewForZooming(ZoomingScrollView *scrollView) override;
    void scrollViewWillBeginZooming(ZoomingScrollView *scrollView, QGraphicsItem *view) override;
    void scrollViewDidZoom(ZoomingScrollView *scrollView) override;
    QRectF opaqueContentRect(ZoomingScrollView *scrollView) override;

    // --- GestureRecognizerDelegate: the rotation runs together with the pinch ---
    bool gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer *recognizer,
                                                        GestureRecognizer *other) override;

public slots:
    void acceptAction();
    void cancelAction();
    void acceptBgImage();
    void dismiss();

protected:
    void prepareLoader(ViewLoader &loader) override;
    void viewDidLoad() override;

private:
    void installKeys();
    void moveBoxBy(QPointF delta);
    void showRotation(qreal radians);

    GestureClock *m_clock;

    ZoomingScrollView *m_scrollView = nullptr;
    QGraphicsRectItem *m_boxView = nullptr;
    BgImageItem *m_imageView = nullptr;
    Button *m_btnOk = nullptr;
    Button *m_btnCancel = nullptr;
    TapGestureRecognizer *m_doubleTap = nullptr;
    PanGestureRecognizer *m_pan = nullptr;
    RotationGestureRecognizer *m_rotation = nullptr;
    float m_currentRotation = 0.0f;
    bool m_showingStandIn = false;
    QPointF m_lastPoint{0.0, 0.0};
    // The box's scale as last applied by this controller, and the point of the box (in its own
    // coordinates) that two fingers took hold of when the pinch began.
    qreal m_boxScale = 1.0;
    QPointF m_zoomAnchor;
    WeakDelegate<PaintingDelegate> m_paintingDelegate;
    WeakDelegate<BgToolDelegate> m_bgToolDelegate;
};
