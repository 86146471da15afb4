/*
 * Runs the More panel. The table comes from the static kTable, and reloadData rebuilds it as
 * header labels and reused ImageCells in one vertical layout; each cell's selected signal leads
 * through didSelectRowAtIndexPath to the share, mail, save, gallery, print, help and about
 * actions. The eye-dropper Switch is one widget, moved into the settings row on each rebuild, and
 * its value is kept in the AppHub. The painting is reached through painting(), which yields
 * nullptr once a QObject-based delegate is gone. Saves run in the background under an activity
 * cover and report through tell(). reloadData does nothing until viewDidLoad has created m_rows.
 */
#include "sharing/MoreToolViewController.h"

#include "session/GallerySession.h"
#include "session/MailComposition.h"
#include "session/AppHub.h"
#include "session/PaintingDelegate.h"
#include "platform/PhotoLibrary.h"
#include "platform/UserDefaults.h"
#include "platform/mail/MailComposeViewController.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ActivityView.h"
#include "platform/ui/Images.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PicturePrinter.h"
#include "platform/ui/Switch.h"
#include "sharing/ImageCell.h"

#include <QPointer>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QVBoxLayout>

#include <array>

namespace {

// text and icon are UTF-8 strings converted when a cell is configured; disclosure adds the chevron
// accessory.
struct Row {
    const char *text;
    const char *icon;
    bool disclosure;
};

// A section has four row slots; count says how many of them are real, and numberOfRowsInSection
// never shows the rest.
struct SectionRows {
    const char *header;
    std::array<Row, 4> rows;
    int count;
};

// The table: sections with their headers, and each row's text, icon and disclosure mark.
const SectionRows kTable[] = {
    {"分享",
     {{{"分享至微信", "cell-wechat.png", false},
       {"分享至新浪微博", "cell-weibo.png", false},
       {"分享至腾讯微博", "cell-qqweibo.png", false},
       {"Email给朋友", "cell-email.png", false}}},
     4},
    {"保存",
     {{{"保存到相簿", "cell-photos.png", false},
       {"保存到沃拉画库", "cell-save.png", false},
       {"沃拉画库", "cell-gallery.png", true},
       {"打印", "cell-print.png", false}}},
     4},
    {"设置", {{{"取色器", "cell-eyedropper.png", false}}}, 1},
    {"", {{{"帮助", "cell-help.png", true}}}, 1},
    {"", {{{"关于开发者", "cell-about.png", true}}}, 1},
};
// The table has five sections. Their order is what the Section constants in
// didSelectRowAtIndexPath are compared against, so reordering kTable changes which action a row
// runs.
constexpr int kSectionCount = int(std::size(kTable));

// In the cell's own coordinates: y 10 centres the 24-pixel-high switch in a 44-pixel row, since
// (44-24)/2 = 10.
const QRect kSwitchFrame(210, 10, 52, 24);
constexpr int kHeaderHeight = 34;
// Sections without a title get this shorter spacer header instead of kHeaderHeight.
constexpr int kEmptyHeaderHeight = 16;

} // namespace

MoreToolViewController::MoreToolViewController(AppHub *hub, UserDefaults &settings,
                                               Keyring &keyring, UrlOpener &urlOpener,
                                               const QString &documentsPath, const QString &nibName,
                                               QObject *parent)
    : ViewController(nibName, parent), m_hub(hub), m_settings(settings), m_keyring(keyring),
      m_urlOpener(urlOpener), m_documentsPath(documentsPath)
{
    navigationItem()->setTitle(QStringLiteral("更多"));
}

// While the switch sits in a cell, Qt deletes it with that cell; only an unparented switch needs
// deleting here. m_sw is a QPointer, so a switch already gone is skipped.
MoreToolViewController::~MoreToolViewController()
{
    // Between reloads the switch belongs to no cell.
    if (m_sw && !m_sw->parent())
        delete m_sw.data();
}

