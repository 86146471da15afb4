// Renders the stamp pictures into resources/images and writes the stamp catalogue: every stamp
// of resources/stamps-src (SVG) as a full picture and a thumbnail, the five group pictures in a
// plain and a selected look, and the plate behind the selected group. Pictures are written at 1x
// and at 2x ("name@2x.png"), so that a stamp placed on a scale-2 screen is drawn from the 2x
// bitmap at full resolution.
//
//   render_stamps <stamps-src folder> <images folder> <catalogue file (Stamps.plist)>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Edges in points: the full picture is what the placement box shows at zoom 1 (it can only be
// shrunk from there); the thumbnail sits in a 48-point button with a little air around it.
constexpr int kStampSize = 120;
constexpr int kThumbSize = 40;
constexpr int kGroupIconSize = 30;
constexpr int kGroupButtonSize = 44;

struct Group {
    const char *picture; // the group button's picture name ("<name>" and "<name>Selected")
    const char *icon;    // the emoji shown on the group button
    std::vector<const char *> stamps;
};

// Display order, left to right; the catalogue keys are "Group1" to "Group5" in this order.
const Group kGroups[] = {
    {"emotion",
     "1f60a",
     {"1f600", "1f602", "1f60a", "1f60d", "1f60e", "1f61c", "1f622", "1f62e", "1f621", "1f634"}},
    {"star",
     "2b50",
     {"2b50", "1f31f", "2728", "1f4ab", "2734", "1f929", "1f319", "1f31e", "1f31b", "1fa90"}},
    {"animal",
     "1f431",
     {"1f436", "1f431", "1f430", "1f43c", "1f98a", "1f42f", "1f438", "1f437", "1f425", "1f418"}},
    {"tree",
     "1f333",
     {"1f333", "1f332", "1f334", "1f384", "1f335", "1f38b", "1f331", "1f38d", "1fab4", "1f341"}},
    {"hat",
     "1f3a9",
     {"1f3a9", "1f452", "1f393", "1f9e2", "26d1", "1f451", "1fa96", "1f920", "1f973", "1f385"}},
};

bool savePicture(const QImage &image, const QString &path)
{
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "render_stamps: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// Draws a picture of `size` points at scales 1 and 2, `draw` working in points; `finish` may
// change the pixels afterwards.
bool drawPicture(const QString &outDir, const QString &name, QSize size,
                 const std::function<void(QPainter &)> &draw,
                 const std::function<void(QImage &)> &finish = {})
{
    for (int scale : {1, 2}) {
        QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.scale(scale, scale);
            draw(painter);
        }
        if (finish)
            finish(image);
        const QString file = scale == 1 ? name + ".png" : name + "@2x.png";
        if (!savePicture(image, outDir + "/" + file))
            return false;
    }
    return true;
}

bool loadSvg(const QString &srcDir, const char *code, QSvgRenderer &renderer)
{
    const QString path = srcDir + "/" + code + ".svg";
    if (!renderer.load(path) || !renderer.isValid()) {
        std::fprintf(stderr, "render_stamps: cannot read %s\n", qPrintable(path));
        return false;
    }
    return true;
}

bool renderEmoji(const QString &srcDir, const QString &outDir, const char *code,
                 const QString &name, int edge, const std::function<void(QImage &)> &finish = {})
{
    QSvgRenderer renderer;
    if (!loadSvg(srcDir, code, renderer))
        return false;
    return drawPicture(
        outDir, name, QSize(edge, edge),
        [&](QPainter &p) { renderer.render(&p, QRectF(0, 0, edge, edge)); }, finish);
}

// The plain look of a group button: the emoji as a light grey, partly transparent silhouette
// with its shading kept, so that it reads on the dark panel and the selected group's colour
// stands out.
void greyOut(QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int a = qAlpha(line[x]);
            if (a == 0)
                continue;
            // Components are premultiplied: bring them back to the colour before greying.
            const int r = qRed(line[x]) * 255 / a;
            const int g = qGreen(line[x]) * 255 / a;
            const int b = qBlue(line[x]) * 255 / a;
            const int grey = 150 + ((r * 11 + g * 16 + b * 5) / 32) * 90 / 255;
            const int alpha = a * 7 / 10;
            line[x] = qRgba(grey * alpha / 255, grey * alpha / 255, grey * alpha / 255, alpha);
        }
    }
}

double luminance(double r, double g, double b)
{
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
}

