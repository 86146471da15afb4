/*
 * Shows one gallery entry read from the GalleryStore at documentsPath, composed over its
 * background. A toolbar of five buttons leads to paging, to action sheets whose tag routes the
 * answer in actionSheetClickedButtonAtIndex, and from there to saving, mailing, editing and
 * deleting. loadPainting is the common refresh: it re-reads the entry list, the picture, the title
 * and the enabled state of the paging buttons. It runs on each appearance, after paging and after
 * a delete. Photo-library saves either go through the painting delegate with a counter for the
 * activity sign, or run in place when there is no delegate.
 */
#include "gallery/GalleryDetailViewController.h"

#include "gallery/GalleryImageView.h"
#include "platform/PhotoLibrary.h"
#include "platform/UserDefaults.h"
#include "platform/mail/MailComposeViewController.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ActivityView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Images.h"
#include "platform/ui/PicturePrinter.h"
#include "platform/ui/ViewLoader.h"
#include "session/GalleryStore.h"
#include "session/MailComposition.h"

#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

GalleryDetailViewController::GalleryDetailViewController(const QString &nibName,
                                                         const QString &documentsPath,
                                                         GestureClock &clock, QObject *parent)
    : GalleryScreen(nibName, parent), m_documentsPath(documentsPath), m_clock(&clock)
{
    // Registered so the view loader can build the nib's "paintingView" outlet as a
    // GalleryImageView.
    ViewLoader::registerViewClass<GalleryImageView>(QStringLiteral("GalleryImageView"));
}

void GalleryDetailViewController::viewDidLoad()
{
    view()->setAttribute(Qt::WA_StyledBackground);
    m_paintingView = outlet<GalleryImageView>(QStringLiteral("paintingView"));
    Accessibility::describe(m_paintingView, QStringLiteral("画作"), QAccessible::Graphic);
    // The drag source builds its picture only when a drag starts, from the view's image at that
    // moment and the current m_filename.
    m_dragSource = new PictureDragSource(
        [this](QWidget *) {
            // What is shown is what goes: the entry is not read again.
            return PictureDragSource::Picture{m_paintingView ? m_paintingView->image() : QImage(),
                                              QStringLiteral("沃拉画-%1").arg(m_filename)};
        },
        *m_clock, this);
    m_dragSource->watch(m_paintingView);
    m_toolbar = outlet<QWidget>(QStringLiteral("toolbar"));
    if (m_toolbar)
        m_toolbar->setAttribute(Qt::WA_StyledBackground);
    // Runs after the toolbar outlet is looked up, since the buttons are laid into it.
    createToolbarItems();
}

void GalleryDetailViewController::viewWillAppear(bool animated)
{
    Q_UNUSED(animated)
    loadPainting();
    rotateImageView();
}

void GalleryDetailViewController::createToolbarItems()
{
    if (!m_toolbar)
        return;
    auto *layout = new QHBoxLayout(m_toolbar);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(0);
    // Each button is 44 x 44, gets its image at the screen's scale and a spoken name, and calls
    // the given slot on click.
    const auto item = [this](const char *image, const char *name, const char *spoken,
                             void (GalleryDetailViewController::*slot)()) {
        auto *button = new Button(m_toolbar);
        button->setObjectName(QLatin1String(name));
        button->setAccessibleName(QString::fromUtf8(spoken));
        button->setImage(Images::named(QLatin1String(image), screen().scale()));
        button->setFixedSize(44, 44);
        connect(button, &Button::clicked, this, slot);
        return button;
    };
    m_actionItem = item("action.png", "actionItem", "分享", &GalleryDetailViewController::action);
    m_previousItem = item("left_arrow.png", "previousItem", "上一幅",
                          &GalleryDetailViewController::previousAction);
    m_editItem = item("compose.png", "editItem", "编辑", &GalleryDetailViewController::editAction);
    m_nextItem =
        item("right_arrow.png", "nextItem", "下一幅", &GalleryDetailViewController::nextAction);
    m_deleteItem =
        item("trash.png", "deleteItem", "删除", &GalleryDetailViewController::deleteAction);
    // Order from left to right: share, previous, edit, next, delete; a stretch between each pair
    // spreads the five evenly.
    const Button *items[] = {m_actionItem, m_previousItem, m_editItem, m_nextItem, m_deleteItem};
    for (int i = 0; i < 5; ++i) {
        if (i > 0)
            layout->addStretch(1);
        layout->addWidget(const_cast<Button *>(items[i]));
    }
}

