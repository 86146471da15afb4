#pragma once

#include "app/NetworkSharing.h"
#include "engine/CanvasEditorDelegate.h"
#include "session/AppHub.h"
#include "session/DrawingSettings.h"
#include "platform/ClipboardPicture.h"
#include "platform/Color.h"
#include "platform/Result.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/InterfaceOrientation.h"

#include <QHash>
#include <QObject>
#include <QPointF>
#include <QPointer>

#include <functional>
#include <memory>

class QJsonObject;
class QUrl;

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

// The application delegate: starts the app and builds its screens into one window, is the hub
// between the panels and the painting screen (the drawing settings are the session's, sharing
// through the networks' applications is NetworkSharing's), and saves settings and painting when
// the app leaves the foreground or ends.
class AppDelegate : public QObject,
                    public AppHub,
                    public CanvasEditorDelegate,
                    public ApplicationDelegate {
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
    // saving the painting into it (Ctrl+S): encoded and written beside the window under the
    // activity sign, as the More panel's row saves; the message follows when the save has ended,
    // and gallerySaveEnded after it.
    void openGallery();
    void saveToGallery();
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
    // says why when there is no picture or it cannot be used. True when the placement opened,
    // or when the picture is on its way to it: a large picture decodes beside the window under
    // the activity sign, and the placement (or the banner) follows when it has decoded.
    bool pastePicture();
    // A picture dropped on the window at a point (window coordinates): on the board it opens
    // the stamp placement there, on the background tab or panel the background editor; a
    // refusal says why in a banner. True when a placement or the editor opened or, for a large
    // picture that decodes beside the window as a pasted one does, is on its way.
    bool dropPicture(const ClipboardPicture::Held &dropped, QPointF point);
    // Whether a pasted or dropped picture is still decoding.
    bool isDecodingPicture() const { return m_picturesDecoding > 0; }
    // Holds each decode of a pasted or dropped picture until the gate returns (for tests that
    // look at the window meanwhile).
    void setPictureGate(std::function<void()> gate) { m_pictureGate = std::move(gate); }
    // What the activity sign says while a picture decodes.
    static inline const QString kReadingPictureText = QStringLiteral("正在读取图片……");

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
    // application goes to the sharing; false for any other source or a URL it does not take.
    bool openURL(const QUrl &url, const QString &sourceApplication);
    NetworkSharing *sharing() const { return m_sharing.get(); }

    // --- sharing through the networks' applications ---
    bool wechatReq() const override { return m_sharing->wechatReq(); }
    bool weiboReq() const override { return m_sharing->weiboReq(); }
    void uploadToWechat() override { m_sharing->uploadToWechat(); }
    void respToWechat() override { m_sharing->respToWechat(); }
    bool uploadToWeibo() override { return m_sharing->uploadToWeibo(); }
    bool respToWeibo() override { return m_sharing->respToWeibo(); }

    // --- hub ---
    void resetBrushWithSize(int size) override;
    void resetBrushWithOpacity(int opacity) override;
    void resetEraseWithSize(int size) override;
    void resetBrushWithColor(const Color &color) override;
    void notifyWithString(const QString &text) override;
    void updateButtonsWithUndoEnabled(bool undoEnabled, bool redoEnabled) override;
    void restorePainting() override;

    // The drawing settings the hub reads and changes, loaded at launch and saved when the app
    // leaves the foreground or ends.
    DrawingSettings &drawingSettings() { return m_drawingSettings; }
    const DrawingSettings &drawingSettings() const { return m_drawingSettings; }
    // Writes the drawing settings to the environment's store; false when it could not be written.
    bool saveSettings() const;

    int opacity() const override { return m_drawingSettings.opacity(); }
    int brushSize() const override { return m_drawingSettings.brushSize(); }
    int eraserSize() const override { return m_drawingSettings.eraserSize(); }
    Color brushColor() const override { return m_drawingSettings.brushColor(); }
    bool eyeDropperEnabled() const override { return m_drawingSettings.eyeDropperEnabled(); }
    void setEyeDropperEnabled(bool value) override
    {
        m_drawingSettings.setEyeDropperEnabled(value);
    }

    // Slots 1 to 5 of the colour panel's custom colours.
    Color customColor(int slot) const override { return m_drawingSettings.customColor(slot); }
    void setCustomColor(int slot, const Color &value) override
    {
        m_drawingSettings.setCustomColor(slot, value);
    }

signals:
    // A save into the gallery by Ctrl+S has ended; saved: a new entry was added.
    void gallerySaveEnded(bool saved);

private:
    enum class DropPlace { Nowhere, Board, Background };
    DropPlace dropPlaceAt(QPointF point) const;
    void loadViewControllers();
    void fitWindowToScreen();
    void installShortcuts();
    // Logs a save's outcome and tells the user of a failure (of a save made by itself, only of
    // the first of a row); true when it saved.
    bool reportSave(const Result<> &saved, bool automatic = false);
    // Tells the user at start when nothing can be saved in the documents folder.
    void checkDocumentsFolder();
    void showAlert(const QString &text);
    // Decodes what was pasted or dropped and hands it to use: at once when that is quick, else
    // beside the window under the activity sign; a picture larger than fitTo (when not empty)
    // comes shrunk to fit it. Returns what use returned, or true when the picture is on its way.
    using UsePicture = std::function<bool(const ClipboardPicture::Pasted &)>;
    bool decodePicture(const ClipboardPicture::Held &held, QSize fitTo, UsePicture use);
    // What a paste or a drop does with its picture, decoded: the messages and the placement.
    bool placePasted(const ClipboardPicture::Pasted &pasted);
    bool placeDropped(const ClipboardPicture::Pasted &dropped, DropPlace place, QPointF point);
    // The stamp placement's own limit: a picture larger than the screen, in pixels.
    QSize stampFit() const;

    const Environment &m_env;
    std::unique_ptr<NetworkSharing> m_sharing;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<ToolkitViewController> m_toolkitViewController;
    std::unique_ptr<PaintingViewController> m_paintingViewController;
    std::unique_ptr<StampViewController> m_stampViewController;
    QPointer<StampToolViewController> m_stampToolViewController;
    std::unique_ptr<BackupScheduler> m_backups;
    PictureLoader *m_pictureLoader = nullptr;
    // The one route into the gallery, for the More panel and the keyboard alike.
    GallerySession *m_gallerySession = nullptr;
    // Ctrl+S saves under way, by the view their sign covers: the screen on top may change
    // between two presses, and each sign goes when the last save under it has ended.
    QHash<const QWidget *, int> m_gallerySavesUnder;
    ApplicationLifecycle *m_lifecycle = nullptr;
    AnalyticsTracker *m_analytics = nullptr;
    InterfaceOrientation m_orientation = InterfaceOrientation::Portrait;
    bool m_lastSaveFailed = false;
    QString m_lastSaveError;
    bool m_saveFailureUnseen = false; // failed while the window was not on screen
    int m_picturesDecoding = 0;
    std::function<void()> m_pictureGate;

    DrawingSettings m_drawingSettings;
};
