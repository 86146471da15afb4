#include "platform/ui/SliderTrack.h"

#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace {

// The handle's smoothed rim reaches a little past its rectangle.
constexpr int kBleed = 2;

// The rectangle's place in device pixels, when it falls on whole ones.
std::optional<QRect> onWholePixels(const QTransform &toDevice, QRect rect)
{
    if (toDevice.type() > QTransform::TxScale)
        return std::nullopt;
    const QRectF mapped = toDevice.mapRect(QRectF(rect));
    const QRect whole = mapped.toRect();
    const auto isWhole = [](qreal a, int b) { return std::abs(a - b) < 1e-6; };
    if (!isWhole(mapped.left(), whole.left()) || !isWhole(mapped.top(), whole.top()) ||
        !isWhole(mapped.width(), whole.width()) || !isWhole(mapped.height(), whole.height()))
        return std::nullopt;
    return whole;
}

} // namespace

SliderTrack::SliderTrack(Qt::Orientation orientation, QWidget *parent)
    : QSlider(orientation, parent)
{}

QRect SliderTrack::handleRect() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
}

void SliderTrack::sliderChange(SliderChange change)
{
    // The filled part of the track ends at the handle, so the handle's place is all a new value
    // can change in the picture; ranges, steps and orientation repaint as ever.
    if (change == SliderValueChange && isVisible()) {
        const QRect handle = handleRect();
        if (handle == m_shownHandle)
            return;
        // Left and right of both places the groove and its filled part stay as they were: only
        // the band the handle left, crossed and reached is drawn again.
        const QRect before = m_shownHandle;
        m_shownHandle = handle;
        if (!before.isEmpty()) {
            const QRect both = before.united(handle).adjusted(-kBleed - 1, -kBleed - 1, kBleed + 1, kBleed + 1);
            update(orientation() == Qt::Horizontal
                       ? QRect(both.left(), 0, both.width(), height())
                       : QRect(0, both.top(), width(), both.height()));
            return;
        }
    }
    QSlider::sliderChange(change);
}

void SliderTrack::changeEvent(QEvent *event)
{
    // A new style sheet, palette or font may draw other columns over the same pixels.
    m_kept = {};
    QSlider::changeEvent(event);
}

namespace {

bool sameColumn(const QImage &canvas, int x, int top, const QImage &column)
{
    for (int y = 0; y < column.height(); ++y)
        if (reinterpret_cast<const quint32 *>(canvas.constScanLine(top + y))[x] !=
            reinterpret_cast<const quint32 *>(column.constScanLine(y))[0])
            return false;
    return true;
}

bool samePatch(const QImage &canvas, QPoint at, const QImage &patch)
{
    const qsizetype bytes = qsizetype(patch.width()) * 4;
    for (int y = 0; y < patch.height(); ++y)
        if (std::memcmp(canvas.constScanLine(at.y() + y) + qsizetype(at.x()) * 4,
                        patch.constScanLine(y), size_t(bytes)) != 0)
            return false;
    return true;
}

} // namespace

bool SliderTrack::drawKept(QPainter &painter, const QImage &canvas, QRect band, QRect handle,
                           const Key &key)
{
    if (!(m_kept.key == key) || m_kept.handleShown.isNull())
        return false;
    // Band and handle in device pixels: columns left of the handle are the filled part, right of
    // it the bare groove.
    const QPoint origin = band.topLeft();
    const int left = handle.left(), right = handle.right();
    if (m_kept.handleShown.size() != handle.size() || band.top() != handle.top() ||
        band.height() != handle.height())
        return false;
    if (!samePatch(canvas, handle.topLeft(), m_kept.handleBeneath))
        return false;
    for (int x = band.left(); x < left; ++x)
        if (!sameColumn(canvas, x, band.top(), m_kept.fillBeneath))
            return false;
    for (int x = right + 1; x <= band.right(); ++x)
        if (!sameColumn(canvas, x, band.top(), m_kept.grooveBeneath))
            return false;

    QImage shown(band.size(), canvas.format());
    for (int y = 0; y < band.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(shown.scanLine(y));
        const quint32 fill = reinterpret_cast<const quint32 *>(m_kept.fillShown.constScanLine(y))[0];
        const quint32 groove =
            reinterpret_cast<const quint32 *>(m_kept.grooveShown.constScanLine(y))[0];
        std::fill(line, line + (left - origin.x()), fill);
        std::memcpy(line + (left - origin.x()), m_kept.handleShown.constScanLine(y),
                    size_t(handle.width()) * 4);
        std::fill(line + (right + 1 - origin.x()), line + band.width(), groove);
    }
    shown.setDevicePixelRatio(canvas.devicePixelRatio());
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(painter.deviceTransform().inverted().mapRect(QRectF(band)), shown);
    painter.restore();
    return true;
}

void SliderTrack::paintEvent(QPaintEvent *event)
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    if (tickPosition() != NoTicks)
        option.subControls |= QStyle::SC_SliderTickmarks;
    const QRect handle =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    m_shownHandle = handle;

    QPainter painter(this);
    const auto draw = [&] {
        style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
    };
    // Only a horizontal track painting one band, whole columns with the handle among them, away
    // from the groove's rounded ends, onto a picture of 32-bit pixels, can use kept columns.
    QPaintDevice *device = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
    const QImage *canvas = device && device->devType() == QInternal::Image
                               ? static_cast<const QImage *>(static_cast<QImage *>(device))
                               : nullptr;
    const QRect band = event->region().boundingRect() & rect();
    const QRect handleColumns(handle.left() - kBleed, 0, handle.width() + 2 * kBleed, height());
    // The groove's rounded ends reach in from each end no further than the groove is high.
    const QRect groove =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const int reach = groove.height();
    if (!canvas || canvas->depth() != 32 || orientation() != Qt::Horizontal ||
        event->region().rectCount() != 1 || band.top() != 0 || band.height() != height() ||
        band.left() >= handleColumns.left() || band.right() <= handleColumns.right() ||
        band.left() < groove.left() + reach || band.right() > groove.right() - reach)
        return draw();
    const std::optional<QRect> onBand = onWholePixels(painter.deviceTransform(), band);
    const std::optional<QRect> onHandle = onWholePixels(painter.deviceTransform(), handleColumns);
    if (!onBand || !onHandle || !canvas->rect().contains(*onBand))
        return draw();
    const Key key{option.state,  option.activeSubControls,  size(),
                  handle.size(), handle.top(), property("focusRing"),
                  canvas->devicePixelRatio(), canvas->format()};
    if (drawKept(painter, *canvas, *onBand, *onHandle, key))
        return;
    const QImage beneath = canvas->copy(*onBand);
    draw();
    const QRect handleInBand = onHandle->translated(-onBand->topLeft());
    const int lastColumn = onBand->width() - 1;
    m_kept = {key,
              beneath.copy(handleInBand),
              canvas->copy(*onHandle),
              beneath.copy(0, 0, 1, onBand->height()),
              canvas->copy(onBand->left(), onBand->top(), 1, onBand->height()),
              beneath.copy(lastColumn, 0, 1, onBand->height()),
              canvas->copy(onBand->right(), onBand->top(), 1, onBand->height())};
}
