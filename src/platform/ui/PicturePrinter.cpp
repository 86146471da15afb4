#include "platform/ui/PicturePrinter.h"

#include <QApplication>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>

QRectF PicturePrinter::fitToPage(const QSizeF &picture, const QRectF &page)
{
    if (picture.isEmpty() || page.isEmpty())
        return {};
    const QSizeF size = picture.scaled(page.size(), Qt::KeepAspectRatio);
    QRectF placed(QPointF(), size);
    placed.moveCenter(page.center());
    return placed;
}

bool PicturePrinter::printPicture(QPrinter *printer, const QImage &picture)
{
    QPainter painter;
    if (!printer || !painter.begin(printer))
        return false;
    // The painter's origin is the printable area's corner, in the printer's device pixels.
    const QRectF page(QPointF(),
                      printer->pageLayout().paintRectPixels(printer->resolution()).size());
    QImage image = picture;
    // Placed by its pixels, whatever scale the screen gave it.
    image.setDevicePixelRatio(1.0);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(fitToPage(image.size(), page), image);
    return painter.end();
}

QPrintPreviewDialog *PicturePrinter::openPreview(const QImage &picture, QWidget *parent)
{
    // One print at a time: the shortcut pressed again (in the dialog too) brings the open one up.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *open = qobject_cast<QPrintPreviewDialog *>(window);
        if (open && open->objectName() == QLatin1String(kPreviewName) && open->isVisible()) {
            open->raise();
            open->activateWindow();
            return open;
        }
    }
    auto *dialog = new QPrintPreviewDialog(parent ? parent->window() : nullptr);
    dialog->setObjectName(QLatin1String(kPreviewName));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("打印"));
    dialog->printer()->setDocName(QStringLiteral("沃拉画"));
    // The dialog keeps its own copy: the painting may change or go while it is open.
    QObject::connect(dialog, &QPrintPreviewDialog::paintRequested, dialog,
                     [picture](QPrinter *printer) {
                         if (!printPicture(printer, picture))
                             qWarning("print: the page could not be drawn on the printer");
                     });
    // Roomy on a desktop, yet within the screen (which a scale of 2 halves).
    QSize size(720, 640);
    if (const QScreen *screen = dialog->screen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    dialog->resize(size);
    dialog->open();
    return dialog;
}
