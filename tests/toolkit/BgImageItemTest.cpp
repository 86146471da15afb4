#include "toolkit/BgImageItem.h"

#include <gtest/gtest.h>

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <memory>

// The photo in the background editor keeps a screen picture of itself while it moves: every
// frame must show the pixels that sampling the photo itself gives, at every zoom, turn and
// position, after moves by whole and by fractional pixels, and after moves beyond the kept part.
namespace {

// The photo drawn straight from its pixels every time, as the editor drew it before it kept a
// picture: the reference.
class DirectItem : public QGraphicsItem {
public:
    explicit DirectItem(QImage image, QGraphicsItem *parent) : QGraphicsItem(parent), m_image(image)
    {}
    QRectF boundingRect() const override
    {
        return {QPointF(), QSizeF(m_image.size()) / m_image.devicePixelRatio()};
    }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(boundingRect(), m_image);
    }

private:
    QImage m_image;
};

// Noise everywhere, so that a picture off by one pixel or one step of zoom shows.
QImage noisyPhoto(QSize size)
{
    QImage photo(size, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(photo.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    return photo;
}

// A screen like the editor's: a box that moves and zooms, with the photo in it turning about
// its centre.
struct Screen {
    explicit Screen(QGraphicsItem *item, QSize size)
    {
        box = new QGraphicsRectItem;
        box->setPen(Qt::NoPen);
        scene.addItem(box);
        item->setParentItem(box);
        item->setTransformOriginPoint(item->boundingRect().center());
        view = std::make_unique<QGraphicsView>(&scene);
        view->setFrameShape(QFrame::NoFrame);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        view->resize(size);
        view->setSceneRect(QRectF(QPointF(), QSizeF(size)));
        view->show();
        photo = item;
    }
    void place(QPointF pos, qreal zoom, qreal degrees)
    {
        box->setPos(pos);
        box->setScale(zoom);
        photo->setRotation(degrees);
    }
    QImage render(qreal scale)
    {
        QImage image((QSizeF(view->size()) * scale).toSize(), QImage::Format_RGB32);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::white);
        QPainter painter(&image);
        // Through the widget's paint, as the screen shows it (the view's own render() draws
        // the scene without a widget).
        view->QWidget::render(&painter);
        return image;
    }

    QGraphicsScene scene;
    QGraphicsRectItem *box;
    QGraphicsItem *photo;
    std::unique_ptr<QGraphicsView> view;
};

struct Difference {
    int largest = 0; // of any channel of any pixel
    double mean = 0.0; // over all channels of all pixels
};

Difference compare(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return {256, 256.0};
    Difference d;
    qint64 sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *la = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *lb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            for (const int channel : {std::abs(qRed(la[x]) - qRed(lb[x])),
                                      std::abs(qGreen(la[x]) - qGreen(lb[x])),
                                      std::abs(qBlue(la[x]) - qBlue(lb[x]))}) {
                d.largest = std::max(d.largest, channel);
                sum += channel;
            }
        }
    }
    d.mean = double(sum) / (3.0 * a.width() * a.height());
    return d;
}

} // namespace

TEST(BgImageItem, EveryFrameShowsThePixelsOfThePhotoItselfThroughMovesZoomsAndTurns)
{
    const QImage photo = noisyPhoto({700, 500});
    const QSize screenSize(160, 284);
    auto *cached = new BgImageItem;
    cached->setImage(photo);
    Screen subject(cached, screenSize);
    Screen reference(new DirectItem(photo, nullptr), screenSize);

    const struct {
        QPointF pos;
        qreal zoom;
        qreal degrees;
    } steps[] = {
        {{-100, -80}, 1.0, 0},    // the picture is made
        {{-99, -80}, 1.0, 0},     // whole pixels: copied shifted
        {{-96, -71}, 1.0, 0},     //
        {{-95.5, -71}, 1.0, 0},   // half a point: a whole device pixel at scale 2 only
        {{-95.25, -70.75}, 1.0, 0}, // a fraction of a device pixel at any scale
        {{-400, -80}, 1.0, 0},    // beyond the kept margin
        {{20, 30}, 1.0, 0},       // the photo's edge on the screen
        {{20, 30}, 0.37, 0},      // zoomed out
        {{23, 28}, 0.37, 0},
        {{23, 28}, 0.37, 45},     // turned
        {{10, 15}, 0.37, 45},
        {{10, 15}, 0.37, 30},
        {{-60, -40}, 2.5, 30},    // zoomed in and turned
        {{-61, -42}, 2.5, 30},
        {{500, 500}, 1.0, 0},     // off the screen
        {{-50, -50}, 1.0, 0},     // and back
    };
    for (const qreal scale : {1.0, 2.0}) {
        for (const auto &step : steps) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << " at " << step.pos.x() << ","
                                            << step.pos.y() << " zoom " << step.zoom << " turned "
                                            << step.degrees);
            subject.place(step.pos, step.zoom, step.degrees);
            reference.place(step.pos, step.zoom, step.degrees);
            const QImage expected = reference.render(scale);
            const QImage shown = subject.render(scale);
            const Difference difference = compare(shown, expected);
            if (step.degrees == 0) {
                // Upright, a shift by whole pixels samples exactly the same.
                EXPECT_EQ(difference.largest, 0);
            } else {
                // Turned, the sampler's start point moves by a rounding error with the shift and
                // may land on the next sixteenth of a pixel it weighs by: on this noise, where
                // neighbours differ by up to 255, that is up to 255 / 16 in a channel, and a
                // fraction of a level on average. A misplaced or stale pixel differs by about 85
                // on average.
                EXPECT_LE(difference.largest, 16);
                EXPECT_LT(difference.mean, 0.5);
            }
        }
    }
}
