#include "stamps/StampViewController.h"

#include "platform/ui/Accessibility.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Images.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/RotationGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewLoader.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/ZoomingScrollView.h"
#include "session/PaintingDelegate.h"
#include "session/ToolkitDelegate.h"
#include "stamps/StampPictureItem.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QPainter>
#include <QPen>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

// The part of a stamp picture, stored upside down, that is not wholly transparent: in points
// from the picture's top-left corner as it lands on the painting (upright). Empty when nothing
// is painted.
QRectF paintedPart(const QImage &upsideDown)
{
    const QImage image = upsideDown.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
        return {};
    const qreal ratio = upsideDown.devicePixelRatio();
    // Row y of the stored picture is row height - 1 - y once placed.
    const QRectF pixels(left, image.height() - 1 - bottom, right - left + 1, bottom - top + 1);
    return {pixels.topLeft() / ratio, pixels.size() / ratio};
}

} // namespace

StampViewController::StampViewController(GestureClock &clock, const QString &nibName,
                                         QObject *parent)
    : ViewController(nibName, parent), m_clock(&clock)
{}

void StampViewController::prepareLoader(ViewLoader &loader)
{
    loader.setViewFactory(
        QStringLiteral("ZoomingScrollView"),
        [this](QWidget *parent) -> QWidget * { return new ZoomingScrollView(*m_clock, parent); });
}

StampViewController::~StampViewController()
{
    // The recognizers live as long as the view, which may outlive this delegate object.
    if (m_rotation)
        m_rotation->setDelegate(nullptr);
    if (m_scrollView)
        m_scrollView->setDelegate(nullptr);
}

ZoomingScrollView *StampViewController::scrollView() const
{
    return m_scrollView;
}

QGraphicsPixmapItem *StampViewController::imageView() const
{
    return m_imageView;
}

ToolkitDelegate *StampViewController::toolkitDelegate() const
{
    return m_toolkitDelegate.get();
}

void StampViewController::setToolkitDelegate(ToolkitDelegate *delegate)
{
    m_toolkitDelegate = delegate;
}

PaintingDelegate *StampViewController::paintingDelegate() const
{
    return m_paintingDelegate.get();
}

void StampViewController::setPaintingDelegate(PaintingDelegate *delegate)
{
    m_paintingDelegate = delegate;
}

void StampViewController::viewDidLoad()
{
    m_currentRotation = 0.0f;
    m_imgScale = 1.0f;
    m_lastPoint = QPointF(0, 0);

    // Transparent over the painting: only the stamp shows.
    QWidget *root = view();
    root->setAttribute(Qt::WA_NoSystemBackground);
    root->setAttribute(Qt::WA_TranslucentBackground);
    root->setAutoFillBackground(false);
    root->setAttribute(Qt::WA_AcceptTouchEvents);

    m_scrollView = outlet<ZoomingScrollView>(QStringLiteral("scrollView"));
    if (!m_scrollView) {
        // An interface file without the container still gets one over the whole screen.
        m_scrollView = new ZoomingScrollView(*m_clock, root);
        m_scrollView->setObjectName(QStringLiteral("scrollView"));
        m_scrollView->setGeometry(root->rect());
    }
    m_scrollView->setContentSize(QSizeF(m_scrollView->size()));
    m_scrollView->setDelegate(this);
    m_scrollView->setMaximumZoomScale(kMaximumZoomScale);
    m_scrollView->setMinimumZoomScale(kMinimumZoomScale);
    m_scrollView->setFocusPolicy(Qt::StrongFocus);
    Accessibility::describe(m_scrollView, QStringLiteral("图章放置区"), QAccessible::Canvas);
    m_scrollView->setAccessibleDescription(
        QStringLiteral("拖动移动图章，捏合缩小，双指旋转，双击固定"));
    m_scrollView->installEventFilter(this);

    // The box and the picture: the box paints nothing of its own, so that its margin stays
    // transparent in the painting.
    m_boxView = new QGraphicsRectItem(QRectF(0, 0, 0, 0));
    m_boxView->setPen(Qt::NoPen);
    m_boxView->setBrush(Qt::NoBrush);
    // Said so, the view repaints only the picture when the box moves, not the box's margin
    // with the painting under it.
    m_boxView->setFlag(QGraphicsItem::ItemHasNoContents);
    m_scrollView->scene()->addItem(m_boxView);
    m_imageView = new StampPictureItem(m_boxView);
    m_imageView->setTransformationMode(Qt::SmoothTransformation);

    auto *doubleTap = new TapGestureRecognizer(m_scrollView, *m_clock);
    doubleTap->setNumberOfTapsRequired(2);
    connect(doubleTap, &GestureRecognizer::action, this, &StampViewController::handleDoubleTap);

    auto *pan = new PanGestureRecognizer(m_scrollView, *m_clock);
    pan->setMaximumNumberOfTouches(1);
    pan->setDelegate(this);
    connect(pan, &GestureRecognizer::action, this, &StampViewController::handlePanFrom);

    m_rotation = new RotationGestureRecognizer(m_scrollView, *m_clock);
    m_rotation->setDelegate(this);
    connect(m_rotation, &GestureRecognizer::action, this, &StampViewController::handleRotationFrom);
}

