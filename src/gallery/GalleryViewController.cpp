#include "gallery/GalleryViewController.h"

#include "gallery/GalleryDetailViewController.h"
#include "gallery/PaintingCell.h"
#include "platform/ui/Button.h"
#include "platform/ui/Images.h"
#include "platform/ui/PictureDragSource.h"
#include "session/GalleryStore.h"

#include <QFontMetrics>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QSemaphore>
#include <QThreadPool>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>

namespace {

// The largest pixel size, 18 down to 12, at which the text fits the width; each size tried
// loads its own font engines, which is slow the first time.
int fittedPixelSize(QFont font, const QString &text, int width)
{
    font.setPixelSize(18);
    while (font.pixelSize() > 12 && QFontMetrics(font).horizontalAdvance(text) > width)
        font.setPixelSize(font.pixelSize() - 1);
    return font.pixelSize();
}

} // namespace

// The count's size, fitted on a worker while the rows are built; whoever claims it first
// fits it, so that the window never waits for a worker that has not started.
struct GalleryViewController::CountFit {
    QFont font;
    QString text;
    int pixelSize = 18;
    std::atomic<bool> claimed{false};
    QSemaphore done;

    void fit() { pixelSize = fittedPixelSize(font, text, kCountLabelWidth); }
    int result()
    {
        if (!claimed.exchange(true))
            fit();
        else
            done.acquire();
        return pixelSize;
    }
};

GalleryViewController::GalleryViewController(const QString &documentsPath, GestureClock &clock,
                                             QObject *parent)
    : GalleryScreen(QString(), parent), m_documentsPath(documentsPath), m_clock(&clock)
{}

void GalleryViewController::loadView()
{
    auto *root = new QWidget;
    root->setObjectName(QStringLiteral("galleryView"));
    root->resize(screen().bounds().toSize());
    setView(root);
}

void GalleryViewController::viewDidLoad()
{
    setTitle(QStringLiteral("沃拉画库"));
    QWidget *root = view();
    root->setAutoFillBackground(true);
    // Its first decode is a large part of the tap that opens the list: it comes in an event of
    // its own, queued ahead of the low-priority repaint, so the first frame still has it.
    QMetaObject::invokeMethod(
        root,
        [root, scale = screen().scale()] {
            QPalette palette = root->palette();
            palette.setBrush(QPalette::Window,
                             QBrush(Images::named(QStringLiteral("GalleryBg.png"), scale)));
            root->setPalette(palette);
        },
        Qt::QueuedConnection);

    m_tableView = new QScrollArea(root);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setFrameShape(QFrame::NoFrame);
    m_tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tableView->setWidgetResizable(true);
    m_tableView->viewport()->setAutoFillBackground(false);
    // A thin bar in the margin right of the last column, which a wider one would cover; it
    // still drags with the mouse, as the wheel scrolls.
    m_tableView->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { width: %1px; background: transparent; border: none; }"
                       "QScrollBar::handle:vertical { background: rgba(255, 255, 255, 120);"
                       " border-radius: 3px; min-height: 30px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical {"
                       " background: none; }")
            .arg(kScrollBarWidth));
    // A finger drags the list as on the phone; the mouse wheel and scroll bar still work.
    QScroller::grabGesture(m_tableView->viewport(), QScroller::TouchGesture);

    m_rowsView = new QWidget;
    m_rowsView->setAutoFillBackground(false);
    m_rowsLayout = new QVBoxLayout(m_rowsView);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    m_footerView = new QWidget;
    m_footerView->setFixedHeight(kFooterHeight);
    m_rowsLayout->addWidget(m_footerView);
    m_rowsLayout->addStretch(1);
    m_tableView->setWidget(m_rowsView);
    auto *fill = new QVBoxLayout(root);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(m_tableView);
    m_columns = 4;
    m_screenWidth = 320;
}

void GalleryViewController::viewWillAppear(bool animated)
{
    Q_UNUSED(animated)
    initColumns();
    loadGalleryArray();
    loadFooterView();
}

void GalleryViewController::initColumns()
{
    setColumnsForOrientation(interfaceOrientation());
}

void GalleryViewController::setColumnsForOrientation(InterfaceOrientation orientation)
{
    m_columns = isLandscape(orientation) ? 6 : 4;
    m_screenWidth = isLandscape(orientation) ? 480 : 320;
}

void GalleryViewController::loadGalleryArray()
{
    const Result<std::optional<QStringList>> index = GalleryStore(m_documentsPath).readIndex();
    if (!index.warning().isEmpty())
        qWarning("gallery: %s", qPrintable(index.warning()));
    // A missing index leaves what was read before, as an empty gallery does.
    if (index->has_value())
        m_galleryArray = *index;
    auto fit = std::make_shared<CountFit>();
    fit->font = countLabel()->font();
    fit->text = countText();
    m_countFit = fit;
    QThreadPool::globalInstance()->start([fit] {
        if (!fit->claimed.exchange(true)) {
            fit->fit();
            fit->done.release();
        }
    });
    reloadData();
}

int GalleryViewController::numberOfRows() const
{
    const int count = m_galleryArray ? int(m_galleryArray->size()) : 0;
    return (count + m_columns - 1) / m_columns;
}

PaintingCell *GalleryViewController::cellForRow(int row) const
{
    return m_cells.value(row, nullptr);
}

