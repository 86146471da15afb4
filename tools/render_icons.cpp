// Renders the app's pictures into resources/images: the line icons from resources/icons-src
// (SVG, stroked with currentColor) in a light colour for the dark tool bar, and the backdrops
// drawn in code. Every picture is written at 1x and at 2x ("name@2x.png"); the application icon
// as the window icon and at the desktop icon theme's sizes.
//
//   render_icons <icons-src folder> <images folder> <application icon folder>

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSvgRenderer>

#include <cstdint>
#include <cstdio>
#include <functional>

namespace {

struct Icon {
    const char *svg;    // file in icons-src, without ".svg"
    const char *output; // picture name in images, without ".png"
    int size;           // edge in points
    const char *color;  // stroke colour
};

// Light strokes, a little off-white so that the selected tab's brighter backdrop still shows them.
constexpr const char *kLight = "#f2f2f2";
constexpr const char *kSoft = "#d8d8d8";

const Icon kIcons[] = {
    // the seven tabs
    {"brush", "paint", 26, kLight},
    {"palette", "color", 26, kLight},
    {"eraser", "erase", 26, kLight},
    {"arrow-back-up", "undoredo", 26, kLight},
    {"sticker", "stamp", 26, kLight},
    {"photo", "background", 26, kLight},
    {"dots", "more", 26, kLight},
    // the show/hide toggle: the normal image hides, the selected one shows again
    {"chevron-down", "Hide", 20, kLight},
    {"chevron-up", "Show", 20, kLight},
    // panels
    {"arrow-back-up", "undo", 24, kLight},
    {"arrow-forward-up", "redo", 24, kLight},
    {"zoom-reset", "zoom100", 24, kLight},
    {"plus", "plus", 18, kSoft},
    {"minus", "minus", 18, kSoft},
    {"trash", "trash", 20, kLight},
    // the More panel's rows, on the table's white cells: each in its own colour
    {"brand-wechat", "cell-wechat", 24, "#1aad19"},
    {"brand-weibo", "cell-weibo", 24, "#e6162d"},
    {"brand-qq", "cell-qqweibo", 24, "#1e88e5"},
    {"mail", "cell-email", 24, "#3b6fd6"},
    {"photo-down", "cell-photos", 24, "#f08c00"},
    {"device-floppy", "cell-save", 24, "#5c7cfa"},
    {"library-photo", "cell-gallery", 24, "#ae3ec9"},
    {"color-picker", "cell-eyedropper", 24, "#0ca678"},
    {"help-circle", "cell-help", 24, "#4a4a4a"},
    {"info-circle", "cell-about", 24, "#4a4a4a"},
    {"printer", "cell-print", 24, "#1971c2"},
    // the about screen's no-network notice, on light gray
    {"wifi-off", "nonetwork", 96, "#8e8e93"},
};

bool savePicture(const QImage &image, const QString &path)
{
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "render_icons: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// Draws a picture of `size` points at scales 1 and 2 with `draw` working in points.
bool drawPicture(const QString &outDir, const QString &name, QSize size,
                 const std::function<void(QPainter &, int scale)> &draw)
{
    for (int scale : {1, 2}) {
        QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.scale(scale, scale);
            draw(painter, scale);
        }
        const QString file = scale == 1 ? name + ".png" : name + "@2x.png";
        if (!savePicture(image, outDir + "/" + file))
            return false;
    }
    return true;
}

bool renderIcon(const QString &srcDir, const QString &outDir, const Icon &icon)
{
    QFile file(srcDir + "/" + icon.svg + ".svg");
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "render_icons: missing %s\n", qPrintable(file.fileName()));
        return false;
    }
    QByteArray svg = file.readAll();
    svg.replace("currentColor", icon.color);
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "render_icons: cannot read %s\n", qPrintable(file.fileName()));
        return false;
    }
    return drawPicture(outDir, icon.output, QSize(icon.size, icon.size), [&](QPainter &p, int) {
        renderer.render(&p, QRectF(0, 0, icon.size, icon.size));
    });
}

// The tab backdrops: a soft rounded plate, brighter and lit from above when the panel is open.
void drawTabBackground(QPainter &p, bool down)
{
    const QRectF plate(3.5, 3.5, 37, 37);
    QLinearGradient fill(plate.topLeft(), plate.bottomLeft());
    if (down) {
        fill.setColorAt(0, QColor(255, 255, 255, 92));
        fill.setColorAt(1, QColor(255, 255, 255, 48));
    } else {
        fill.setColorAt(0, QColor(255, 255, 255, 34));
        fill.setColorAt(1, QColor(255, 255, 255, 16));
    }
    p.setBrush(fill);
    p.setPen(QPen(QColor(255, 255, 255, down ? 120 : 46), 1.0));
    p.drawRoundedRect(plate, 8, 8);
}

// A deterministic generator, so that re-running the tool gives the same pictures.
struct Lcg {
    std::uint32_t state;
    std::uint32_t next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    double unit() { return double(next() % 10000u) / 10000.0; }
};

// The backdrop behind the board when it is zoomed out: dark, with a faint linen weave.
bool renderCanvasBg(const QString &outDir)
{
    const QSize points(320, 568);
    for (int scale : {1, 2}) {
        QImage image(points * scale, QImage::Format_RGB32);
        Lcg random{20240611u};
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int weave = ((x / scale + y / scale) % 4 == 0 ? 5 : 0) +
                                  ((x / scale - y / scale + 4096) % 6 == 0 ? -4 : 0);
                const int grain = int(random.next() % 9u) - 4;
                const int v = 52 + weave + grain;
                line[x] = qRgb(v, v, v + 2);
            }
        }
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        // A gentle vignette keeps the eye on the board.
        QRadialGradient shade(QPointF(160, 284), 360);
        shade.setColorAt(0.0, QColor(0, 0, 0, 0));
        shade.setColorAt(1.0, QColor(0, 0, 0, 110));
        p.fillRect(QRectF(QPointF(0, 0), QSizeF(points)), shade);
        p.end();
        if (!savePicture(image, outDir + (scale == 1 ? "/CanvasBg.png" : "/CanvasBg@2x.png")))
            return false;
    }
    return true;
}