// A thumbnail too dark to read on the dark panel (rgb 26, 26, 28) gets a light rim round its
// outline, like a sticker's white edge; the stamp placed on the painting keeps its own look.
void rimIfDark(QImage &image)
{
    double r = 0, g = 0, b = 0, weight = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int a = qAlpha(line[x]);
            if (a == 0)
                continue;
            // Premultiplied components: summing them weights each pixel by its alpha.
            r += qRed(line[x]);
            g += qGreen(line[x]);
            b += qBlue(line[x]);
            weight += a;
        }
    }
    if (weight == 0)
        return;
    const double shown = luminance(r / weight, g / weight, b / weight);
    const double panel = luminance(26 / 255.0, 26 / 255.0, 28 / 255.0);
    if ((shown + 0.05) / (panel + 0.05) >= 3.0)
        return;
    const int radius = std::max(1, image.width() / 20);
    QImage rim(image.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        auto *out = reinterpret_cast<QRgb *>(rim.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            int a = 0;
            for (int dy = -radius; dy <= radius; ++dy)
                for (int dx = -radius; dx <= radius; ++dx) {
                    const int sx = x + dx, sy = y + dy;
                    if (dx * dx + dy * dy > radius * radius || sx < 0 || sy < 0 ||
                        sx >= image.width() || sy >= image.height())
                        continue;
                    a = std::max(a, qAlpha(image.pixel(sx, sy)));
                }
            const int light = 226 * a / 255;
            out[x] = qRgba(light, light, light, a);
        }
    }
    {
        QPainter painter(&rim);
        painter.drawImage(0, 0, image);
    }
    image = rim;
}

// The plate behind the selected group: a soft light rounded square.
void drawGroupBg(QPainter &p)
{
    const QRectF plate(2.5, 2.5, 39, 39);
    QLinearGradient fill(plate.topLeft(), plate.bottomLeft());
    fill.setColorAt(0, QColor(255, 255, 255, 96));
    fill.setColorAt(1, QColor(255, 255, 255, 52));
    p.setBrush(fill);
    p.setPen(QPen(QColor(255, 255, 255, 130), 1.0));
    p.drawRoundedRect(plate, 9, 9);
}

// The catalogue: Group1..Group5, each an array of {Id, Thumb, Filename}.
bool writeCatalogue(const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "render_stamps: cannot write %s\n", qPrintable(path));
        return false;
    }
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartDocument();
    xml.writeDTD(QStringLiteral("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"));
    xml.writeStartElement(QStringLiteral("plist"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    xml.writeStartElement(QStringLiteral("dict"));
    int groupNumber = 0;
    for (const Group &group : kGroups) {
        ++groupNumber;
        xml.writeTextElement(QStringLiteral("key"), QStringLiteral("Group%1").arg(groupNumber));
        xml.writeStartElement(QStringLiteral("array"));
        int index = 0;
        for (const char *code : group.stamps) {
            ++index;
            xml.writeStartElement(QStringLiteral("dict"));
            xml.writeTextElement(QStringLiteral("key"), QStringLiteral("Id"));
            xml.writeTextElement(QStringLiteral("integer"),
                                 QString::number(groupNumber * 100 + index));
            xml.writeTextElement(QStringLiteral("key"), QStringLiteral("Thumb"));
            xml.writeTextElement(QStringLiteral("string"),
                                 QStringLiteral("stamp_%1_thumb.png").arg(QLatin1String(code)));
            xml.writeTextElement(QStringLiteral("key"), QStringLiteral("Filename"));
            xml.writeTextElement(QStringLiteral("string"),
                                 QStringLiteral("stamp_%1.png").arg(QLatin1String(code)));
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return file.commit();
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr,
                     "usage: render_stamps <stamps-src folder> <images folder> <Stamps.plist>\n");
        return 2;
    }
    const QString srcDir = args.at(1);
    const QString outDir = args.at(2);
    QDir().mkpath(outDir);

    bool ok = true;
    for (const Group &group : kGroups) {
        for (const char *code : group.stamps) {
            const QString base = QStringLiteral("stamp_%1").arg(QLatin1String(code));
            ok = renderEmoji(srcDir, outDir, code, base, kStampSize) && ok;
            ok = renderEmoji(srcDir, outDir, code, base + "_thumb", kThumbSize, rimIfDark) && ok;
        }
        // The group pictures are drawn in the middle of the 44-point button.
        QSvgRenderer renderer;
        if (!loadSvg(srcDir, group.icon, renderer)) {
            ok = false;
            continue;
        }
        const qreal inset = (kGroupButtonSize - kGroupIconSize) / 2.0;
        const QRectF place(inset, inset, kGroupIconSize, kGroupIconSize);
        const QSize button(kGroupButtonSize, kGroupButtonSize);
        const QString name = QLatin1String(group.picture);
        ok = drawPicture(
                 outDir, name, button, [&](QPainter &p) { renderer.render(&p, place); }, greyOut) &&
             ok;
        ok = drawPicture(outDir, name + "Selected", button,
                         [&](QPainter &p) { renderer.render(&p, place); }) &&
             ok;
    }
    ok = drawPicture(outDir, "StampGroupBg", {kGroupButtonSize, kGroupButtonSize}, drawGroupBg) &&
         ok;
    ok = writeCatalogue(args.at(3)) && ok;
    return ok ? 0 : 1;
}