bool StampViewController::isPlacing() const
{
    return m_imageView && !m_imageView->pixmap().isNull();
}

QRectF StampViewController::boxFrame() const
{
    return m_scrollView ? m_scrollView->zoomViewFrame() : QRectF();
}

qreal StampViewController::shownRotation() const
{
    return m_imageView ? qDegreesToRadians(m_imageView->rotation()) : 0.0;
}

void StampViewController::setShownRotation(qreal radians)
{
    m_imageView->setRotation(qRadiansToDegrees(radians));
}

void StampViewController::addRotation(qreal radians)
{
    double sum = double(m_currentRotation) + double(radians);
    if (sum >= 2.0 * M_PI)
        sum -= 2.0 * M_PI;
    m_currentRotation = float(sum);
}

// ---------------------------------------------------------------------------------------------
// Placing

void StampViewController::resetImageViewWithImage(const QImage &image)
{
    view();
    if (image.isNull())
        return;
    if (isPlacing())
        acceptImage();

    m_currentRotation = 0.0f;
    m_imgScale = 1.0f;
    m_scrollView->setZoomScale(1.0);

    const QSizeF size = Images::pointSize(image);
    m_imageView->resetTransform();
    m_imageView->setRotation(0.0);
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(image.devicePixelRatio());
    m_imageView->setPixmap(pixmap);
    m_imageView->setTransformOriginPoint(size.width() / 2.0, size.height() / 2.0);

    const QSizeF box = size * kBoxFactor;
    m_boxView->setRect(QRectF(QPointF(0, 0), box));
    m_boxView->setPos(0, 0);
    // The picture in the middle of the box; the box starts just below the top edge.
    m_imageView->setPos((box.width() - size.width()) / 2.0, (box.height() - size.height()) / 2.0);
    m_boxView->setPos(0, kBoxTop);
    // The container's content is the box at its zoom, as after any zoom.
    m_scrollView->setContentSize(box);

    if (QWidget *root = view(); root->isVisible())
        m_scrollView->setFocus(Qt::OtherFocusReason);
}

void StampViewController::centreOnScreen()
{
    if (!isPlacing())
        return;
    // The picture lies in the middle of its box: centring the box centres the picture.
    moveBoxCentreTo(QRectF(m_scrollView->rect()).center() + m_scrollView->contentOffset());
}

void StampViewController::centreOn(QPointF point)
{
    if (!isPlacing())
        return;
    moveBoxCentreTo(QPointF(m_scrollView->mapFrom(view(), point.toPoint())) +
                    m_scrollView->contentOffset());
}

void StampViewController::acceptAction()
{
    acceptImage();
    dismissAction();
}

void StampViewController::cancelAction()
{
    dismissAction();
}

void StampViewController::dismissAction()
{
    view();
    m_scrollView->setZoomScale(1.0);
    m_imgScale = 1.0f;
    m_pinching = false;
    view()->hide();
    m_imageView->setPixmap(QPixmap());
}

void StampViewController::acceptImage()
{
    // Nothing shown (no picture, or a box of no size): no snapshot, nothing drawn.
    const QSizeF boxSize = m_boxView ? m_boxView->rect().size() : QSizeF();
    PaintingDelegate *painting = m_paintingDelegate.get();
    if (!isPlacing() || boxSize.isEmpty() || !painting)
        return;
    // A wheel pinch ends a moment after its last step: fixing before then takes the size shown.
    m_imgScale = float(m_scrollView->zoomScale());

    const qreal s = screen().scale();
    // The box with the turned picture, at its own size (the zoom is applied below), drawn at the
    // screen's scale so that a 2x picture keeps its detail.
    const QImage snapshot = ViewRenderer::renderItem(m_boxView, boxSize, s);
    const QPointF o = painting->contentOffsetForScrollView();
    const QPointF corner = boxFrame().topLeft() - m_scrollView->contentOffset();
    const QPointF q = corner + o;
    const QImage r = resizeImage(snapshot);
    if (r.isNull())
        return;
    const float z = painting->scaleForScrollView();
    // The box has a transparent margin and a turned picture leaves transparent corners: only
    // the picture's painted part can leave a mark, so a stamp whose painted part lies wholly
    // off the painting would record an undo step that changes nothing.
    const QRectF painted = paintedPart(r).translated(q / qreal(z));
    if (!painted.intersects(QRectF(QPointF(0, 0), screen().bounds())))
        return;
    painting->drawStampView(r, m_imgScale, q);
}

QImage StampViewController::resizeImage(const QImage &image) const
{
    PaintingDelegate *painting = m_paintingDelegate.get();
    const float z = painting ? painting->scaleForScrollView() : 0.0f;
    if (image.isNull() || !(z > 0.0f))
        return {};
    const QSizeF points = Images::pointSize(image) * qreal(m_imgScale) / qreal(z);
    if (points.width() <= 0.0 || points.height() <= 0.0)
        return {};
    QImage result = ViewRenderer::createImage(points, screen().scale());
    if (result.isNull())
        return {};
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Upside down: the canvas keeps stamps as the phone's bitmap contexts store them.
    painter.translate(0, points.height());
    painter.scale(1, -1);
    painter.drawImage(QRectF(QPointF(0, 0), points), image);
    painter.end();
    return result;
}