void GalleryViewController::reloadData()
{
    view();
    const int rows = numberOfRows();
    // Cells are reused as the phone's table reuses them; extra ones go.
    while (m_cells.size() > rows) {
        PaintingCell *cell = m_cells.takeLast();
        m_rowsLayout->removeWidget(cell);
        delete cell;
    }
    const int firstRow =
        m_tableView
            ? std::max(0, m_tableView->verticalScrollBar()->value() / PaintingCell::kRowHeight)
            : 0;
    const int rowsShown = int(screen().bounds().height()) / PaintingCell::kRowHeight + 1;
    const auto inView = [&](int r) { return r >= firstRow && r <= firstRow + rowsShown; };
    const qsizetype farRowsBefore = m_farRowsToShow.size();
    while (m_cells.size() < rows) {
        auto *cell = new PaintingCell(m_documentsPath, m_rowsView);
        cell->setObjectName(PaintingCell::kIdentifier);
        m_rowsLayout->insertWidget(int(m_cells.size()), cell);
        if (inView(int(m_cells.size()))) {
            cell->show(); // at once, not when the layout gets round to it
        } else {
            // Showing every row of buttons (the polish and show of each) need not weigh on the
            // tap's event: the rows out of view wait hidden, their place held so that the list
            // scrolls as far, and show a few per event.
            QSizePolicy policy = cell->sizePolicy();
            policy.setRetainSizeWhenHidden(true);
            cell->setSizePolicy(policy);
            cell->hide();
            m_farRowsToShow.append(cell);
        }
        m_cells.append(cell);
    }
    // All posted now, not each from the last: a call posted while the event loop works through
    // its queue would only run after the repaint already queued.
    for (qsizetype n = farRowsBefore; n < m_farRowsToShow.size(); n += kFarRowsPerSlice)
        QMetaObject::invokeMethod(this, &GalleryViewController::showFarRowsSlice,
                                  Qt::QueuedConnection);
    const QStringList names = m_galleryArray.value_or(QStringList());
    // The rows the first frame shows get their thumbnails before it is drawn (the first row at
    // once, each other thumbnail in a slice of its own, so that no single event decodes a whole
    // screen), the others as they decode beside the window: the list appears at once and the
    // window stays free, however long the gallery.
    for (int r = 0; r < rows; ++r) {
        PaintingCell *cell = m_cells.at(r);
        cell->setThumbnails(!inView(r)      ? PaintingCell::Thumbnails::Beside
                            : r == firstRow                          ? PaintingCell::Thumbnails::Now
                                                                     : PaintingCell::Thumbnails::Soon);
        cell->setFixedSize(m_screenWidth, PaintingCell::kRowHeight);
        cell->setPaintings(names.mid(qsizetype(r) * m_columns, m_columns));
        cell->setColumns(m_columns);
        cell->setScreenWidth(m_screenWidth);
        cell->setGalleryViewDelegate(this);
        cell->setDragSource(dragSource());
        cell->loadRow();
    }
}

void GalleryViewController::showFarRowsSlice()
{
    // Queued behind the first screen's thumbnails and ahead of the low-priority repaint, as
    // they are: the first frame still finds every row in place.
    for (int shown = 0; shown < kFarRowsPerSlice && !m_farRowsToShow.isEmpty();) {
        if (PaintingCell *cell = m_farRowsToShow.takeFirst()) {
            cell->show();
            ++shown;
        }
    }
}

QLabel *GalleryViewController::countLabel()
{
    view();
    if (!m_lbPaintingCount) {
        m_lbPaintingCount = new QLabel(m_footerView);
        QFont font = m_lbPaintingCount->font();
        font.setBold(true);
        font.setPixelSize(18);
        m_lbPaintingCount->setFont(font);
        m_lbPaintingCount->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
        m_lbPaintingCount->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return m_lbPaintingCount;
}

QString GalleryViewController::countText() const
{
    const int count = m_galleryArray ? int(m_galleryArray->size()) : 0;
    return QStringLiteral("%1 个沃拉").arg(count);
}

void GalleryViewController::loadFooterView()
{
    QLabel *label = countLabel();
    const QString text = countText();
    // The label keeps its 90 points; a count too wide for them at 18 pixels ("100 个沃拉" is)
    // takes a smaller size rather than losing its last character.
    QFont font = label->font();
    const std::shared_ptr<CountFit> fit = std::exchange(m_countFit, nullptr);
    font.setPixelSize(fit && fit->text == text && fit->font == font
                          ? fit->result()
                          : fittedPixelSize(font, text, kCountLabelWidth));
    label->setFont(font);
    label->setText(text);
    placeCountLabel();
    label->show();
}

void GalleryViewController::placeCountLabel()
{
    if (m_lbPaintingCount)
        m_lbPaintingCount->setGeometry((m_screenWidth - kCountLabelWidth) / 2, 5, kCountLabelWidth,
                                       30);
}

void GalleryViewController::willRotateToInterfaceOrientation(InterfaceOrientation orientation,
                                                             double duration)
{
    GalleryScreen::willRotateToInterfaceOrientation(orientation, duration);
    setColumnsForOrientation(orientation);
    reloadData();
    placeCountLabel();
}

PictureDragSource *GalleryViewController::dragSource()
{
    if (!m_dragSource)
        m_dragSource = new PictureDragSource(
            [this, folder = m_documentsPath](QWidget *widget) {
                auto *thumb = qobject_cast<Button *>(widget);
                return thumb ? GalleryDetailViewController::draggedPicture(
                                   GalleryStore(folder), QString::asprintf("%i", thumb->tag()),
                                   screen().scale())
                             : PictureDragSource::Picture{};
            },
            *m_clock, this);
    return m_dragSource;
}

void GalleryViewController::loadPainting(int name)
{
    auto *detail = new GalleryDetailViewController(QStringLiteral("GalleryDetailView"),
                                                   m_documentsPath, *m_clock);
    detail->setScreen(screen());
    detail->setFilename(QString::asprintf("%i", name));
    detail->setPaintingViewController(m_painting.get());
    detail->setMailSettings(m_mailSettings, m_keyring);
    if (!pushScreen(detail, true))
        delete detail;
}
