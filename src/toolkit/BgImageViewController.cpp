#include "toolkit/BgImageViewController.h"

#include "platform/ui/Accessibility.h"
#include "platform/ui/Button.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/RotationGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewLoader.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/ZoomingScrollView.h"
#include "session/PaintingDelegate.h"
#include "toolkit/BgImageItem.h"
#include "toolkit/BgToolDelegate.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QKeySequence>
#include <QShortcut>

#include <algorithm>
#include <cmath>
#include <numbers>

BgImageViewController::BgImageViewController(GestureClock &clock, const QString &nibName,
                                             QObject *parent)
    : ViewController(nibName, parent), m_clock(&clock)
{
    ViewLoader::registerViewClass<Button>(QStringLiteral("Button"));
}

void BgImageViewController::prepareLoader(ViewLoader &loader)
{
    loader.setViewFactory(
        QStringLiteral("ZoomingScrollView"),
        [this](QWidget *parent) -> QWidget * { return new ZoomingScrollView(*m_clock, parent); });
}

// The recognizers and the scroll view hold this controller weakly: they notice its end.
BgImageViewController::~BgImageViewController() = default;

PaintingDelegate *BgImageViewController::paintingDelegate() const
{
    return m_paintingDelegate.get();
}

void BgImageViewController::setPaintingDelegate(PaintingDelegate *delegate)
{
    m_paintingDelegate = delegate;
}

BgToolDelegate *BgImageViewController::bgToolDelegate() const
{
    return m_bgToolDelegate.get();
}

void BgImageViewController::setBgToolDelegate(BgToolDelegate *delegate)
{
    m_bgToolDelegate = delegate;
}

void BgImageViewController::viewDidLoad()
{
    QWidget *root = view();
    root->resize(screen().bounds().toSize());
    // Where the photo does not cover the screen, the background is this white, like the board.
    root->setAutoFillBackground(true);
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window, Qt::white);
    root->setPalette(palette);
    m_scrollView = outlet<ZoomingScrollView>(QStringLiteral("scrollView"));
    m_btnOk = outlet<Button>(QStringLiteral("btnOk"));
    m_btnCancel = outlet<Button>(QStringLiteral("btnCancel"));
    for (Button *button : {m_btnCancel, m_btnOk}) {
        if (!button)
            continue;
        button->raise();
        button->setFocusPolicy(Qt::StrongFocus);
    }
    if (m_btnOk)
        connect(m_btnOk, &QAbstractButton::clicked, this, &BgImageViewController::acceptAction);
    if (m_btnCancel)
        connect(m_btnCancel, &QAbstractButton::clicked, this, &BgImageViewController::cancelAction);
    installKeys();
    if (!m_scrollView)
        return;

    // The box and the photo are scene items, which an interface file cannot hold.
    m_boxView = new QGraphicsRectItem;
    m_boxView->setPen(Qt::NoPen);
    m_boxView->setBrush(Qt::NoBrush);
    m_imageView = new BgImageItem(m_boxView);
    m_scrollView->scene()->addItem(m_boxView);
    // The photo paints the white round itself and the view the rest, so that a move repaints
    // neither the screen beneath nor the white under the photo.
    m_imageView->setBackdrop(Qt::white);
    m_scrollView->setBackgroundColor(Qt::white);

    m_scrollView->setContentSize(m_scrollView->size());
    m_scrollView->setDelegate(this);
    m_scrollView->setMaximumZoomScale(kMaximumZoomScale);
    m_scrollView->setMinimumZoomScale(kMinimumZoomScale);
    // The photo itself; the keys that move it belong to the whole screen.
    Accessibility::describe(m_scrollView, QStringLiteral("背景照片"), QAccessible::Graphic);

    m_doubleTap = new TapGestureRecognizer(m_scrollView, *m_clock);
    m_doubleTap->setNumberOfTapsRequired(2);
    connect(m_doubleTap, &GestureRecognizer::action, this, &BgImageViewController::handleDoubleTap);

    m_pan = new PanGestureRecognizer(m_scrollView, *m_clock);
    m_pan->setMaximumNumberOfTouches(1);
    m_pan->setDelegate(this);
    connect(m_pan, &GestureRecognizer::action, this, &BgImageViewController::handlePanFrom);

    m_rotation = new RotationGestureRecognizer(m_scrollView, *m_clock);
    m_rotation->setDelegate(this);
    connect(m_rotation, &GestureRecognizer::action, this,
            &BgImageViewController::handleRotationFrom);
}

