#include "colors/CMColorPickerSliderGradient.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPaintEngine>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

CMColorPickerSliderGradient::CMColorPickerSliderGradient(const QRect &frame, QWidget *parent)
    : QWidget(parent)
{
    setGeometry(frame);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CMColorPickerSliderGradient::setKeyColor(const Color &color)
{
    if (m_keyColor == color)
        return;
    m_keyColor = color;
    update();
}

void CMColorPickerSliderGradient::setBackdropColor(const QColor &color)
{
    m_backdrop = color.isValid() && color.alpha() == 255 ? color : QColor();
    setAttribute(Qt::WA_OpaquePaintEvent, m_backdrop.isValid());
    update();
}

namespace {

// Each channel of a pixel times a coverage, rounded as the raster engine rounds it.
quint32 scaled(quint32 x, quint32 a)
{
    quint32 t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080);
    x &= 0xff00ff00;
    return x | t;
}

// What the raster engine leaves where an opaque gradient, a coverage's worth, replaces what lay
// there: each of the two pixels scaled and rounded on its own, then added.
quint32 mixed(quint32 x, quint32 a, quint32 y, quint32 b)
{
    return scaled(x, a) + scaled(y, b);
}

} // namespace

bool CMColorPickerSliderGradient::paintCornersFromCoverage(QPainter &painter, const QRectF &bounds,
                                                          const QBrush &gradient)
{
    // The gradient is opaque, so the raster engine mixes it into each pixel its smoothed edge
    // crosses by the coverage alone, and the coverage does not change with the key colour: kept
    // once, it mixes the gradient's own pixels with the backdrop here, with no edge traced. Only
    // on whole pixels at a whole scale, onto a picture of 32-bit pixels, are they the screen's.
    QPaintDevice *device = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
    QImage *canvas = device && device->devType() == QInternal::Image ? static_cast<QImage *>(device)
                                                                      : nullptr;
    const QTransform &transform = painter.deviceTransform();
    const qreal scale = transform.m11();
    if (!m_backdrop.isValid() || !canvas ||
        (canvas->format() != QImage::Format_ARGB32_Premultiplied &&
         canvas->format() != QImage::Format_RGB32) ||
        transform.type() > QTransform::TxScale || scale < 1.0 || scale != std::round(scale) ||
        transform.m22() != scale || transform.dx() != std::round(transform.dx()) ||
        transform.dy() != std::round(transform.dy()))
        return false;
    const QSize pixels = (bounds.size() * scale).toSize();
    const QRect onCanvas(QPoint(int(transform.dx()), int(transform.dy())), pixels);
    if (!canvas->rect().contains(onCanvas))
        return false;
    if (m_coverage.size() != pixels || m_coverageScale != scale) {
        // Alpha is the coverage of the rounded shape, as its smoothed fill reckons it.
        m_coverage = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_coverage.fill(Qt::transparent);
        m_coverage.setDevicePixelRatio(scale);
        {
            QPainter onto(&m_coverage);
            onto.setRenderHint(QPainter::Antialiasing);
            RoundedBorder::fill(onto, QRectF(QPointF(0, 0), bounds.size()), kCornerRadius,
                                Qt::black);
        }
        m_coverage.setDevicePixelRatio(1.0);
        m_coverageScale = scale;
    }
    painter.fillRect(bounds, gradient);
    const int band = std::min(pixels.height(), int(std::ceil(kCornerRadius * scale)));
    const quint32 backdrop = m_backdrop.rgba();
    QImage ends(pixels.width(), 2 * band, canvas->format());
    for (int row = 0; row < 2 * band; ++row) {
        const int y = row < band ? row : pixels.height() - 2 * band + row;
        const auto *cover = reinterpret_cast<const quint32 *>(m_coverage.constScanLine(y));
        const auto *shown =
            reinterpret_cast<const quint32 *>(canvas->constScanLine(onCanvas.top() + y)) +
            onCanvas.left();
        auto *out = reinterpret_cast<quint32 *>(ends.scanLine(row));
        for (int x = 0; x < pixels.width(); ++x) {
            const quint32 c = qAlpha(cover[x]);
            out[x] = c == 255 ? shown[x] : c == 0 ? backdrop : mixed(shown[x], c, backdrop, 255 - c);
        }
    }
    painter.save();
    painter.setWorldTransform(QTransform::fromScale(1.0 / scale, 1.0 / scale), true);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPointF(0, 0), ends, QRectF(0, 0, pixels.width(), band));
    painter.drawImage(QPointF(0, pixels.height() - band), ends,
                      QRectF(0, band, pixels.width(), band));
    painter.restore();
    return true;
}

void CMColorPickerSliderGradient::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF bounds = rect();
    QLinearGradient gradient(bounds.topLeft(), bounds.bottomLeft());
    gradient.setColorAt(0.0, m_keyColor.toQColor());
    gradient.setColorAt(1.0, Color::black().toQColor());
    if (!paintCornersFromCoverage(painter, bounds, gradient)) {
        // Outside the rounded shape lie only its four corner squares: the backdrop goes there,
        // and the smoothed corners blend over it as they would over what lies behind.
        if (m_backdrop.isValid())
            RoundedBorder::fillCorners(painter, bounds, kCornerRadius, m_backdrop);
        painter.setRenderHint(QPainter::Antialiasing);
        RoundedBorder::fill(painter, bounds, kCornerRadius, gradient);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    // The border lies inside the bounds, as a layer's border does.
    const qreal inset = kBorderWidth / 2.0;
    m_border.draw(painter, bounds.size(), bounds.adjusted(inset, inset, -inset, -inset),
                  kCornerRadius - inset, Qt::white, kBorderWidth);
}
