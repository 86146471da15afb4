#include "gallery/GalleryViewController.h"

#include "gallery/GalleryDetailViewController.h"
#include "gallery/GalleryNavigationController.h"
#include "gallery/GalleryStore.h"
#include "gallery/PaintingCell.h"
#include "painting/PaintingViewController.h"
#include "platform/MainScreen.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Images.h"
#include "toolkit/ToolkitViewController.h"

#include <QLabel>
#include <QScrollArea>
#include <QScroller>
#include <QVBoxLayout>

GalleryViewController::GalleryViewController(QObject *parent) : GalleryScreen(QString(), parent)
{}

void GalleryViewController::loadView()
{
    auto *root = new QWidget;
    root->setObjectName(QStringLiteral("galleryView"));
    root->resize(MainScreen::bounds().toSize());
    setView(root);
}

void GalleryViewController::viewDidLoad()
{
    setTitle(QStringLiteral("沃拉画库"));
    QWidget *root = view();
    root->setAutoFillBackground(true);
    QPalette palette = root->palette();
    palette.setBrush(QPalette::Window, QBrush(Images::named(QStringLiteral("GalleryBg.png"))));
    root->setPalette(palette);

    m_tableView = new QScrollArea(root);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setFrameShape(QFrame::NoFrame);
    m_tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tableView->setWidgetResizable(true);
    m_tableView->viewport()->setAutoFillBackground(false);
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
    const Result<std::optional<QStringList>> index = GalleryStore().readIndex();
    if (!index.warning().isEmpty())
        qWarning("gallery: %s", qPrintable(index.warning()));
    // A missing index leaves what was read before, as an empty gallery does.
    if (index->has_value())
        m_galleryArray = *index;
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
    while (m_cells.size() < rows) {
        auto *cell = new PaintingCell(m_rowsView);
        cell->setObjectName(PaintingCell::kIdentifier);
        m_rowsLayout->insertWidget(int(m_cells.size()), cell);
        cell->show(); // at once, not when the layout gets round to it
        m_cells.append(cell);
    }
    const QStringList names = m_galleryArray.value_or(QStringList());
    for (int r = 0; r < rows; ++r) {
        PaintingCell *cell = m_cells.at(r);
        cell->setFixedSize(m_screenWidth, PaintingCell::kRowHeight);
        cell->setPaintings(names.mid(qsizetype(r) * m_columns, m_columns));
        cell->setColumns(m_columns);
        cell->setScreenWidth(m_screenWidth);
        cell->setGalleryViewDelegate(this);
        cell->loadRow();
    }
}

void GalleryViewController::loadFooterView()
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
    const int count = m_galleryArray ? int(m_galleryArray->size()) : 0;
    m_lbPaintingCount->setText(QStringLiteral("%1 个沃拉").arg(count));
    placeCountLabel();
    m_lbPaintingCount->show();
}

void GalleryViewController::placeCountLabel()
{
    if (m_lbPaintingCount)
        m_lbPaintingCount->setGeometry((m_screenWidth - 90) / 2, 5, 90, 30);
}

void GalleryViewController::willRotateToInterfaceOrientation(InterfaceOrientation orientation,
                                                             double duration)
{
    Q_UNUSED(duration)
    setColumnsForOrientation(orientation);
    reloadData();
    placeCountLabel();
}

void GalleryViewController::loadPainting(int name)
{
    auto *detail = new GalleryDetailViewController(QStringLiteral("GalleryDetailView"));
    detail->setFilename(QString::asprintf("%i", name));
    detail->setPaintingViewController(m_painting);
    detail->setMailSettings(m_mailSettings);
    if (!pushScreen(detail, true))
        delete detail;
}

GalleryNavigationController *GalleryViewController::openGallery(ToolkitViewController *toolkit,
                                                                PaintingViewController *painting)
{
    if (!toolkit)
        return nullptr;
    auto *navigation =
        toolkit->findChild<GalleryNavigationController *>(QString(), Qt::FindDirectChildrenOnly);
    if (!navigation) {
        auto *list = new GalleryViewController;
        navigation = new GalleryNavigationController(list, toolkit);
        navigation->setToolkitDelegate(toolkit);
    }
    if (auto *list = qobject_cast<GalleryViewController *>(navigation->viewControllers().value(0)))
        list->setPaintingViewController(painting);
    navigation->popToRootViewControllerAnimated(false);
    toolkit->presentModalViewController(navigation, true);
    return navigation;
}

bool GalleryViewController::saveToGallery(PaintingViewController *painting, QWidget *sheetParent)
{
    if (!painting)
        return false;
    const auto tell = [sheetParent](const QString &text) {
        auto *sheet = new ActionSheet(text, nullptr, QString(), QStringLiteral("确定"));
        sheet->showInView(sheetParent);
    };
    if (GalleryStore().isFull()) {
        tell(QStringLiteral("沃拉画库已满!请先删除再保存新的沃拉。"));
        return false;
    }
    if (const Result<> saved = painting->saveToGallery(); !saved) {
        tell(GalleryStore::SaveFailedMessage);
        return false;
    }
    tell(QStringLiteral("沃拉已成功保存至沃拉画库!"));
    return true;
}
