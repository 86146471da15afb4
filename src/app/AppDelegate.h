#pragma once

#include "app/SettingsDefaults.h"
#include "engine/CanvasEditorDelegate.h"
#include "session/AppHub.h"
#include "platform/ClipboardPicture.h"
#include "platform/Color.h"
#include "platform/Result.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/InterfaceOrientation.h"
#include "social/WXApiDelegate.h"
#include "social/WeiboSDKDelegate.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QVariantList>

#include <memory>
#include <optional>

enum class AppLinkResult;
class QJsonObject;
class QUrl;
struct WXMediaMessage;
struct WBMessageObject;

class AnalyticsTracker;
class ApplicationLifecycle;
class BackupScheduler;
class PictureLoader;
class GallerySession;
class PaintingViewController;
class StampToolViewController;
class StampViewController;
class QWidget;
class ToolkitViewController;
class Environment;
class UserDefaults;

// The application delegate: starts the app and builds its screens into one window, keeps the
// drawing settings (the single place the panels read them from and write them to), is the hub
// between the panels and the painting screen, and saves settings and painting when the app
// leaves the foreground or ends.
class AppDelegate : public QObject,
                    public AppHub,
                    public CanvasEditorDelegate,
                    public ApplicationDelegate,
                    public WXApiDelegate,
                    public WeiboSDKDelegate {
    Q_OBJECT
public:
    // env (and every part of it) must outlive the delegate.
    explicit AppDelegate(const Environment &env, QObject *parent = nullptr);
    ~AppDelegate() override;

    // --- launch and life ---

    // Builds the window and the screens from the stored settings of the environment
    // the delegate), makes the window visible unless show is false, and becomes the hub.
    bool didFinishLaunching(bool show = true);
    QWidget *window() const;
    ToolkitViewController *toolkitViewController() const { return m_toolkitViewController.get(); }
    PaintingViewController *paintingViewController() const
    {
        return m_paintingViewController.get();
    }
    StampViewController *stampViewController() const { return m_stampViewController.get(); }
    ApplicationLifecycle *lifecycle() const { return m_lifecycle; }

    // The window lost activation: unsaved changes are saved, without waiting for the pause.
    void applicationWillResignActive() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void applicationWillTerminate() override;

    // Writes the backup of the painting; false when it could not be written. A failure is
    // logged and shown in the banner, at once when the window shows, else when it comes back.
    bool saveCurrentPainting();
    // Saves the backup by itself after each pause in painting (and when the window loses
    // activation), off the UI thread.
    BackupScheduler *backupScheduler() const { return m_backups.get(); }
    // The save made when the app was ending failed (or the one before it, when none was made):
    // the painting on disk is not what the user last saw. main() turns it into the exit status.
    bool lastSaveFailed() const { return m_lastSaveFailed; }
    // What the last failed save said.
    QString lastSaveError() const { return m_lastSaveError; }

    // Brings the window up in front of the user, out of the background if it was there (another
    // start of the app on the same documents folder hands over to this one).
    void bringToFront();

    // Turns the simulated phone to the next orientation (a desktop stand-in for rotating it).
    void rotate();
    void rotateTo(InterfaceOrientation orientation);

    // The gallery over the toolkit (Ctrl+G, --open-gallery) until the More panel opens it, and
    // saving the painting into it (Ctrl+S).
    void openGallery();
    bool saveToGallery();
    InterfaceOrientation orientation() const { return m_orientation; }
    // Ctrl+P: the print dialog on the painting in the gallery's detail when it is shown, else on
    // the painting screen's painting with its background (under the More panel too); nothing
    // while another screen (an editor, a picker) is up.
    void print();

    // Ctrl+C: the painting as shown on the painting screen, or the painting the gallery's detail
    // shows, onto the clipboard as a picture; a banner says so. False when nothing was copied
    // (another screen is in front).
    bool copyPicture();
    // Ctrl+V on the painting screen: the clipboard's picture opens the stamp placement; a banner
    // says why when there is no picture or it cannot be used. True when the placement opened.
    bool pastePicture();
    // A picture dropped on the window at a point (window coordinates): on the board it opens
    // the stamp placement there, on the background tab or panel the background editor; a
    // refusal says why in a banner. True when a placement or the editor opened.
    bool dropPicture(const ClipboardPicture::Pasted &dropped, QPointF point);

    // A message from a later start of the app (SingleInstance): an incoming URL is opened, a
    // picture file is taken and opened right after, any message brings the window up. Fails, saying
    // why, when the URL was not taken.
    Result<> handleInstanceMessage(const QJsonObject &message);

    // A picture file opened with the app (from the command line or the file manager): the
    // window comes up with the background editor on the picture, over the current painting. A
    // file that cannot be used is explained in the window, as the photo picker does, and
    // changes nothing; the failure says why, for the log and the starting process. A large
    // photo decodes beside the window: the editor opens on a quick stand-in, the whole photo
    // follows, and a failure found on the way is explained in the window then.
    Result<> openPictureFile(const QString &path);

    // application:openURL:sourceApplication:annotation: — a URL from the WeChat or Sina Weibo
    // application goes to its client library; false for any other source or a URL the library
    // does not take.
    bool openURL(const QUrl &url, const QString &sourceApplication);
    static inline const QString WechatSource = QStringLiteral("com.tencent.xin");
    static inline const QString WeiboSource = QStringLiteral("com.sina.weibo");

    // --- sharing through the networks' applications ---
    bool wechatReq() const override { return m_wechatReq; }
    bool weiboReq() const override { return m_weiboReq; }
    void uploadToWechat() override;
    void respToWechat() override;
    bool uploadToWeibo() override;
    bool respToWeibo() override;
    void onReq(const BaseReq &req) override;
    void onResp(const BaseResp &resp) override;
    void onRequestAppMessage();
    void onShowMediaMessage(const WXMediaMessage &message);
    void didReceiveWeiboRequest(const WBBaseRequest &request) override;
    void didReceiveWeiboResponse(const WBBaseResponse &response) override;

    // --- hub ---
    void resetBrushWithSize(int size) override;
    void resetBrushWithOpacity(int opacity) override;
    void resetEraseWithSize(int size) override;
    void resetBrushWithColor(const Color &color) override;
    void notifyWithString(const QString &text) override;
    void updateButtonsWithUndoEnabled(bool undoEnabled, bool redoEnabled) override;
    void restorePainting() override;

    // Registers the settings' defaults, unless settings were saved before.
    static void initialize(UserDefaults &store);

    // Fills the settings from the store, keeping the current value where a stored one is
    // out of range or malformed.
    void loadStoredValues(const UserDefaults &store);
    // Writes every setting and flushes the store; false when the store could not be written.
    bool saveSettings(UserDefaults &store) const;
    bool saveSettings() const;

    static QVariantList uicolorToArray(const Color &color);
    // The colour of a four-number array; nothing for any other array.
    static std::optional<Color> uicolorWithArray(const QVariantList &array);

    int opacity() const override { return m_opacity; }
    void setOpacity(int value) { m_opacity = value; }
    int brushSize() const override { return m_brushSize; }
    void setBrushSize(int value) { m_brushSize = value; }
    int eraserSize() const override { return m_eraserSize; }
    void setEraserSize(int value) { m_eraserSize = value; }
    Color brushColor() const override { return m_brushColor; }
    void setBrushColor(const Color &value) { m_brushColor = value; }
    bool eyeDropperEnabled() const override { return m_eyeDropperEnabled; }
    void setEyeDropperEnabled(bool value) override { m_eyeDropperEnabled = value; }

    // Slots 1 to 5 of the colour panel's custom colours.
    Color customColor(int slot) const override;
    void setCustomColor(int slot, const Color &value) override;

    static constexpr int CustomColorCount = 5;

private:
    enum class DropPlace { Nowhere, Board, Background };
    DropPlace dropPlaceAt(QPointF point) const;
    void loadViewControllers();
    void fitWindowToScreen();
    void installShortcuts();
    void registerSocialApps();
    WXMediaMessage wechatMessage() const;
    WBMessageObject weiboMessage() const;
    // Logs a save's outcome and tells the user of a failure (of a save made by itself, only of
    // the first of a row); true when it saved.
    bool reportSave(const Result<> &saved, bool automatic = false);
    // Tells the user at start when nothing can be saved in the documents folder.
    void checkDocumentsFolder();
    void showAlert(const QString &text);
    // Tells the user why a message did not reach the network's application; true when it did.
    bool reportAppLink(AppLinkResult result, const QString &network, const QString &setting);

    const Environment &m_env;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<ToolkitViewController> m_toolkitViewController;
    std::unique_ptr<PaintingViewController> m_paintingViewController;
    std::unique_ptr<StampViewController> m_stampViewController;
    QPointer<StampToolViewController> m_stampToolViewController;
    std::unique_ptr<BackupScheduler> m_backups;
    PictureLoader *m_pictureLoader = nullptr;
    // The one route into the gallery, for the More panel and the keyboard alike.
    GallerySession *m_gallerySession = nullptr;
    ApplicationLifecycle *m_lifecycle = nullptr;
    AnalyticsTracker *m_analytics = nullptr;
    InterfaceOrientation m_orientation = InterfaceOrientation::Portrait;
    bool m_lastSaveFailed = false;
    QString m_lastSaveError;
    bool m_saveFailureUnseen = false; // failed while the window was not on screen
    bool m_wechatReq = false;
    bool m_weiboReq = false;

    // Start from the registered defaults, so that a rejected stored value leaves a usable
    // setting rather than a zero brush.
    int m_opacity = SettingsDefaults::opacity;
    int m_brushSize = SettingsDefaults::brushSize;
    int m_eraserSize = SettingsDefaults::eraserSize;
    Color m_brushColor = SettingsDefaults::brushColor;
    bool m_eyeDropperEnabled = SettingsDefaults::eyeDropperEnabled;
    Color m_customColors[CustomColorCount] = {
        SettingsDefaults::customColor, SettingsDefaults::customColor, SettingsDefaults::customColor,
        SettingsDefaults::customColor, SettingsDefaults::customColor};
};