void BgImageViewController::installKeys()
{
    // While the editor shows: Return accepts, Escape cancels, the arrows move the photo.
    QWidget *root = view();
    auto add = [this, root](const QKeySequence &keys, auto slot) {
        auto *shortcut = new QShortcut(keys, root);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, slot);
    };
    add(QKeySequence(Qt::Key_Return), [this] { acceptAction(); });
    add(QKeySequence(Qt::Key_Enter), [this] { acceptAction(); });
    add(QKeySequence(Qt::Key_Escape), [this] { cancelAction(); });
    add(QKeySequence(Qt::Key_Left), [this] { moveBoxBy({-kKeyStep, 0}); });
    add(QKeySequence(Qt::Key_Right), [this] { moveBoxBy({kKeyStep, 0}); });
    add(QKeySequence(Qt::Key_Up), [this] { moveBoxBy({0, -kKeyStep}); });
    add(QKeySequence(Qt::Key_Down), [this] { moveBoxBy({0, kKeyStep}); });
}

QRectF BgImageViewController::boxFrame() const
{
    if (!m_boxView)
        return {};
    return {m_boxView->pos(), m_boxView->rect().size() * m_boxView->scale()};
}

void BgImageViewController::resetImageViewWithImage(const QImage &image)
{
    view();
    if (!m_scrollView)
        return;
    m_imageView->setImage(image);
    m_showingStandIn = !image.isNull() && image.devicePixelRatio() < 1.0;
    const QSizeF size = m_imageView->size();
    m_imageView->setTransformOriginPoint(size.width() / 2.0, size.height() / 2.0);
    m_boxView->setRect(QRectF(QPointF(0, 0), size));
    // A photo larger than the screen opens zoomed out until it is seen whole about kBoxCentre,
    // and can always be zoomed out that far again; one that fits opens at its natural size.
    const QSizeF screen = m_scrollView->boundsSize();
    const QSizeF room(2.0 * std::min(kBoxCentre.x(), screen.width() - kBoxCentre.x()),
                      2.0 * std::min(kBoxCentre.y(), screen.height() - kBoxCentre.y()));
    const qreal fit =
        size.isEmpty() || room.isEmpty()
            ? 1.0
            : std::min({1.0, room.width() / size.width(), room.height() / size.height()});
    m_scrollView->setMinimumZoomScale(std::min(kMinimumZoomScale, fit));
    if (fit < 1.0)
        m_scrollView->setZoomScale(fit);
    const qreal scale = m_boxView->scale();
    m_boxView->setPos(kBoxCentre - QPointF(size.width(), size.height()) * scale / 2.0);
    m_boxScale = scale;
    m_scrollView->setContentSize(m_scrollView->boundsSize());
    m_scrollView->setContentOffset(QPointF(0, 0));
}

void BgImageViewController::showWholeImage(const QImage &image)
{
    if (!m_showingStandIn || !m_imageView || image.isNull())
        return;
    m_showingStandIn = false;
    // The stand-in's size in points was the whole photo's in pixels, give or take the rounding
    // of its scaled sides: the box keeps its place and scale.
    m_imageView->setImage(image);
    const QSizeF size = m_imageView->size();
    m_imageView->setTransformOriginPoint(size.width() / 2.0, size.height() / 2.0);
    m_boxView->setRect(QRectF(QPointF(0, 0), size));
}

void BgImageViewController::moveBoxBy(QPointF delta)
{
    if (m_boxView && m_scrollView)
        m_scrollView->moveItemBy(m_boxView, delta);
}

void BgImageViewController::showRotation(qreal radians)
{
    if (m_imageView)
        m_imageView->setRotation(radians * 180.0 / std::numbers::pi);
}

// ---------------------------------------------------------------------------------------------
// Gestures

void BgImageViewController::handleDoubleTap(GestureRecognizer *recognizer)
{
    if (recognizer->state() == GestureRecognizer::Recognized)
        acceptBgImage();
}

void BgImageViewController::handlePanFrom(GestureRecognizer *recognizer)
{
    const QPointF q = recognizer->locationInView(m_scrollView);
    switch (recognizer->state()) {
    case GestureRecognizer::State::Began:
        m_lastPoint = q;
        break;
    case GestureRecognizer::State::Changed:
        moveBoxBy(q - m_lastPoint);
        m_lastPoint = q;
        break;
    default:
        break;
    }
}