std::optional<QString> GalleryDetailViewController::previousFileName() const
{
    // indexOf gives -1 for a name not in the list, so a missing name has no previous, like the
    // first one.
    const qsizetype i = m_galleryArray.indexOf(m_filename);
    if (i <= 0)
        return std::nullopt;
    return m_galleryArray.at(i - 1);
}

std::optional<QString> GalleryDetailViewController::nextFileName() const
{
    const qsizetype i = m_galleryArray.indexOf(m_filename);
    // For the last entry, i + 1 equals the size, so there is no next.
    if (i < 0 || i + 1 >= m_galleryArray.size())
        return std::nullopt;
    return m_galleryArray.at(i + 1);
}

QImage GalleryDetailViewController::createPaintingWithBgImage(const QImage &bgImage,
                                                              const QImage &canvasImage)
{
    // With no painting, the background alone is returned, and it may be null too.
    if (canvasImage.isNull())
        return bgImage;
    // One pixel for each pixel of the painting: a finer picture would only be stretched. The
    // white of the painting screen's board lies under it all, as a mail's JPEG has no
    // transparency to show.
    QImage composed(canvasImage.size(), QImage::Format_ARGB32_Premultiplied);
    composed.fill(Qt::white);
    QPainter painter(&composed);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!bgImage.isNull()) {
        QImage bg = bgImage;
        bg.setDevicePixelRatio(1.0);
        // The background is drawn at its own pixel size from the top-left corner, over the white.
        painter.drawImage(QPointF(0, 0), bg);
    }
    QImage canvas = canvasImage;
    canvas.setDevicePixelRatio(1.0);
    // The target rect is the canvas's own size, so each canvas pixel lands on one pixel of the
    // result.
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(composed.size())), canvas);
    painter.end();
    return composed;
}

PictureDragSource::Picture GalleryDetailViewController::draggedPicture(const GalleryStore &store,
                                                                       const QString &name,
                                                                       qreal scale)
{
    // The same composition as the detail view shows, so a dragged picture matches what is on
    // screen.
    const QImage canvas = store.painting(name, scale);
    if (canvas.isNull())
        return {};
    return {createPaintingWithBgImage(store.background(name), canvas),
            QStringLiteral("沃拉画-%1").arg(name)};
}

void GalleryDetailViewController::loadPainting()
{
    // Forces the view, and so the outlets from viewDidLoad, to exist before they are used.
    view();
    const GalleryStore store(m_documentsPath);
    m_galleryArray = store.entries();
    const QImage bg = store.background(m_filename);
    const QImage canvas = store.painting(m_filename, screen().scale());
    if (m_paintingView)
        m_paintingView->setImage(createPaintingWithBgImage(bg, canvas));
    // The title counts from one, so the third of five entries reads "3 / 5"; a name missing from
    // the list shows "0 / n".
    setTitle(QStringLiteral("%1 / %2")
                 .arg(m_galleryArray.indexOf(m_filename) + 1)
                 .arg(m_galleryArray.size()));
    // The paging buttons are enabled only where a neighbour exists in the freshly read list.
    if (m_previousItem)
        m_previousItem->setEnabled(previousFileName().has_value());
    if (m_nextItem)
        m_nextItem->setEnabled(nextFileName().has_value());
}