void MoreToolViewController::setPaintingDelegate(PaintingDelegate *delegate)
{
    m_paintingDelegate = delegate;
    // A QObject delegate can be watched by a QPointer; a delegate that is not a QObject cannot be,
    // and the flag records which case applies.
    m_paintingDelegateGuard = dynamic_cast<QObject *>(delegate);
    m_paintingDelegateIsObject = m_paintingDelegateGuard != nullptr;
}

PaintingDelegate *MoreToolViewController::painting() const
{
    // If a QObject delegate has been destroyed, the guard is null while the flag is true, so
    // nullptr is returned. A delegate that is not a QObject is always returned as stored.
    return m_paintingDelegateIsObject && !m_paintingDelegateGuard ? nullptr : m_paintingDelegate;
}

bool MoreToolViewController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation) const
{
    return true;
}

void MoreToolViewController::willRotateToInterfaceOrientation(InterfaceOrientation orientation,
                                                              double duration)
{
    ViewController::willRotateToInterfaceOrientation(orientation, duration);
    // A rotation rebuilds the whole table through reloadData.
    reloadData();
}

// ---------------------------------------------------------------------------------------------
// View

void MoreToolViewController::viewDidLoad()
{
    QWidget *root = view();
    // A table from the loaded view description is preferred; otherwise a new scroll area is made
    // over the root.
    m_tableView = outlet<QScrollArea>(QStringLiteral("tableView"));
    if (!m_tableView) {
        m_tableView = new QScrollArea(root);
        m_tableView->setGeometry(root->rect());
    }
    // The table follows its container's size.
    if (!root->layout()) {
        auto *fill = new QVBoxLayout(root);
        fill->setContentsMargins(0, 0, 0, 0);
        fill->addWidget(m_tableView);
    }
    // A resizable widget keeps the content as wide as the viewport, which is why there is no
    // horizontal scroll bar.
    m_tableView->setWidgetResizable(true);
    m_tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes no focus, so Tab and the arrow keys move between the cells.
    m_tableView->setFocusPolicy(Qt::NoFocus);
    m_tableView->verticalScrollBar()->setAccessibleName(QStringLiteral("滚动"));
    // Lets a touch drag scroll the table.
    QScroller::grabGesture(m_tableView->viewport(), QScroller::TouchGesture);

    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("tableContent"));
    m_rows = new QVBoxLayout(m_content);
    m_rows->setContentsMargins(10, 0, 10, 0);
    m_rows->setSpacing(0);
    m_tableView->setWidget(m_content);

    // The footer is a child of m_content, so it survives reloads; reloadData adds it back after
    // the last section.
    m_footerView = new QWidget(m_content);
    m_footerView->setObjectName(QStringLiteral("tableFooterView"));
    m_footerView->setFixedHeight(kFooterHeight);

    // Created without a parent; reloadData places it into the settings cell.
    m_sw = new Switch;
    m_sw->setObjectName(QStringLiteral("sw"));
    m_sw->setAccessibleName(QStringLiteral("取色器开关"));
    m_sw->resize(kSwitchFrame.size());
    connect(m_sw, &QAbstractButton::clicked, this, &MoreToolViewController::switchAction);
    reloadData();
}

void MoreToolViewController::viewWillAppear(bool animated)
{
    Q_UNUSED(animated)
    if (AppHub *hub = m_hub)
        m_eyedropperEnabled = hub->eyeDropperEnabled();
    if (m_sw)
        m_sw->setOn(m_eyedropperEnabled);
}

int MoreToolViewController::numberOfSectionsInTableView() const
{
    return kSectionCount;
}

int MoreToolViewController::numberOfRowsInSection(int section) const
{
    return section >= 0 && section < kSectionCount ? kTable[section].count : 0;
}

QString MoreToolViewController::titleForHeaderInSection(int section) const
{
    return section >= 0 && section < kSectionCount ? QString::fromUtf8(kTable[section].header)
                                                   : QString();
}

