#pragma once

#include "gallery/GalleryScreen.h"
#include "platform/mail/MailComposeViewControllerDelegate.h"
#include "platform/ui/ActionSheetDelegate.h"
#include "platform/ui/PictureDragSource.h"
#include "platform/ui/WeakDelegate.h"
#include "session/PaintingDelegate.h"

#include <QImage>
#include <QPointer>
#include <QStringList>

#include <optional>

class Button;
class GalleryImageView;
class GalleryStore;
class GestureClock;
class Keyring;
class UserDefaults;

// One painting of the gallery at full size, with paging to its neighbours, saving to the
// photo library, mailing, editing it again on the painting screen and deleting it.
class GalleryDetailViewController : public GalleryScreen,
                                    public ActionSheetDelegate,
                                    public MailComposeViewControllerDelegate {
    Q_OBJECT
public:
    enum : int { kActionSheetTag = 1, kEditSheetTag = 3, kDeleteSheetTag = 5 };

    // nibName: "GalleryDetailView" (the tall variant is chosen by the screen).
    // The entry shown comes from the gallery in documentsPath. A drag of the picture times a
    // finger's hold by `clock`, which must outlive the controller.
    GalleryDetailViewController(const QString &nibName, const QString &documentsPath,
                                GestureClock &clock, QObject *parent = nullptr);

    QString filename() const { return m_filename; }
    void setFilename(const QString &name) { m_filename = name; }
    QStringList galleryArray() const { return m_galleryArray; }

    void setPaintingViewController(PaintingDelegate *painting) { m_painting = painting; }
    // The settings the mail composer takes its account from and the keyring it keeps the
    // password in; without them no mail is sent from here.
    void setMailSettings(UserDefaults *settings, Keyring *keyring)
    {
        m_mailSettings = settings;
        m_keyring = keyring;
    }

    GalleryImageView *paintingView() const { return m_paintingView; }
    QWidget *toolbar() const { return m_toolbar; }
    Button *actionItem() const { return m_actionItem; }
    Button *previousItem() const { return m_previousItem; }
    Button *editItem() const { return m_editItem; }
    Button *nextItem() const { return m_nextItem; }
    Button *deleteItem() const { return m_deleteItem; }

    void loadPainting();
    std::optional<QString> previousFileName() const;
    std::optional<QString> nextFileName() const;
    // The painting with its background, as shown.
    static QImage createPaintingWithBgImage(const QImage &bgImage, const QImage &canvasImage);
    // A gallery entry's painting with its background, as a drag out of the app carries it; scale:
    // that of the screen the painting is read for.
    static PictureDragSource::Picture draggedPicture(const GalleryStore &store, const QString &name,
                                                     qreal scale);
    // Drags the painting shown out of the app.
    PictureDragSource *dragSource() const { return m_dragSource; }
    void rotateImageView();

    // The painting shown into the photo library, encoded and written beside the window under
    // the activity sign; a failure is said when the save has ended, a success silently.
    void saveToPhotoLibrary();
    bool isSavingToPhotoLibrary() const { return m_photoSavesRunning > 0; }
    // What the sign says while a save runs: the words of the painting screen's saves.
    static inline const QString kSavingText = QStringLiteral("正在保存……");

    void editPainting();
    void dismissFromController();
    void deletePainting();
    void displayComposerSheet();
    // The desktop's print dialog, with a preview, on the painting shown.
    void printPainting();
    // The HTML body of the mail.
    static QString mailBody();

    void actionSheetClickedButtonAtIndex(ActionSheet *actionSheet, int buttonIndex) override;
    void mailComposeControllerDidFinishWithResult(MailComposeViewController *controller,
                                                  MailComposeResult result) override;
    void didRotateFromInterfaceOrientation(InterfaceOrientation from) override;

signals:
    // A save into the photo library has ended; saved: the picture is there.
    void photoLibrarySaveEnded(bool saved);

public slots:
    void action();
    void previousAction();
    void nextAction();
    void editAction();
    void deleteAction();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void createToolbarItems();
    void showMessage(const QString &text);

    QString m_filename;
    QStringList m_galleryArray;
    WeakDelegate<PaintingDelegate> m_painting;
    UserDefaults *m_mailSettings = nullptr;
    QString m_documentsPath;
    GestureClock *m_clock;
    Keyring *m_keyring = nullptr;
    GalleryImageView *m_paintingView = nullptr;
    QWidget *m_toolbar = nullptr;
    Button *m_actionItem = nullptr;
    Button *m_previousItem = nullptr;
    Button *m_editItem = nullptr;
    Button *m_nextItem = nullptr;
    Button *m_deleteItem = nullptr;
    PictureDragSource *m_dragSource = nullptr;
    int m_photoSavesRunning = 0;
};