void GalleryDetailViewController::printPainting()
{
    if (m_paintingView && !m_paintingView->image().isNull())
        PicturePrinter::openPreview(m_paintingView->image(), view());
}

void GalleryDetailViewController::rotateImageView()
{
    if (!m_paintingView)
        return;
    // The painting keeps its place on the device's screen while bar and title turn.
    switch (interfaceOrientation()) {
    case InterfaceOrientation::LandscapeRight:
        m_paintingView->setRotation(3.0 * M_PI / 2.0);
        break;
    case InterfaceOrientation::LandscapeLeft:
        m_paintingView->setRotation(M_PI / 2.0);
        break;
    default:
        m_paintingView->setRotation(0.0);
        break;
    }
}

void GalleryDetailViewController::didRotateFromInterfaceOrientation(InterfaceOrientation)
{
    rotateImageView();
}

void GalleryDetailViewController::previousAction()
{
    // Pages only when a neighbour exists; otherwise the click does nothing.
    if (const std::optional<QString> name = previousFileName()) {
        m_filename = *name;
        loadPainting();
    }
}

void GalleryDetailViewController::nextAction()
{
    if (const std::optional<QString> name = nextFileName()) {
        m_filename = *name;
        loadPainting();
    }
}

void GalleryDetailViewController::action()
{
    auto *sheet = new ActionSheet(QString(), this, QStringLiteral("取消"), QString(),
                                  {QStringLiteral("保存到相簿"), QStringLiteral("Email给朋友")});
    // The tag tells actionSheetClickedButtonAtIndex which sheet answered; index 0 saves and index
    // 1 mails.
    sheet->setTag(kActionSheetTag);
    sheet->showInView(view());
}

void GalleryDetailViewController::editAction()
{
    auto *sheet = new ActionSheet(QStringLiteral("你确定要放弃当前的沃拉画?"), this,
                                  QStringLiteral("取消"), QString(), {QStringLiteral("编辑")});
    sheet->setTag(kEditSheetTag);
    sheet->showInView(view());
}

void GalleryDetailViewController::deleteAction()
{
    auto *sheet = new ActionSheet(QString(), this, QStringLiteral("取消"), QStringLiteral("删除"));
    sheet->setTag(kDeleteSheetTag);
    sheet->showInView(view());
}

void GalleryDetailViewController::showMessage(const QString &text)
{
    // No delegate is given, so dismissing the message calls nothing back.
    auto *sheet = new ActionSheet(text, nullptr, QString(), QStringLiteral("确定"));
    sheet->showInView(view());
}

void GalleryDetailViewController::actionSheetClickedButtonAtIndex(ActionSheet *actionSheet,
                                                                  int buttonIndex)
{
    // The answer is routed by the tag set when the sheet was made; an untagged sheet such as a
    // message is ignored.
    switch (actionSheet->tag()) {
    case kActionSheetTag:
        if (buttonIndex == 0) {
            saveToPhotoLibrary();
        } else if (buttonIndex == 1) {
            displayComposerSheet();
        }
        break;
    case kEditSheetTag:
        if (buttonIndex == 0) {
            // The picture is handed to the painting screen first, and then the gallery's container
            // is closed.
            editPainting();
            dismissFromController();
        }
        break;
    case kDeleteSheetTag:
        // On the delete sheet, index 0 is taken as the choice to go ahead.
        if (buttonIndex == 0)
            deletePainting();
        break;
    default:
        break;
    }
}