ImageCell *MoreToolViewController::cellForRowAtIndexPath(int section, int row) const
{
    // Rows are numbered across sections: section 1, row 2 gives 4 + 2 = 6, the seventh cell.
    if (section < 0 || section >= kSectionCount || row < 0 || row >= kTable[section].count)
        return nullptr;
    int index = row;
    for (int s = 0; s < section; ++s)
        index += kTable[s].count;
    // Before the first reload, or past the end of m_cells, the result is nullptr.
    return m_cells.value(index, nullptr);
}

ImageCell *MoreToolViewController::dequeueReusableCell(int index)
{
    // Takes cells that reloadData put back in order from the front, so a rebuild of the same table
    // gives each row its former cell. Only a new cell gets the "row" property.
    if (!m_reusable.isEmpty())
        return m_reusable.takeFirst();
    auto *cell = new ImageCell(kCellIdentifier, m_content);
    cell->setProperty("row", index);
    return cell;
}

ImageCell *MoreToolViewController::configureCell(int section, int row)
{
    // The size of m_cells is the flat index of the cell being added, because reloadData appends
    // cells in order.
    ImageCell *cell = dequeueReusableCell(int(m_cells.size()));
    // Drops the connection left from the cell's previous row, so a reused cell never also runs its
    // old action.
    cell->disconnect(this);
    const Row &data = kTable[section].rows[size_t(row)];
    // Reset first, because a reused cell may still carry the chevron from its previous row.
    cell->setAccessoryType(ImageCell::Accessory::None);
    cell->setRowText(QString::fromUtf8(data.text));
    cell->setRowImage(Images::named(QString::fromUtf8(data.icon), screen().scale()));
    if (data.disclosure)
        cell->setAccessoryType(ImageCell::Accessory::DisclosureIndicator);
    if (section == SectionSettings && m_sw) {
        m_sw->setParent(cell);
        m_sw->setGeometry(kSwitchFrame);
        m_sw->show();
    }
    // Clears a highlight the cell may still carry from its previous use.
    cell->setHighlighted(false);
    connect(cell, &ImageCell::selected, this,
            [this, section, row] { didSelectRowAtIndexPath(section, row); });
    return cell;
}

void MoreToolViewController::reloadData()
{
    if (!m_rows)
        return;
    // Emptying the layout frees the layout items, including the stretch, but not their widgets:
    // only header labels are destroyed, while cells and the footer are kept.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        // Headers are made again; cells wait to be reused.
        if (QWidget *widget = item->widget(); widget && widget->property("header").toBool())
            widget->deleteLater();
        delete item;
    }
    m_reusable += m_cells;
    m_cells.clear();
    // Detached so that the switch lives only in the cell configureCell chooses for it.
    if (m_sw)
        m_sw->setParent(nullptr);
    for (int section = 0; section < numberOfSectionsInTableView(); ++section) {
        const QString title = titleForHeaderInSection(section);
        auto *header = new QLabel(title, m_content);
        header->setProperty("header", true);
        header->setFixedHeight(title.isEmpty() ? kEmptyHeaderHeight : kHeaderHeight);
        header->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        header->setContentsMargins(10, 0, 0, 6);
        header->setStyleSheet(
            QStringLiteral("color: #4c566c; font-weight: bold; font-size: 17px;"));
        m_rows->addWidget(header);
        for (int row = 0; row < numberOfRowsInSection(section); ++row) {
            ImageCell *cell = configureCell(section, row);
            // A fixed height keeps every row at 44 pixels whatever the layout would give it.
            cell->setFixedHeight(ImageCell::kRowHeight);
            m_rows->addWidget(cell);
            cell->show();
            m_cells.append(cell);
        }
    }
    m_rows->addWidget(m_footerView);
    // Footer and stretch come last, so the rows stay packed at the top.
    m_rows->addStretch(1);
    // Cells left in the pool are still children of m_content and would show at their old places
    // unless hidden.
    for (ImageCell *unused : std::as_const(m_reusable))
        unused->hide();
    m_content->setStyleSheet(QStringLiteral("#tableContent { background: #dfe3ea; }"));
}

