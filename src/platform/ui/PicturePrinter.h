#pragma once

#include <QImage>
#include <QRectF>
#include <QSizeF>

class QPrintPreviewDialog;
class QPrinter;
class QWidget;

// Prints one picture through the desktop's print dialog (the printers the print system knows,
// or a PDF file): the dialog shows a preview of the page first; the picture fills as much of the
// page as it can, centred, with its proportions kept. Closing the dialog without printing prints
// nothing.
class PicturePrinter {
public:
    // Where a picture of this size goes on a page: as large as fits, centred. Empty for an
    // empty picture or page.
    static QRectF fitToPage(const QSizeF &picture, const QRectF &page);

    // Draws the picture fitted to the printer's printable area; false when the printer cannot
    // be drawn on (a PDF file that cannot be written, a printer gone).
    static bool printPicture(QPrinter *printer, const QImage &picture);

    // Opens the preview dialog on the picture over parent's window, without waiting for it; it
    // deletes itself when closed. Its object name is kPreviewName.
    static QPrintPreviewDialog *openPreview(const QImage &picture, QWidget *parent);
    static constexpr const char *kPreviewName = "printPreview";
};
