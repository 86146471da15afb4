// Renders the colour screens' pictures into resources/images, at 1x and at 2x ("name@2x.png"):
//
//   pickerColorWheel  the hue/saturation disc under the picker's wheel, painted pixel by pixel with
//                     the very mapping the wheel reads touches with (src/colors/ColorMath.h), so
//                     that the colour under a finger is the colour the finger picks
//   colorPickerKnob   the ring that marks the chosen point on the wheel and the brightness slider
//   custcolorbg       the mark over the selected custom colour slot
//   colorPickerBtn    the colour panel's button that opens the picker
//   scrollLeft/Right  the colour strip's scroll buttons
//
//   render_colors <images folder>

#include "colors/ColorMath.h"

#include <QConicalGradient>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

constexpr QSize kWheelSize{200, 200};

bool savePicture(const QImage &image, const QString &path)
{
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "render_colors: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

QString fileName(const QString &name, int scale)
{
    return scale == 1 ? name + ".png" : name + "@2x.png";
}

// Draws a picture of `size` points at scales 1 and 2 with `draw` working in points.
bool drawPicture(const QString &outDir, const QString &name, QSize size,
                 const std::function<void(QPainter &)> &draw)
{
    for (int scale : {1, 2}) {
        QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.scale(scale, scale);
            draw(painter);
        }
        if (!savePicture(image, outDir + "/" + fileName(name, scale)))
            return false;
    }
    return true;
}

// Every pixel takes the colour the wheel maps its centre to, at full brightness; the rim is
// smoothed by the pixel's coverage of the disc.
bool renderWheel(const QString &outDir)
{
    const double radius = kWheelSize.width() / 2.0;
    const QPointF centre(kWheelSize.width() / 2.0, kWheelSize.height() / 2.0);
    for (int scale : {1, 2}) {
        QImage image(kWheelSize * scale, QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const QPointF point((x + 0.5) / scale, (y + 0.5) / scale);
                const QPointF d = point - centre;
                const double distance = std::sqrt(d.x() * d.x() + d.y() * d.y());
                const double coverage = std::clamp((radius - distance) * scale + 0.5, 0.0, 1.0);
                if (coverage <= 0.0) {
                    line[x] = qRgba(0, 0, 0, 0);
                    continue;
                }
                const colormath::HueSaturation hs =
                    colormath::wheelHueSaturation(point, QSizeF(kWheelSize));
                const Color c = colormath::colorWithHue(hs.hue, hs.saturation, 1.0f, 1.0f);
                const auto byte = [](float v) { return int(std::lround(v * 255.0f)); };
                line[x] = qRgba(byte(c.red), byte(c.green), byte(c.blue),
                                int(std::lround(coverage * 255.0)));
            }
        }
        if (!savePicture(image, outDir + "/" + fileName("pickerColorWheel", scale)))
            return false;
    }
    return true;
}

// A white ring with a dark edge on both sides, hollow so that the colour under it shows.
void drawKnob(QPainter &p)
{
    const QPointF c(14, 14);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 0, 0, 120), 5.0));
    p.drawEllipse(c, 10.0, 10.0);
    p.setPen(QPen(Qt::white, 3.0));
    p.drawEllipse(c, 10.0, 10.0);
}

// The selected slot: a yellow border inside its edge with a grey line inside that, as the
// selected presets show.
void drawCustomMark(QPainter &p)
{
    // A yellow border with a dark line inside: the yellow shows on dark colours, the line on
    // light ones (a yellow slot included).
    p.setRenderHint(QPainter::Antialiasing, false);
    QPainterPath border;
    border.addRect(QRectF(0, 0, 40, 40));
    border.addRect(QRectF(4, 4, 32, 32));
    p.fillPath(border, QColor(255, 255, 0));
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(28, 28, 30), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(4.5, 4.5, 31, 31));
}

// A small hue wheel in a light ring.
void drawPickerButton(QPainter &p)
{
    const QPointF c(15, 15);
    QConicalGradient hues(c, 0);
    for (int i = 0; i <= 6; ++i)
        hues.setColorAt(i / 6.0, QColor::fromHsvF(float(i % 6) / 6.0f, 1.0f, 1.0f));
    p.setPen(Qt::NoPen);
    p.setBrush(hues);
    p.drawEllipse(c, 12.0, 12.0);
    QRadialGradient white(c, 12.0);
    white.setColorAt(0.0, QColor(255, 255, 255, 255));
    white.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.setBrush(white);
    p.drawEllipse(c, 12.0, 12.0);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(242, 242, 242), 1.5));
    p.drawEllipse(c, 13.0, 13.0);
}

void drawChevron(QPainter &p, bool left)
{
    QPen pen(QColor(242, 242, 242), 2.5);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    QPainterPath path;
    if (left) {
        path.moveTo(11, 5);
        path.lineTo(5, 12);
        path.lineTo(11, 19);
    } else {
        path.moveTo(5, 5);
        path.lineTo(11, 12);
        path.lineTo(5, 19);
    }
    p.drawPath(path);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: render_colors <images folder>\n");
        return 2;
    }
    const QString outDir = args.at(1);
    QDir().mkpath(outDir);

    bool ok = renderWheel(outDir);
    ok = drawPicture(outDir, "colorPickerKnob", {28, 28}, drawKnob) && ok;
    ok = drawPicture(outDir, "custcolorbg", {40, 40}, drawCustomMark) && ok;
    ok = drawPicture(outDir, "colorPickerBtn", {30, 30}, drawPickerButton) && ok;
    ok = drawPicture(outDir, "scrollLeft", {16, 24}, [](QPainter &p) { drawChevron(p, true); }) &&
         ok;
    ok = drawPicture(outDir, "scrollRight", {16, 24}, [](QPainter &p) { drawChevron(p, false); }) &&
         ok;
    return ok ? 0 : 1;
}
