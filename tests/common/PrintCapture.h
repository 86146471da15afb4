#pragma once

#include <QImage>

class QPrintPreviewDialog;

namespace testsupport {

// The print preview dialog on screen, if one is.
QPrintPreviewDialog *shownPrintPreview();

// What the dialog sends to a printer, as the first page of a PDF file read back at the given
// resolution; null when nothing could be printed or read.
QImage printedPage(QPrintPreviewDialog *dialog, int dpi = 30);

} // namespace testsupport
