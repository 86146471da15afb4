#pragma once

#include "platform/ImageDecoder.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WeakDelegate.h"

#include <QFileDialog>
#include <QPointer>

class ImagePickerControllerDelegate;

// The photo picker: a full-screen file dialog on the photo library's folder (PhotoLibrary),
// showing only pictures. A chosen file is decoded with the platform's limits (ImageDecoder); one
// that cannot be used is explained in an alert and the picker stays open for another choice, so
// that nothing changes. A decoded picture goes to the delegate, as does cancelling (the dialog's
// cancel button or Escape).
class ImagePickerController : public ViewController {
    Q_OBJECT
public:
    explicit ImagePickerController(QObject *parent = nullptr);
    ~ImagePickerController() override;

    ImagePickerControllerDelegate *delegate() const;
    void setDelegate(ImagePickerControllerDelegate *delegate);

    // The picker never edits; kept for its callers, who turn it off.
    bool allowsEditing() const { return m_allowsEditing; }
    void setAllowsEditing(bool allows) { m_allowsEditing = allows; }

    // The folder the dialog opens in: the photo library unless set.
    QString directory() const;
    void setDirectory(const QString &folder);

    QFileDialog *fileDialog() const { return m_fileDialog; }

    // What the dialog does with the file the user chose; also the way to hand a file in without
    // the dialog. True when the picture went to the delegate.
    bool pickFile(const QString &path);
    void cancel();

    // The user's message for a file that cannot be used.
    static QString messageForFailure(ImageDecoder::Failure failure);
    // The name filter of the dialog: the formats the decoder accepts, in either case.
    static QString nameFilter();

protected:
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

private:
    void dialogFinished(int result);

    WeakDelegate<ImagePickerControllerDelegate> m_delegate;
    QPointer<QFileDialog> m_fileDialog;
    QString m_directory;
    bool m_allowsEditing = false;
};
