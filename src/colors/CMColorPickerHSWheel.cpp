#include "colors/CMColorPickerHSWheel.h"

#include "colors/KnobView.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/FocusRing.h"
#include "platform/ui/Images.h"
#include "platform/ui/ViewScreen.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <numbers>

CMColorPickerHSWheel::CMColorPickerHSWheel(QPoint origin, QWidget *parent)
    : TrackingControl(parent), m_wheelImageView(new QLabel(this)),
      m_wheelKnobView(new KnobView(
          Images::named(QStringLiteral("colorPickerKnob.png"), ViewScreen::of(parent).scale()),
          this))
{
    setGeometry(QRect(origin, QSize(kSize, kSize)));
    m_wheelImageView->setGeometry(kPictureFrame);
    m_wheelImageView->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_wheelImageView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_wheelImageView->setPixmap(QPixmap::fromImage(
        Images::named(QStringLiteral("pickerColorWheel.png"), ViewScreen::of(this).scale())));
    m_wheelKnobView->raise();
    setCurrentHSV({0.0f, 0.0f, 1.0f});
    Accessibility::describe(this, QStringLiteral("色相和饱和度"), QAccessible::ColorChooser, true);
    setAccessibleDescription(QStringLiteral("左右方向键改变色相，上下方向键改变饱和度"));
    setFocusPolicy(Qt::StrongFocus);
}

void CMColorPickerHSWheel::keyPressEvent(QKeyEvent *event)
{
    // Round the wheel in 5-degree steps, out from or in to the centre in twentieths.
    constexpr float kHueStep = 1.0f / 72.0f;
    constexpr float kSaturationStep = 0.05f;
    colormath::HSV hsv = m_currentHSV;
    switch (event->key()) {
    case Qt::Key_Left:
        hsv.h = std::fmod(hsv.h - kHueStep + 1.0f, 1.0f);
        break;
    case Qt::Key_Right:
        hsv.h = std::fmod(hsv.h + kHueStep, 1.0f);
        break;
    case Qt::Key_Up:
        hsv.s = std::min(1.0f, hsv.s + kSaturationStep);
        break;
    case Qt::Key_Down:
        hsv.s = std::max(0.0f, hsv.s - kSaturationStep);
        break;
    default:
        TrackingControl::keyPressEvent(event);
        return;
    }
    event->accept();
    setCurrentHSV(hsv);
    emit valueChanged();
}

void CMColorPickerHSWheel::focusInEvent(QFocusEvent *event)
{
    update();
    TrackingControl::focusInEvent(event);
}

void CMColorPickerHSWheel::focusOutEvent(QFocusEvent *event)
{
    update();
    TrackingControl::focusOutEvent(event);
}

void CMColorPickerHSWheel::setCurrentHSV(colormath::HSV hsv, bool animated)
{
    m_currentHSV = {hsv.h, hsv.s, 1.0f};
    const QSizeF picture = kPictureFrame.size();
    const QPointF p = colormath::wheelPoint(hsv.h, hsv.s, picture);
    // The knob's corner lands on whole points.
    const QSizeF knob = m_wheelKnobView->size();
    const QPoint origin(int(colormath::nearest(p.x() - knob.width() / 2.0)) + kPictureFrame.x(),
                        int(colormath::nearest(p.y() - knob.height() / 2.0)) + kPictureFrame.y());
    m_wheelKnobView->moveOrigin(origin, animated);
}

void CMColorPickerHSWheel::setBackdropColor(const QColor &color)
{
    m_backdrop = color.isValid() && color.alpha() == 255 ? color : QColor();
    setAttribute(Qt::WA_OpaquePaintEvent, m_backdrop.isValid());
    update();
}

void CMColorPickerHSWheel::mapPointToColor(QPointF point)
{
    const colormath::HueSaturation hs =
        colormath::wheelHueSaturation(point, QSizeF(kPictureFrame.size()));
    setCurrentHSV({hs.hue, hs.saturation, 1.0f});
    emit valueChanged();
}

bool CMColorPickerHSWheel::beginTrackingWithTouch(QPointF location)
{
    if (!colormath::rectContains(QRectF(kPictureFrame), location))
        return false;
    mapPointToColor(location - QPointF(kPictureFrame.topLeft()));
    return true;
}

bool CMColorPickerHSWheel::continueTrackingWithTouch(QPointF location)
{
    mapPointToColor(location - QPointF(kPictureFrame.topLeft()));
    return true;
}

void CMColorPickerHSWheel::endTrackingWithTouch(QPointF)
{}

void CMColorPickerHSWheel::paintEvent(QPaintEvent *event)
{
    // A white disc behind the picture: the wheel's corner radius is half its size.
    QPainter painter(this);
    // A knob moving over the picture dirties only its old and new places, well inside the disc,
    // where the disc is plain white: the whole round edge need not be rasterised for them.
    // A part lies inside when its four corners do; the focus ring keeps to the outer two points.
    const double half = kSize / 2.0;
    const double inner = half - 3.0;
    const auto inside = [half, inner](const QRect &part) {
        const QRectF r(part);
        for (const QPointF corner : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
            if (std::hypot(corner.x() - half, corner.y() - half) > inner)
                return false;
        return true;
    };
    QRegion edge;
    for (const QRect &part : event->region()) {
        if (inside(part))
            painter.fillRect(part, Qt::white);
        else
            edge += part;
    }
    if (edge.isEmpty())
        return;
    painter.setClipRegion(edge);
    // The same pixels as the disc smoothed over a backdrop painted behind the wheel.
    if (m_backdrop.isValid())
        painter.fillRect(rect(), m_backdrop);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(rect()));
    // The disc's rim shows the keyboard focus.
    if (FocusRing::shows(this)) {
        painter.setPen(QPen(QColor(77, 163, 255), 2.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}
