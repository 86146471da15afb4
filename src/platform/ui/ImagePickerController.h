#pragma once

#include "platform/ImageDecoder.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WeakDelegate.h"

#include <QFileDialog>
#include <QPointer>
#include <QUrl>

class ImagePickerControllerDelegate;
class PictureLoader;

// The photo picker: a full-screen file dialog where the user's photos are (the folder of the
// last photo picked, else the Pictures folder), showing only pictures, as thumbnails, with the
// user's places beside them. A chosen file is decoded with the platform's limits (ImageDecoder); one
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

    static constexpr int kThumbnailSize = 48;
    // In editingInfo: the picture is a quick stand-in for the whole one, which follows.
    static inline const QString PreviewKey = QStringLiteral("preview");
    static constexpr int kPlacesWidth = 80;

    // The folder the dialog opens in: the one set, else the folder of the last photo picked
    // while the app runs (if it is still there), else the user's Pictures folder.
    QString directory() const;
    void setDirectory(const QString &folder);
    static QString lastFolder();
    static void setLastFolder(const QString &folder);
    // The places listed beside the files: home, Pictures, desktop, downloads, documents, the
    // app's own photos and the last folder, those that exist.
    static QList<QUrl> places();

    QFileDialog *fileDialog() const { return m_fileDialog; }

    // The way to hand a file in without the dialog: decoded at once, on the caller's thread.
    // True when the picture went to the delegate. No screen of the app uses it: the dialog's
    // choice goes through pickFileInBackground.
    bool pickFile(const QString &path);
    // What the dialog does with the file the user chose: the same, but a large photo decodes
    // beside the window, which stays usable. True when the picture went to the delegate or is
    // on its way there: first a quick stand-in (editingInfo holds PreviewKey), then the whole
    // picture, or, when it cannot be used after all, the message, with the dialog open again.
    bool pickFileInBackground(const QString &path);
    // The picture of a file the user named (in this dialog, or by opening it with the app from
    // the file manager): a link is followed to the file it names, then decoded with the limits.
    static Result<QImage, ImageDecoder::Failure> readPicture(const QString &path);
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
    void refuse(const QString &path, ImageDecoder::Failure failure, const QString &error);

    WeakDelegate<ImagePickerControllerDelegate> m_delegate;
    QPointer<QFileDialog> m_fileDialog;
    QString m_directory;
    PictureLoader *m_loader = nullptr;
    QString m_loadingPath;
    static inline QString s_lastFolder;
    bool m_allowsEditing = false;
};
