/*
 * Finds the print preview dialog that is visible and renders what it would print. A
 * high-resolution PDF printer is handed to the dialog's paintRequested signal, and the resulting
 * file is then rasterized.
 */
#include "PrintCapture.h"

#include "TestSupport.h"

#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTemporaryDir>

namespace testsupport {

QPrintPreviewDialog *shownPrintPreview()
{
    // The first visible preview among the top-level windows is answered; hidden ones are passed
    // over.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QPrintPreviewDialog *>(window);
            dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

QImage printedPage(QPrintPreviewDialog *dialog, int dpi)
{
    if (!dialog)
        return {};
    // The folder and its PDF are removed when the function returns, after the page has been read
    // into memory.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("printed.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    // As the dialog's print button hands its printer to the same signal.
    emit dialog->paintRequested(&printer);
    return rasterizePdf(pdf, dpi);
}

} // namespace testsupport