// The backdrop of the opacity preview: a checkerboard that shows how much the stroke covers.
void drawSoftnessBg(QPainter &p)
{
    const QRectF area(0, 0, 66, 17);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(area, QColor(250, 250, 250));
    const double cell = 4.25;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col * cell < 66; ++col)
            if ((row + col) % 2 == 1)
                p.fillRect(QRectF(col * cell, row * cell, cell, cell), QColor(196, 196, 196));
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(0, 0, 0, 90), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(area.adjusted(0.5, 0.5, -0.5, -0.5));
}

// The tab on which the show/hide button sits, in the tool bar's colour, open at the bottom.
void drawToggleBg(QPainter &p)
{
    QPainterPath tab;
    tab.moveTo(0, 24);
    tab.lineTo(0, 8);
    tab.quadTo(0, 0, 8, 0);
    tab.lineTo(36, 0);
    tab.quadTo(44, 0, 44, 8);
    tab.lineTo(44, 24);
    tab.closeSubpath();
    p.fillPath(tab, QColor(28, 28, 30, 235));
    p.setPen(QPen(QColor(255, 255, 255, 50), 1.0));
    p.drawLine(QPointF(8, 0.5), QPointF(36, 0.5));
}

// The plate behind the panels' larger buttons.
void drawButtonBg(QPainter &p)
{
    const QRectF plate(1.5, 1.5, 85, 41);
    QLinearGradient fill(plate.topLeft(), plate.bottomLeft());
    fill.setColorAt(0, QColor(255, 255, 255, 44));
    fill.setColorAt(1, QColor(255, 255, 255, 20));
    p.setBrush(fill);
    p.setPen(QPen(QColor(255, 255, 255, 70), 1.0));
    p.drawRoundedRect(plate, 9, 9);
}

// The background editor's buttons lie over the photo, whatever its colours: a dark plate with a
// light rim stands out on light and dark pictures alike.
void drawOverlayButtonBg(QPainter &p)
{
    const QRectF plate(1.5, 1.5, 85, 41);
    QLinearGradient fill(plate.topLeft(), plate.bottomLeft());
    fill.setColorAt(0, QColor(40, 40, 44, 215));
    fill.setColorAt(1, QColor(20, 20, 22, 215));
    p.setBrush(fill);
    p.setPen(QPen(QColor(255, 255, 255, 150), 1.0));
    p.drawRoundedRect(plate, 9, 9);
}

// The application icon, drawn once as SVG (packaging/icons): the window icon and the desktop
// theme's fixed sizes are rendered from it, so that the task bar and the window show the same art.
constexpr const char *kAppId = "io.github.vorla.Vorla";
constexpr int kThemeSizes[] = {48, 64, 128, 256, 512};

QImage renderSvg(QSvgRenderer &renderer, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p, QRectF(0, 0, size, size));
    p.end();
    return image;
}

bool renderAppIcon(const QString &iconDir, const QString &outDir)
{
    const QString source = iconDir + "/" + kAppId + ".svg";
    QSvgRenderer renderer(source);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "render_icons: cannot read %s\n", qPrintable(source));
        return false;
    }
    bool ok = savePicture(renderSvg(renderer, 256), outDir + "/AppIcon.png");
    for (int size : kThemeSizes) {
        const QString folder = QStringLiteral("%1/hicolor/%2x%2/apps").arg(iconDir).arg(size);
        QDir().mkpath(folder);
        ok = savePicture(renderSvg(renderer, size), folder + "/" + kAppId + ".png") && ok;
    }
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: render_icons <icons-src folder> <images folder> "
                             "<application icon folder>\n");
        return 2;
    }
    const QString srcDir = args.at(1);
    const QString outDir = args.at(2);
    const QString appIconDir = args.at(3);
    QDir().mkpath(outDir);

    bool ok = true;
    for (const Icon &icon : kIcons)
        ok = renderIcon(srcDir, outDir, icon) && ok;
    ok = drawPicture(outDir, "BgUp", {44, 44},
                     [](QPainter &p, int) { drawTabBackground(p, false); }) &&
         ok;
    ok = drawPicture(outDir, "BgDown", {44, 44},
                     [](QPainter &p, int) { drawTabBackground(p, true); }) &&
         ok;
    ok = drawPicture(outDir, "SoftnessBg", {66, 17}, [](QPainter &p, int) { drawSoftnessBg(p); }) &&
         ok;
    ok = drawPicture(outDir, "ToggleBg", {44, 24}, [](QPainter &p, int) { drawToggleBg(p); }) && ok;
    ok = drawPicture(outDir, "ButtonBg", {88, 44}, [](QPainter &p, int) { drawButtonBg(p); }) && ok;
    ok = drawPicture(outDir, "OverlayButtonBg", {88, 44},
                     [](QPainter &p, int) { drawOverlayButtonBg(p); }) &&
         ok;
    ok = renderCanvasBg(outDir) && ok;
    ok = renderAppIcon(appIconDir, outDir) && ok;
    return ok ? 0 : 1;
}
