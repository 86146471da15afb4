#pragma once

#include "platform/mail/MailComposeViewController.h"
#include "session/GallerySession.h"
#include "platform/ui/ActionSheetDelegate.h"
#include "platform/ui/Switch.h"
#include "platform/ui/ViewController.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

class AppHub;

class ImageCell;
class PaintingDelegate;
class QScrollArea;
class QVBoxLayout;

class Keyring;
class UrlOpener;
class UserDefaults;

// The More panel: a table of commands over the painting, in the toolkit's navigation container.
// Sharing (WeChat, Sina Weibo, Tencent Weibo, e-mail), saving (photo library, gallery), the
// gallery list, printing, the eye-dropper switch, help and about. It works on the painting through
// its painting delegate and reaches the app through the hub.
class MoreToolViewController : public ViewController,
                               public ActionSheetDelegate,
                               public MailComposeViewControllerDelegate {
    Q_OBJECT
public:
    static inline const QString kCellIdentifier = QStringLiteral("MyImageCellIdentifier");
    static constexpr int kFooterHeight = 30;
    // The rows' sections, in table order.
    enum Section : int { SectionShare, SectionSave, SectionSettings, SectionHelp, SectionAbout };
    // Settings: the about page's address, and the host of the application store's links
    // (defaults to the host of the app's own store page).
    static inline const QString kAboutUrlKey = QStringLiteral("AppAboutURL");
    static inline const QString kStoreHostKey = QStringLiteral("AppStoreHost");

    // The screens the rows open, which other folders make: whoever builds the panel hands their
    // makers in. A row whose maker is missing does nothing.
    struct Screens {
        // The gallery list, made once and kept.
        std::function<ViewController *()> gallery;
        std::function<ViewController *()> help;
        std::function<ViewController *(const QUrl &aboutUrl, const QString &storeHost)> about;
        // The Tencent Weibo composer on the painting's thumbnail and picture.
        std::function<ViewController *(const QImage &thumb, const QImage &image)> qqWeibo;
    };

    // nibName: "MoreToolView-568h" on every screen.
    // The settings (mail, the about page, the networks), the keyring and the way to other
    // applications must outlive the panel; the gallery is kept in documentsPath.
    MoreToolViewController(AppHub *hub, UserDefaults &settings, Keyring &keyring,
                           UrlOpener &urlOpener, const QString &documentsPath,
                           const QString &nibName = QStringLiteral("MoreToolView-568h"),
                           QObject *parent = nullptr);
    ~MoreToolViewController() override;

    PaintingDelegate *paintingDelegate() const { return m_paintingDelegate; }
    void setPaintingDelegate(PaintingDelegate *delegate);
    UserDefaults &settings() const { return m_settings; }
    void setScreens(Screens screens) { m_screens = std::move(screens); }
    // Where the gallery row saves; a session of the documents folder's gallery when unset.
    void setGallerySession(GallerySession *session) { m_gallerySession = session; }
    GallerySession *gallerySession();

    Switch *sw() const { return m_sw; }
    bool eyedropperEnabled() const { return m_eyedropperEnabled; }
    ViewController *galleryViewController() const { return m_galleryViewController; }
    ViewController *qqWeiboViewController() const { return m_qqWeiboViewController; }
    QScrollArea *tableView() const { return m_tableView; }
    QWidget *tableFooterView() const { return m_footerView; }

    // --- the table ---
    int numberOfSectionsInTableView() const;
    int numberOfRowsInSection(int section) const;
    QString titleForHeaderInSection(int section) const;
    // The row's cell as the table shows it; nullptr outside the table.
    ImageCell *cellForRowAtIndexPath(int section, int row) const;
    void didSelectRowAtIndexPath(int section, int row);
    void reloadData();

    // --- the rows' actions ---
    void uploadToWechat();
    void uploadToWeibo();
    void uploadToQQWeibo();
    void displayComposerSheet();
    // Both saves encode and write beside the window, under the activity sign; the message
    // follows when the save has ended.
    void saveToCameraRoll();
    void saveToGallery();
    static inline const QString kSavingText = QStringLiteral("正在保存……");
    // The desktop's print dialog, with a preview, on the painting and its background.
    void print();
    // Pushes the gallery list; the app's shortcut opens it this way too, without the slide.
    void openGallery(bool animated = true);
    void openHelp();
    void openAbout();
    void switchAction();

    // The e-mail's HTML body.
    static QString mailBody();

    void mailComposeControllerDidFinishWithResult(MailComposeViewController *controller,
                                                  MailComposeResult result) override;
    void actionSheetClickedButtonAtIndex(ActionSheet *actionSheet, int buttonIndex) override;

    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const override;
    void willRotateToInterfaceOrientation(InterfaceOrientation orientation,
                                          double duration = 0.0) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    // The app's settings and the only way to change the brush; handed down by whoever makes this.
    AppHub *m_hub = nullptr;
    // The painting screen while it lives.
    PaintingDelegate *painting() const;
    ImageCell *dequeueReusableCell(int index);
    ImageCell *configureCell(int section, int row);
    // A short message sheet over the whole navigation stack.
    void tell(const QString &message, bool destructive);
    QWidget *sheetParent();

    PaintingDelegate *m_paintingDelegate = nullptr;
    QPointer<QObject> m_paintingDelegateGuard;
    bool m_paintingDelegateIsObject = false;
    UserDefaults &m_settings;
    Keyring &m_keyring;
    UrlOpener &m_urlOpener;
    QString m_documentsPath;
    QPointer<GallerySession> m_gallerySession;
    QPointer<Switch> m_sw;
    bool m_eyedropperEnabled = false;
    QPointer<ViewController> m_galleryViewController;
    Screens m_screens;
    QPointer<ViewController> m_qqWeiboViewController;
    QPointer<MailComposeViewController> m_composer;
    QScrollArea *m_tableView = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QWidget *m_footerView = nullptr;
    QList<ImageCell *> m_cells;    // every row, in table order
    QList<ImageCell *> m_reusable; // cells made before, waiting to be shown again
};