void BgImageViewController::handleRotationFrom(GestureRecognizer *recognizer)
{
    const qreal r = m_rotation ? m_rotation->rotation() : 0.0;
    switch (recognizer->state()) {
    case GestureRecognizer::State::Began:
    case GestureRecognizer::State::Changed:
        showRotation(double(m_currentRotation) + r);
        break;
    case GestureRecognizer::State::Ended: {
        double total = double(m_currentRotation) + r;
        // One full turn is taken off; a turn the other way is left as it is.
        if (total >= 2.0 * std::numbers::pi)
            total -= 2.0 * std::numbers::pi;
        m_currentRotation = float(total);
        showRotation(m_currentRotation);
        break;
    }
    case GestureRecognizer::State::Cancelled:
        // Taken back: the photo shows the rotation of the finished gestures again.
        showRotation(m_currentRotation);
        break;
    default:
        break;
    }
}

bool BgImageViewController::gestureRecognizerShouldRecognizeSimultaneously(
    GestureRecognizer *recognizer, GestureRecognizer *other)
{
    if (!m_scrollView || !m_rotation)
        return false;
    auto isScrollViewsOwn = [this](GestureRecognizer *g) {
        return g == m_scrollView->pinchGestureRecognizer() ||
               g == m_scrollView->panGestureRecognizer();
    };
    return (recognizer == m_rotation && isScrollViewsOwn(other)) ||
           (other == m_rotation && isScrollViewsOwn(recognizer));
}

// ---------------------------------------------------------------------------------------------
// Zooming

QGraphicsItem *BgImageViewController::viewForZooming(ZoomingScrollView *)
{
    return m_boxView;
}

void BgImageViewController::scrollViewWillBeginZooming(ZoomingScrollView *scrollView,
                                                       QGraphicsItem *)
{
    // The point of the photo the fingers took hold of, before the scale changes.
    const QPointF location =
        scrollView->pinchGestureRecognizer()->locationInView(scrollView->viewport());
    m_zoomAnchor = (location - m_boxView->pos()) / m_boxScale;
}

void BgImageViewController::scrollViewDidZoom(ZoomingScrollView *scrollView)
{
    if (!m_boxView)
        return;
    const qreal scale = scrollView->zoomScale();
    QPointF pos = m_boxView->pos();
    if (scrollView->isZooming()) {
        // Fingers hold the point they took hold of; a wheel or touchpad zooms about the pointer.
        PinchGestureRecognizer *pinch = scrollView->pinchGestureRecognizer();
        const QPointF location = pinch->locationInView(scrollView->viewport());
        const QPointF anchor =
            pinch->numberOfTouches() >= 2 ? m_zoomAnchor : (location - pos) / m_boxScale;
        pos = location - anchor * scale;
    } else {
        // A zoom set in code keeps the box's centre.
        const QSizeF size = m_boxView->rect().size();
        const QPointF centre = pos + QPointF(size.width(), size.height()) * m_boxScale / 2.0;
        pos = centre - QPointF(size.width(), size.height()) * scale / 2.0;
    }
    m_boxView->setPos(pos);
    m_boxScale = scale;
    // The content stays the screen: the box moves, the view never scrolls.
    scrollView->setContentSize(scrollView->boundsSize());
}

QRectF BgImageViewController::opaqueContentRect(ZoomingScrollView *)
{
    // The photo with its backdrop covers its bounding rectangle on the screen, turned or not.
    if (!m_imageView || m_imageView->image().isNull() || !m_imageView->isVisible())
        return {};
    return m_imageView->sceneBoundingRect();
}

// ---------------------------------------------------------------------------------------------
// Accepting and closing

void BgImageViewController::acceptAction()
{
    acceptBgImage();
}

void BgImageViewController::cancelAction()
{
    dismiss();
}

void BgImageViewController::acceptBgImage()
{
    QWidget *root = view();
    for (Button *button : {m_btnOk, m_btnCancel})
        if (button)
            button->hide();
    // The screen as the user sees it, at the screen's own scale.
    const QImage image = ViewRenderer::renderView(root, root->size(), screen().scale());
    if (PaintingDelegate *painting = paintingDelegate())
        painting->resetBgImageWithImage(image);
    for (Button *button : {m_btnOk, m_btnCancel})
        if (button)
            button->show();
    if (BgToolDelegate *panel = bgToolDelegate())
        panel->enableNoBg(true);
    dismiss();
}

void BgImageViewController::dismiss()
{
    m_showingStandIn = false;
    m_currentRotation = 0.0f;
    showRotation(0.0);
    if (m_scrollView)
        m_scrollView->setZoomScale(1.0);
    dismissModalViewControllerAnimated(false);
}