// ---------------------------------------------------------------------------------------------
// Gestures

void StampViewController::handlePanFrom(GestureRecognizer *recognizer)
{
    const QPointF p = recognizer->locationInView(m_scrollView);
    switch (recognizer->state()) {
    case GestureRecognizer::State::Began:
        m_lastPoint = p;
        break;
    case GestureRecognizer::State::Changed:
        m_boxView->moveBy(p.x() - m_lastPoint.x(), p.y() - m_lastPoint.y());
        m_lastPoint = p;
        break;
    default:
        break;
    }
}

void StampViewController::handleRotationFrom(GestureRecognizer *recognizer)
{
    const qreal r = static_cast<RotationGestureRecognizer *>(recognizer)->rotation();
    switch (recognizer->state()) {
    case GestureRecognizer::State::Began: // a wheel's first step already turns
    case GestureRecognizer::State::Changed:
        setShownRotation(double(m_currentRotation) + r);
        break;
    case GestureRecognizer::State::Ended:
        addRotation(r);
        break;
    default:
        break;
    }
}

void StampViewController::handleDoubleTap(GestureRecognizer *)
{
    finishFromOverlay(true);
}

void StampViewController::finishFromOverlay(bool accept)
{
    if (accept)
        acceptAction();
    else
        dismissAction();
    if (ToolkitDelegate *toolkit = m_toolkitDelegate.get())
        toolkit->hideStampActionButtons();
}

bool StampViewController::gestureRecognizerShouldRecognizeSimultaneously(
    GestureRecognizer *recognizer, GestureRecognizer *other)
{
    if (!m_scrollView)
        return false;
    const bool rotation = recognizer == m_rotation || other == m_rotation;
    GestureRecognizer *partner = recognizer == m_rotation ? other : recognizer;
    return rotation && (partner == m_scrollView->pinchGestureRecognizer() ||
                        partner == m_scrollView->panGestureRecognizer());
}

// ---------------------------------------------------------------------------------------------
// Zooming: the box shrinks and grows about its centre

QGraphicsItem *StampViewController::viewForZooming(ZoomingScrollView *)
{
    return m_boxView;
}

QPointF StampViewController::boxCentre() const
{
    return boxFrame().center();
}

void StampViewController::moveBoxCentreTo(QPointF centre)
{
    const QSizeF size = boxFrame().size();
    m_boxView->setPos(centre.x() - size.width() / 2.0, centre.y() - size.height() / 2.0);
}

void StampViewController::scrollViewWillBeginZooming(ZoomingScrollView *, QGraphicsItem *)
{
    m_pinching = true;
    m_zoomCentre = boxCentre();
}

void StampViewController::scrollViewDidZoom(ZoomingScrollView *)
{
    if (m_pinching)
        moveBoxCentreTo(m_zoomCentre);
}

void StampViewController::scrollViewDidEndZooming(ZoomingScrollView *, QGraphicsItem *, qreal scale)
{
    m_pinching = false;
    m_imgScale = float(scale);
}

void StampViewController::zoomBoxTo(qreal scale)
{
    const QPointF centre = boxCentre();
    m_scrollView->setZoomScale(scale);
    moveBoxCentreTo(centre);
    m_imgScale = float(m_scrollView->zoomScale());
}

// ---------------------------------------------------------------------------------------------
// Keyboard

bool StampViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scrollView && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (handleKey(key->key(), key->modifiers())) {
            event->accept();
            return true;
        }
    }
    return ViewController::eventFilter(watched, event);
}

bool StampViewController::handleKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (!isPlacing() || (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    const qreal step = (modifiers & Qt::ShiftModifier) ? kLargeKeyStep : kKeyStep;
    switch (key) {
    case Qt::Key_Left:
        m_boxView->moveBy(-step, 0);
        return true;
    case Qt::Key_Right:
        m_boxView->moveBy(step, 0);
        return true;
    case Qt::Key_Up:
        m_boxView->moveBy(0, -step);
        return true;
    case Qt::Key_Down:
        m_boxView->moveBy(0, step);
        return true;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoomBoxTo(m_scrollView->zoomScale() * kKeyZoomFactor);
        return true;
    case Qt::Key_Minus:
        zoomBoxTo(m_scrollView->zoomScale() / kKeyZoomFactor);
        return true;
    case Qt::Key_BracketLeft:
    case Qt::Key_BracketRight:
        addRotation(key == Qt::Key_BracketRight ? kKeyRotation : -kKeyRotation);
        setShownRotation(m_currentRotation);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        finishFromOverlay(true);
        return true;
    case Qt::Key_Escape:
        finishFromOverlay(false);
        return true;
    default:
        return false;
    }
}