void MoreToolViewController::didSelectRowAtIndexPath(int section, int row)
{
    // Deselected first, as the rows only act.
    if (ImageCell *cell = cellForRowAtIndexPath(section, row))
        cell->setHighlighted(false);
    switch (section) {
    case SectionShare:
        switch (row) {
        case 0:
            uploadToWechat();
            break;
        case 1:
            uploadToWeibo();
            break;
        case 2:
            uploadToQQWeibo();
            break;
        case 3:
            displayComposerSheet();
            break;
        default:
            break;
        }
        break;
    case SectionSave:
        switch (row) {
        case 0:
            saveToCameraRoll();
            break;
        case 1:
            saveToGallery();
            break;
        case 2:
            openGallery();
            break;
        case 3:
            print();
            break;
        default:
            break;
        }
        break;
    case SectionHelp:
        openHelp();
        break;
    case SectionAbout:
        openAbout();
        break;
    // The settings section falls here.
    default:
        // The eye-dropper row carries the switch; the row itself does nothing.
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Rows

void MoreToolViewController::switchAction()
{
    if (!m_sw)
        return;
    m_eyedropperEnabled = m_sw->isOn();
    if (AppHub *hub = m_hub)
        hub->setEyeDropperEnabled(m_eyedropperEnabled);
}

void MoreToolViewController::uploadToWechat()
{
    AppHub *hub = m_hub;
    if (!hub)
        return;
    if (hub->wechatReq())
        hub->respToWechat();
    else
        hub->uploadToWechat();
}

void MoreToolViewController::uploadToWeibo()
{
    AppHub *hub = m_hub;
    if (!hub)
        return;
    if (hub->weiboReq())
        hub->respToWeibo();
    else
        hub->uploadToWeibo();
}

void MoreToolViewController::uploadToQQWeibo()
{
    PaintingDelegate *painting = this->painting();
    if (!painting)
        return;
    const QImage thumb = painting->getThumbImage();
    const QImage image = painting->getCanvasImageWithBg();
    if (!m_screens.qqWeibo)
        return;
    ViewController *composer = m_screens.qqWeibo(thumb, image);
    if (!composer)
        return;
    // The panel owns the composer; a previous one is deleted later, so only one is kept.
    composer->setParent(this);
    if (m_qqWeiboViewController)
        m_qqWeiboViewController->deleteLater();
    m_qqWeiboViewController = composer;
    presentModalViewController(composer, true);
}

QString MoreToolViewController::mailBody()
{
    return MailComposition::paintingBody();
}

void MoreToolViewController::displayComposerSheet()
{
    PaintingDelegate *painting = this->painting();
    if (!painting)
        return;
    // An earlier mail composer that is no longer on screen is deleted before a new one is made.
    if (m_composer && !m_composer->view()->isVisible())
        delete m_composer.data();
    MailComposeViewController *composer =
        MailComposeViewController::create(m_settings, m_keyring, this);
    // No way to send mail from here: the row does nothing.
    if (!composer)
        return;
    m_composer = composer;
    composer->setMailComposeDelegate(this);
    composer->setSubject(MailComposition::kMailSubject);
    // For a null canvas image the attachment data is empty.
    composer->addAttachmentData(MailComposition::attachment(painting->getCanvasImageWithBg()),
                                MailComposition::kAttachmentType, MailComposition::kAttachmentName);
    // The body carries a line break and an anchor, so it is passed as HTML.
    composer->setMessageBody(mailBody(), true);
    presentModalViewController(composer, true);
}

void MoreToolViewController::mailComposeControllerDidFinishWithResult(
    MailComposeViewController *controller, MailComposeResult result)
{
    Q_UNUSED(controller)
    Q_UNUSED(result)
    dismissModalViewControllerAnimated(true);
}

void MoreToolViewController::saveToCameraRoll()
{
    PaintingDelegate *painting = this->painting();
    if (!painting)
        return;
    // The cover is held by a QPointer, so a view destroyed while the save runs is not touched.
    QPointer<QWidget> cover = sheetParent();
    ActivityView::activityViewForView(cover, kSavingText);
    painting->saveToCameraRollInBackground(
        [this, self = QPointer(this), cover](const Result<> &saved) {
            if (cover)
                ActivityView::removeView(cover);
            if (!self)
                return;
            if (!saved) {
                qWarning("more: cannot save to the photo library: %s", qPrintable(saved.error()));
                // false makes tell show the plain alert rather than the confirmation sheet.
                tell(PhotoLibrary::SaveFailedMessage, false);
                return;
            }
            tell(QStringLiteral("沃拉已成功保存至相簿!"), true);
        });
}

GallerySession *MoreToolViewController::gallerySession()
{
    // Made on first use and parented to the panel, so every later gallery save uses the same
    // session.
    if (!m_gallerySession)
        m_gallerySession = new GallerySession(m_documentsPath, this);
    return m_gallerySession;
}

void MoreToolViewController::saveToGallery()
{
    PaintingDelegate *painting = this->painting();
    if (!painting)
        return;
    QPointer<QWidget> cover = sheetParent();
    ActivityView::activityViewForView(cover, kSavingText);
    gallerySession()->savePaintingInBackground(
        painting, [this, self = QPointer(this), cover](const GallerySession::Answer &answer) {
            if (cover)
                ActivityView::removeView(cover);
            if (self)
                tell(answer.message, answer.saved());
        });
}

void MoreToolViewController::print()
{
    PaintingDelegate *painting = this->painting();
    if (!painting)
        return;
    PicturePrinter::openPreview(painting->getCanvasImageWithBg(), view());
}

QWidget *MoreToolViewController::sheetParent()
{
    NavigationController *navigation = navigationController();
    // Covers and sheets go over the navigation controller's view when there is one, so they cover
    // the whole navigation stack.
    return navigation ? navigation->view() : view();
}

void MoreToolViewController::tell(const QString &message, bool destructive)
{
    // A confirmation is the action sheet with its one destructive button; a failure is the alert
    // with its one plain button.
    auto *sheet = destructive ? new ActionSheet(message, nullptr, QString(), QStringLiteral("确定"))
                              : new ActionSheet(message, this, QStringLiteral("确定"), QString());
    sheet->setObjectName(QStringLiteral("moreMessage"));
    sheet->showInView(sheetParent());
}

void MoreToolViewController::actionSheetClickedButtonAtIndex(ActionSheet *, int)
{
    // The sheets only inform.
}

void MoreToolViewController::openGallery(bool animated)
{
    NavigationController *navigation = navigationController();
    if (!navigation)
        return;
    // The gallery screen is made once and reused; it is parented to the panel only if the factory
    // gave it no parent.
    if (!m_galleryViewController && m_screens.gallery) {
        m_galleryViewController = m_screens.gallery();
        if (m_galleryViewController && !m_galleryViewController->parent())
            m_galleryViewController->setParent(this);
    }
    if (!m_galleryViewController)
        return;
    navigation->pushViewController(m_galleryViewController, animated);
}

void MoreToolViewController::openHelp()
{
    NavigationController *navigation = navigationController();
    if (!navigation || !m_screens.help)
        return;
    // A new help screen is asked for on every tap.
    if (ViewController *help = m_screens.help())
        navigation->pushViewController(help, true);
}

void MoreToolViewController::openAbout()
{
    NavigationController *navigation = navigationController();
    if (!navigation || !m_screens.about)
        return;
    const UserDefaults &store = settings();
    QString storeHost = store.objectForKey(kStoreHostKey).toString().trimmed();
    // A missing or blank stored host falls back to the host part of kAppLink.
    if (storeHost.isEmpty())
        storeHost = QUrl(MailComposition::kAppLink).host();
    // A missing about URL setting becomes an empty QUrl, which is passed on unchanged.
    if (ViewController *about =
            m_screens.about(QUrl(store.objectForKey(kAboutUrlKey).toString().trimmed()), storeHost))
        navigation->pushViewController(about, true);
}