void GalleryDetailViewController::saveToPhotoLibrary()
{
    // The picture shown is the view's own, shared with the worker: a later change to the view
    // replaces it, never writes into it.
    const QImage shown = m_paintingView ? m_paintingView->image() : QImage();
    // The saves go the painting screen's way, which the app waits for when it ends; without
    // one the save is made in place.
    PaintingDelegate *painting = m_painting.get();
    if (!painting) {
        const Result<QString> saved = PhotoLibrary::save(shown);
        if (!saved) {
            qWarning("gallery: cannot save to the photo library: %s", qPrintable(saved.error()));
            showMessage(PhotoLibrary::SaveFailedMessage);
        }
        emit photoLibrarySaveEnded(saved.ok());
        return;
    }
    QPointer<QWidget> cover = view();
    // The sign goes up only for the first of any overlapping saves.
    if (m_photoSavesRunning++ == 0)
        ActivityView::activityViewForView(cover, kSavingText);
    painting->savePictureToCameraRollInBackground(
        shown, [this, self = QPointer(this), cover](const Result<> &saved) {
            if (!self)
                return;
            // Saves queue one behind the other: the sign stays until the last has ended.
            if (--m_photoSavesRunning == 0 && cover)
                ActivityView::removeView(cover);
            if (!saved) {
                qWarning("gallery: cannot save to the photo library: %s",
                         qPrintable(saved.error()));
                showMessage(PhotoLibrary::SaveFailedMessage);
            }
            emit photoLibrarySaveEnded(saved.ok());
        });
}

void GalleryDetailViewController::editPainting()
{
    const GalleryStore store(m_documentsPath);
    const QImage bg = store.background(m_filename);
    // The painting is read again from the store at the screen's scale rather than taken from the
    // view, and the background goes with it.
    const QImage painting = store.painting(m_filename, screen().scale());
    if (painting.isNull()) {
        showMessage(QStringLiteral("这张沃拉画无法读取。"));
        return;
    }
    if (m_painting)
        m_painting->resetPaintingWithImage(painting, bg);
}

void GalleryDetailViewController::dismissFromController()
{
    closeContainer();
}

void GalleryDetailViewController::deletePainting()
{
    // The neighbours are taken before the delete, while m_filename still has its place in
    // m_galleryArray.
    const std::optional<QString> previous = previousFileName();
    const std::optional<QString> next = nextFileName();
    const GalleryStore store(m_documentsPath);
    if (const Result<> deleted = store.deleteEntry(m_galleryArray, m_filename); !deleted) {
        qWarning("gallery: cannot delete %s: %s", qPrintable(m_filename),
                 qPrintable(deleted.error()));
        showMessage(QStringLiteral("无法删除这张沃拉画。请检查文稿文件夹的权限后再试。"));
        return;
    }
    // The next entry is preferred and the previous one is the fallback; with neither, the name is
    // left as it is.
    if (next)
        m_filename = *next;
    else if (previous)
        m_filename = *previous;
    // With no entries left there is nothing to show, so the screen is popped instead of reloaded.
    if (m_galleryArray.isEmpty()) {
        popScreen(true);
        return;
    }
    loadPainting();
}

QString GalleryDetailViewController::mailBody()
{
    return MailComposition::galleryBody();
}

void GalleryDetailViewController::displayComposerSheet()
{
    // A composer is made only when both the mail settings and the keyring were given.
    MailComposeViewController *composer =
        m_mailSettings && m_keyring ? MailComposeViewController::create(*m_mailSettings, *m_keyring)
                                    : nullptr;
    // No way to send mail from here (or no settings to send it with): the choice does nothing.
    if (!composer)
        return;
    composer->setMailComposeDelegate(this);
    composer->setSubject(MailComposition::kMailSubject);
    // The attachment is built from the picture on screen, with the same composition the view
    // shows.
    composer->addAttachmentData(
        MailComposition::attachment(m_paintingView ? m_paintingView->image() : QImage()),
        MailComposition::kAttachmentType, MailComposition::kAttachmentName);
    composer->setMessageBody(mailBody(), true);
    // When no container takes the composer, its view is shown on its own.
    if (!presentOverContainer(composer, true))
        composer->view()->show();
}

void GalleryDetailViewController::mailComposeControllerDidFinishWithResult(
    MailComposeViewController *controller, MailComposeResult result)
{
    Q_UNUSED(result)
    if (!dismissFromContainer(controller))
        controller->deleteLater();
}
