/*
 * Drives the More panel's table of share, save, setting, help and about rows end to end, inside a
 * shown NavigationController. The fixture builds the panel against a temporary Documents folder
 * and preferences file and a red painting, gives it the screens an Environment makes, and waits
 * for the window before each test. Tests choose rows by touch, mouse or keyboard, then inspect the
 * cells, the message sheet, the pushed controllers, the print preview or the mail composer, and
 * what the recording hub and painting saw. Mail tests reach either a fake desktop mail client or
 * an SMTP server named in the preferences. Two fixture-free tests cover the mail outbox cleanup
 * and the help page's pictures.
 */
#include "app/Environment.h"
#include "app/MoreScreens.h"
#include "help/HelpPageViewController.h"
#include "platform/ui/Switch.h"
#include "sharing/ImageCell.h"
#include "sharing/MoreToolViewController.h"

#include "gallery/GalleryViewController.h"
#include "help/AboutViewController.h"
#include "platform/MainScreen.h"
#include "platform/UserDefaults.h"
#include "platform/mail/MailClientLauncher.h"
#include "platform/mail/MailComposeViewController.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/Images.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SystemGestureClock.h"
#include "session/AppHub.h"
#include "session/GalleryStore.h"

#include "FakeMailDesktop.h"
#include "FakePainting.h"
#include "MemoryKeyring.h"
#include "PrintCapture.h"
#include "RecordingHub.h"
#include "RecordingUrlOpener.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>

#include <memory>

namespace {

// The three ways choose() can deliver a row selection; the print test runs all three in turn.
enum class Input { Touch, Mouse, Keyboard };

// Each test gets a fresh panel, preferences file and Documents folder under its own temporary
// directory, so settings and gallery indexes never carry over between tests. The panel is held by
// a raw pointer and handed to the NavigationController; the fixture never deletes it.
class MorePanel : public ::testing::Test {
protected:
    // A red painting; saves succeed unless a test sets a failure.
    MorePanel()
    {
        // 320×568 matches the MainScreen size in SetUp, and the mail test expects exactly this
        // size back from the JPEG attachment; the red fill is what the print and mail tests look
        // for.
        painting.canvas = QImage(320, 568, QImage::Format_RGB32);
        painting.canvas.fill(Qt::red);
        painting.thumb = QImage(144, 216, QImage::Format_RGB32);
        painting.thumb.fill(Qt::red);
    }

    // Order matters: the preferences store and Documents folder must exist before the panel, which
    // takes both, and the panel needs its screen, painting and screens before it is shown and a
    // row is chosen.
    void SetUp() override
    {
        const MainScreen screen({320, 568}, 1.0);
        // Documents must exist on disk, since the save test writes the gallery index into it
        // through GalleryStore.
        QDir().mkpath(documentsPath());
        // Mail tests write SMTP keys into this store; because it lives in the temporary directory,
        // a later test starts with none of them set.
        store = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("prefs.ini")));
        panel = new MoreToolViewController(&hub, *store, keyring, opener, documentsPath());
        panel->setScreen(screen);
        panel->setPaintingDelegate(&painting);
        environment = std::make_unique<Environment>(
            screen, documentsPath(), *store, *SystemGestureClock::instance(), keyring, opener);
        environment->setCachePath(dir.filePath(QStringLiteral("cache")));
        // The gallery, help and about rows push controllers from these screens, so they must be
        // set before any of those rows is chosen.
        panel->setScreens(MoreScreens::make(*environment, &hub, nullptr));
        navigation = std::make_unique<NavigationController>(panel);
        navigation->setScreen(screen);
        navigation->view()->show();
        // Cell geometry and synthesized touches need a mapped window, so the test stops here if it
        // never appears.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(navigation->view()));
    }
    void TearDown() override
    {
        // Destroys the window and its view hierarchy inside TearDown, while the store, hub,
        // painting and temporary directory the panel was given are still alive.
        navigation.reset();
    }

    // Returns nullptr for a row the table does not have; callers assert on it.
    ImageCell *cell(int section, int row) const
    {
        return panel->cellForRowAtIndexPath(section, row);
    }

    // Chooses the row as the user would: a finger, the mouse, or the keyboard on the focused row.
    void choose(int section, int row, Input input)
    {
        ImageCell *target = cell(section, row);
        ASSERT_NE(target, nullptr);
        // Scrolls the row into view and lets the layout settle, so the centre point below is on
        // screen when the click or touch lands.
        panel->tableView()->ensureWidgetVisible(target);
        QCoreApplication::processEvents();
        const QPoint centre = target->rect().center();
        switch (input) {
        case Input::Touch:
            tap(target, centre);
            break;
        case Input::Mouse:
            QTest::mouseClick(target, Qt::LeftButton, {}, centre);
            break;
        case Input::Keyboard:
            // The keyboard path needs the row focused, since Return goes to the focus widget.
            target->setFocus();
            QTest::keyClick(target, Qt::Key_Return);
            break;
        }
        // Lets the panel's answer (a sheet, a push or a modal composer) be posted before the
        // caller asserts on it.
        QCoreApplication::processEvents();
    }

    // A finger on the widget's point, through the window as a touch screen delivers it. Synthesized
    // touches carry no real time, so taps on one spot would pair into double taps: each lands a
    // few points beside the one before.
    static void tap(QWidget *widget, QPoint point)
    {
        // Shared by every tap in the process. Taps alternate between −5 and +5 points: taps 0
        // gives 0·10−5 = −5, taps 1 gives 1·10−5 = +5, so any two taps in a row are 10 points
        // apart.
        static int taps = 0;
        QWidget *window = widget->window();
        const QPoint at = widget->mapTo(window, point + QPoint((taps++ % 2) * 10 - 5, 0));
        // Press and release use touch point 0 at the same window point, making one tap with no
        // movement.
        QTest::touchEvent(window->windowHandle(), testsupport::touchDevice()).press(0, at);
        QTest::touchEvent(window->windowHandle(), testsupport::touchDevice()).release(0, at);
        QCoreApplication::processEvents();
    }

    // Finds the panel's sheet by object name anywhere under the navigation view; nullptr means no
    // sheet is up, which the save test waits for after dismissing one.
    ActionSheet *message() const
    {
        return navigation->view()->findChild<ActionSheet *>(QStringLiteral("moreMessage"));
    }

    QString documentsPath() const { return dir.filePath(QStringLiteral("Documents")); }

    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> store;
    MemoryKeyring keyring;
    RecordingUrlOpener opener;
    std::unique_ptr<Environment> environment;
    RecordingHub hub;
    FakePainting painting;
    MoreToolViewController *panel = nullptr;
    std::unique_ptr<NavigationController> navigation;
};

// Gives a null image for anything that is not a QLabel, so the icon comparison fails rather than
// dereferencing a bad cast.
QImage pixmapImage(QWidget *label)
{
    auto *image = qobject_cast<QLabel *>(label);
    return image ? image->pixmap().toImage() : QImage();
}

} // namespace

TEST_F(MorePanel, TheTableHasItsSectionsRowsIconsAndDisclosureMarks)
{
    const struct {
        int section;
        int row;
        const char *text;
        const char *icon;
        bool disclosure;
    } rows[] = {
        {0, 0, "分享至微信", "cell-wechat.png", false},
        {0, 1, "分享至新浪微博", "cell-weibo.png", false},
        {0, 2, "分享至腾讯微博", "cell-qqweibo.png", false},
        {0, 3, "Email给朋友", "cell-email.png", false},
        {1, 0, "保存到相簿", "cell-photos.png", false},
        {1, 1, "保存到沃拉画库", "cell-save.png", false},
        {1, 2, "沃拉画库", "cell-gallery.png", true},
        {1, 3, "打印", "cell-print.png", false},
        {2, 0, "取色器", "cell-eyedropper.png", false},
        {3, 0, "帮助", "cell-help.png", true},
        {4, 0, "关于开发者", "cell-about.png", true},
    };
    // ASSERT, since the loop below indexes the five-entry arrays by section.
    ASSERT_EQ(panel->numberOfSectionsInTableView(), 5);
    const int counts[] = {4, 4, 1, 1, 1};
    // The last two sections have no header, so their title must be an empty string.
    const char *headers[] = {"分享", "保存", "设置", "", ""};
    for (int s = 0; s < 5; ++s) {
        EXPECT_EQ(panel->numberOfRowsInSection(s), counts[s]);
        EXPECT_EQ(panel->titleForHeaderInSection(s), QString::fromUtf8(headers[s]));
    }
    // Twice: a reload (a rotation) reuses the cells and must set every one afresh.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto &r : rows) {
            SCOPED_TRACE(r.text);
            ImageCell *c = cell(r.section, r.row);
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(c->reuseIdentifier(), QStringLiteral("MyImageCellIdentifier"));
            EXPECT_TRUE(c->isVisible());
            auto *label = qobject_cast<QLabel *>(c->viewWithTag(1));
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text(), QString::fromUtf8(r.text));
            EXPECT_EQ(c->accessibleName(), QString::fromUtf8(r.text));
            // The label is 20 high and centred vertically: in a cell 44 high it would sit at y
            // (44−20)/2 = 12. It starts at x 40, 8 points right of the icon, which spans x 8 to
            // 32.
            EXPECT_EQ(label->geometry(), QRect(40, (c->height() - 20) / 2, 220, 20));
            EXPECT_TRUE(label->font().bold());
            QWidget *icon = c->viewWithTag(2);
            ASSERT_NE(icon, nullptr);
            EXPECT_EQ(icon->geometry(), QRect(8, (c->height() - 24) / 2, 24, 24));
            // ASSERT that the resource exists, so a missing file is reported as such rather than
            // as a pixel mismatch.
            const QImage expected = Images::named(QString::fromUtf8(r.icon), 1.0);
            ASSERT_FALSE(expected.isNull());
            // The expected image is converted to the label's pixmap format, so only pixels are
            // compared, not formats.
            EXPECT_EQ(pixmapImage(icon), expected.convertToFormat(pixmapImage(icon).format()));
            // Only rows that push a controller (gallery, help, about) carry the disclosure mark.
            EXPECT_EQ(c->accessoryType() == ImageCell::Accessory::DisclosureIndicator,
                      r.disclosure);
            // The switch sits on the eye-dropper row only.
            EXPECT_EQ(panel->sw()->parentWidget() == c, r.section == 2);
        }
        // Rotating reloads the table, so the second pass checks the reused cells in landscape.
        panel->willRotateToInterfaceOrientation(InterfaceOrientation::LandscapeLeft);
    }
    // The footer is an empty 30-point spacer.
    EXPECT_EQ(panel->tableFooterView()->height(), 30);
    EXPECT_TRUE(panel->tableFooterView()->children().isEmpty());
    EXPECT_TRUE(
        panel->shouldAutorotateToInterfaceOrientation(InterfaceOrientation::LandscapeRight));
}

TEST_F(MorePanel, TheSaveRowsConfirmOrSayWhyNothingWasSaved)
{
    const struct {
        const char *name;
        int row;
        int galleryEntries;
        const char *failure;
        Input input;
        const char *message;
        bool confirmation;
        int cameraRollSaves;
        int gallerySaves;
    } cases[] = {
        {"photo library", 0, 0, "", Input::Touch, "沃拉已成功保存至相簿!", true, 1, 0},
        {"photo library fails", 0, 0, "磁盘已满", Input::Mouse,
         "无法保存至相簿。请检查磁盘空间和图片文件夹的权限后再试。", false, 1, 0},
        {"gallery with room", 1, 99, "", Input::Keyboard, "沃拉已成功保存至沃拉画库!", true, 0, 1},
        {"full gallery", 1, 100, "", Input::Touch, "沃拉画库已满!请先删除再保存新的沃拉。", false,
         0, 0},
        {"gallery fails", 1, 0, "磁盘已满", Input::Mouse,
         "无法保存至沃拉画库。请检查磁盘空间和文件夹权限后再试。", false, 0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList names;
        // Entries get distinct names from 10000 up. 99 entries leave room for one more; 100 is
        // full.
        for (int i = 0; i < c.galleryEntries; ++i)
            names << QString::number(10000 + i);
        if (c.galleryEntries > 0) {
            ASSERT_TRUE(GalleryStore(documentsPath()).writeIndex(names));
        } else {
            // With no entries the index file is removed, so no case depends on what an earlier
            // case wrote.
            QFile::remove(GalleryStore(documentsPath()).indexPath());
        }
        // An empty failure lets the fake painting's save succeed; any other text makes it fail.
        painting.failure = QString::fromUtf8(c.failure);
        // Counters are reset so each case counts only its own save.
        painting.cameraRollSaves = painting.gallerySaves = 0;

        choose(1, c.row, c.input);
        ActionSheet *sheet = message();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->title(), QString::fromUtf8(c.message));
        ASSERT_EQ(sheet->numberOfButtons(), 1);
        EXPECT_EQ(sheet->buttonTitleAtIndex(0), QStringLiteral("确定"));
        // A confirmation's one button is the destructive one; an alert's is a plain one.
        EXPECT_EQ(sheet->destructiveButtonIndex(), c.confirmation ? 0 : -1);
        EXPECT_EQ(painting.cameraRollSaves, c.cameraRollSaves);
        // The full-gallery case expects no gallery save: the limit is checked before saving, not
        // after.
        EXPECT_EQ(painting.gallerySaves, c.gallerySaves);
        QTest::mouseClick(sheet->buttonAtIndex(0), Qt::LeftButton);
        // The sheet must be gone before the next case, or message() would find this one.
        EXPECT_TRUE(QTest::qWaitFor([&] { return message() == nullptr; }));
    }
}

TEST_F(MorePanel, WechatAndWeiboAnswerAPendingRequestInsteadOfStartingANewMessage)
{
    const struct {
        int row;
        bool pending;
        const char *call;
    } cases[] = {
        {0, false, "uploadToWechat"},
        {0, true, "respToWechat"},
        {1, false, "uploadToWeibo"},
        {1, true, "respToWeibo"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.call);
        hub.calls.clear();
        // Only the chosen row's pending flag is set, so the single recorded call shows which path
        // the panel took.
        hub.wechatPending = c.row == 0 && c.pending;
        hub.weiboPending = c.row == 1 && c.pending;
        choose(0, c.row, Input::Touch);
        // Exactly one call: a pending request is answered instead of, not as well as, a new
        // upload.
        EXPECT_EQ(hub.calls, QStringList{QString::fromUtf8(c.call)});
        EXPECT_FALSE(cell(0, c.row)->isHighlighted()) << "deselected";
    }
}

TEST_F(MorePanel, TheSwitchShowsTheSettingAndSetsItAtOnceByFingerMouseAndKeyboard)
{
    Switch *sw = panel->sw();
    ASSERT_NE(sw, nullptr);
    // The hub's starting value is on, and the switch shows it without any input.
    EXPECT_TRUE(sw->isOn()) << "read from the hub as the panel appeared";
    EXPECT_EQ(sw->accessibleName(), QStringLiteral("取色器开关"));

    // Each of touch, mouse and Space toggles the setting once and reports it to the hub at once,
    // so the hub records three changes in order.
    tap(sw, sw->rect().center());
    EXPECT_FALSE(hub.eyeDropper);
    EXPECT_FALSE(panel->eyedropperEnabled());
    QTest::mouseClick(sw, Qt::LeftButton);
    EXPECT_TRUE(hub.eyeDropper);
    sw->setFocus();
    QTest::keyClick(sw, Qt::Key_Space);
    EXPECT_FALSE(hub.eyeDropper);
    EXPECT_EQ(hub.calls,
              (QStringList{QStringLiteral("eyeDropper off"), QStringLiteral("eyeDropper on"),
                           QStringLiteral("eyeDropper off")}));

    // Tapping the row itself does nothing.
    hub.calls.clear();
    // Choosing the row itself is a separate path from the switch and must leave the hub untouched.
    choose(2, 0, Input::Mouse);
    EXPECT_TRUE(hub.calls.isEmpty());
}

TEST_F(MorePanel, GalleryHelpAndAboutArePushedAndLeftWithTheBackButton)
{
    const struct {
        int section;
        int row;
        const char *title;
        bool kept; // the same controller each time
    } cases[] = {
        {1, 2, "沃拉画库", true},
        {3, 0, "帮助", false},
        {4, 0, "关于开发者", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        // A controller made again may reuse the address of the one that went: it is watched.
        QPointer<ViewController> first;
        // Two passes show whether the panel keeps a controller between pushes: the gallery is
        // kept, help and about are made afresh.
        for (int pass = 0; pass < 2; ++pass) {
            choose(c.section, c.row, Input::Touch);
            ASSERT_EQ(navigation->viewControllers().size(), 2);
            ViewController *top = navigation->topViewController();
            if (pass == 0)
                first = top;
            else
                EXPECT_EQ(first && top == first.data(), c.kept);
            // The title and back button are read only after the push animation has ended.
            EXPECT_TRUE(QTest::qWaitFor([&] { return top->isAppeared(); }));
            EXPECT_EQ(navigation->titleLabel()->text(), QString::fromUtf8(c.title));
            ASSERT_NE(navigation->backButton(), nullptr);
            EXPECT_EQ(navigation->backButton()->text(), QStringLiteral("更多"));
            QTest::mouseClick(navigation->backButton(), Qt::LeftButton);
            EXPECT_TRUE(QTest::qWaitFor([&] { return navigation->viewControllers().size() == 1; }));
            // The panel must appear again once popped, before the next push.
            EXPECT_TRUE(QTest::qWaitFor([&] { return panel->isAppeared(); }));
        }
    }
    EXPECT_EQ(navigation->viewControllers().value(0), panel);
    // The gallery controller stays with the panel after being popped, which is why it is the same
    // one on the second push.
    EXPECT_NE(panel->galleryViewController(), nullptr);
}

// The print row opens the desktop's print dialog with its preview, whichever way it is chosen;
// the page carries the painting, and closing the dialog prints nothing.
TEST_F(MorePanel, ThePrintRowOpensThePrintPreviewOfThePaintingAndCancelPrintsNothing)
{
    for (const Input input : {Input::Touch, Input::Mouse, Input::Keyboard}) {
        SCOPED_TRACE(int(input));
        choose(1, 3, input);
        QPointer<QPrintPreviewDialog> dialog;
        // Polls until the preview dialog is shown; the assignment inside the lambda keeps the
        // found dialog for the checks below.
        ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = testsupport::shownPrintPreview()); }));
        EXPECT_TRUE(dialog->isModal());
        EXPECT_EQ(dialog->window()->windowTitle(), QStringLiteral("打印"));
        // The printed page is only rendered and checked when the pdftoppm program is found;
        // otherwise only the dialog itself is checked.
        if (!testsupport::findProgram(QStringLiteral("pdftoppm")).isEmpty()) {
            const QImage page = testsupport::printedPage(dialog);
            ASSERT_FALSE(page.isNull());
            // Tolerant thresholds (red above 200, green and blue below 60) allow for colour
            // changes in rendering while still proving the red painting is on the page.
            const QRgb centre = page.pixel(page.width() / 2, page.height() / 2);
            EXPECT_EQ(qRed(centre) > 200 && qGreen(centre) < 60 && qBlue(centre) < 60, true)
                << std::hex << centre;
        }
        const QString pdf = dir.filePath(QStringLiteral("cancelled.pdf"));
        // Sends any output to a PDF in the temporary directory, so a print that happened despite
        // the cancel would show up as this file.
        dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog->printer()->setOutputFileName(pdf);
        QTest::keyClick(dialog, Qt::Key_Escape);
        // The dialog must be destroyed, not merely hidden, before the next input way opens a new
        // one.
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); })) << "closed and gone";
        EXPECT_FALSE(QFile::exists(pdf)) << "a cancelled print wrote a page";
    }
}

TEST_F(MorePanel, TheMailCarriesThePaintingAsAJpegAttachment)
{
    // An SMTP server and sender in the preferences let mail be sent whatever mail client the
    // desktop has.
    store->setObject(QStringLiteral("localhost"), QStringLiteral("MailSmtpServer"));
    store->setObject(QStringLiteral("none"), QStringLiteral("MailSmtpSecurity"));
    store->setObject(QStringLiteral("painter@example.com"), QStringLiteral("MailFrom"));
    choose(0, 3, Input::Keyboard);
    auto *composer = qobject_cast<MailComposeViewController *>(navigation->modalViewController());
    ASSERT_NE(composer, nullptr);
    const MailMessage mail = composer->message();
    EXPECT_EQ(mail.subject, QStringLiteral("我的沃拉画"));
    EXPECT_TRUE(mail.bodyIsHtml);
    EXPECT_TRUE(mail.body.startsWith(QStringLiteral(
        "这张图片由iPhone软件“沃拉画板”创作而成. 沃拉画板是一款非常好玩的软件。<br />")));
    EXPECT_TRUE(mail.body.contains(QStringLiteral(">下载iPhone沃拉画板</a>")));
    ASSERT_EQ(mail.attachments.size(), 1);
    EXPECT_EQ(mail.attachments[0].fileName, QStringLiteral("vorla.jpg"));
    EXPECT_EQ(mail.attachments[0].mimeType, QStringLiteral("image/jpg"));
    const QImage sent = QImage::fromData(mail.attachments[0].data, "JPEG");
    ASSERT_EQ(sent.size(), QSize(320, 568));
    // A lower bound rather than exact red, since JPEG compression shifts the pixel's value.
    EXPECT_GT(sent.pixelColor(160, 284).red(), 240);

    EXPECT_TRUE(QTest::qWaitFor([&] { return composer->isAppeared(); }));
    // Cancelling must dismiss the modal composer.
    QTest::mouseClick(composer->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return navigation->modalViewController() == nullptr; }));
}

TEST_F(MorePanel, TheMailRowOpensTheComposerOnlyWhereAMailClientTakesMailtoLinks)
{
    // Desktop files added by earlier cases stay installed, so case order matters:
    // "fakemail.desktop" is named before it is added, and the hidden and gone clients stay present
    // for the later cases.
    FakeMailDesktop desktop;
    const QString client = desktop.installedClient();
    const struct {
        const char *name;
        // A desktop file the handler answer names is only usable if it can be found and its
        // program exists; a hidden one or a name with a path in it is refused.
        QByteArray handler; // what the desktop names for mailto: links
        QString desktopFile;
        QString program;
        QByteArray extraLines;
        bool mailer;
        bool available;
    } cases[] = {
        {"no handler", "", {}, {}, {}, false, false},
        {"a handler without its desktop file", "fakemail.desktop\n", {}, {}, {}, false, false},
        {"a client no longer installed",
         "gone.desktop\n",
         QStringLiteral("gone.desktop"),
         QStringLiteral("/nonexistent/mailclient"),
         {},
         false,
         false},
        {"a hidden client", "hidden.desktop\n", QStringLiteral("hidden.desktop"), client,
         "Hidden=true\n", false, false},
        {"a path for a name", "../../fakemail.desktop\n", {}, {}, {}, false, false},
        {"an installed client",
         "fakemail.desktop\n",
         QStringLiteral("fakemail.desktop"),
         client,
         {},
         false,
         true},
        {"a client in a vendor folder",
         "vendor-mail.desktop;other.desktop\n",
         QStringLiteral("vendor/mail.desktop"),
         client,
         {},
         false,
         true},
        {"a mailer the user names", "", {}, {}, {}, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        desktop.setHandlerAnswer(c.handler);
        if (!c.desktopFile.isEmpty())
            desktop.addDesktopFile(c.desktopFile, c.program, c.extraLines);
        // A MAILER variable alone makes mail available, with no handler or desktop file.
        if (c.mailer)
            qputenv("MAILER", "fakemail");
        else
            qunsetenv("MAILER");
        // The store holds no SMTP keys in this test, so availability rests on the desktop and
        // MAILER alone.
        EXPECT_EQ(MailComposeViewController::canSendMail(*store), c.available);
        choose(0, 3, Input::Mouse);
        auto *composer =
            qobject_cast<MailComposeViewController *>(navigation->modalViewController());
        // Where mail cannot be sent the row does nothing.
        EXPECT_EQ(composer != nullptr, c.available);
        // Neither outcome may raise a message sheet.
        EXPECT_EQ(message(), nullptr);
        if (composer) {
            EXPECT_EQ(composer->route(), MailComposeViewController::Route::MailClient);
            EXPECT_TRUE(QTest::qWaitFor([&] { return composer->isAppeared(); }));
            QTest::mouseClick(composer->cancelButton(), Qt::LeftButton);
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return navigation->modalViewController() == nullptr; }));
        }
    }
}

TEST_F(MorePanel, AMessageTheMailClientDoesNotTakeStaysInTheComposerForAnotherTry)
{
    FakeMailDesktop desktop;
    desktop.installClient();
    // A non-zero exit makes the client refuse the message.
    desktop.setExitCode(3); // xdg-email: "no method available"
    choose(0, 3, Input::Touch);
    auto *composer = qobject_cast<MailComposeViewController *>(navigation->modalViewController());
    ASSERT_NE(composer, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return composer->isAppeared(); }));
    composer->toField()->setFocus();
    QTest::keyClicks(composer->toField(), QStringLiteral("friend@example.com"));
    QTest::mouseClick(composer->sendButton(), Qt::LeftButton);
    // The send button comes back enabled when the attempt has ended, whatever its result.
    ASSERT_TRUE(QTest::qWaitFor([&] { return composer->sendButton()->isEnabled(); }, 20000));

    EXPECT_EQ(navigation->modalViewController(), composer) << "the message is not lost";
    EXPECT_EQ(composer->toField()->text(), QStringLiteral("friend@example.com"));
    EXPECT_EQ(composer->message().attachments.size(), 1);
    const QString said = composer->statusLabel()->text();
    EXPECT_TRUE(composer->statusLabel()->isVisible());
    EXPECT_TRUE(said.startsWith(QStringLiteral("邮件没有交给邮件程序："))) << said.toStdString();
    // Any ASCII letter or half-width punctuation in the status means wording or detail outside the
    // expected Chinese text.
    EXPECT_FALSE(said.contains(QRegularExpression(QStringLiteral("[A-Za-z:,!?()]"))))
        << "Chinese with full-width punctuation, no technical detail: " << said.toStdString();
    EXPECT_EQ(message(), nullptr);
    EXPECT_EQ(QImage::fromData(desktop.seenAttachment(), "JPEG").size(), QSize(320, 568))
        << "the client was given the picture";
    // The attachment written for the refused try is removed again.
    EXPECT_TRUE(desktop.outboxFiles().isEmpty()) << "a refused attachment is not left behind";

    // The client takes it now: the composer goes, and the picture waits for the client.
    desktop.setExitCode(0);
    QTest::mouseClick(composer->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return navigation->modalViewController() == nullptr; }, 20000));
    // The client was handed the recipient, the subject and an attachment.
    const QStringList arguments = desktop.lastArguments();
    EXPECT_TRUE(arguments.contains(QStringLiteral("friend@example.com")));
    EXPECT_TRUE(arguments.contains(QStringLiteral("我的沃拉画")));
    EXPECT_TRUE(arguments.contains(QStringLiteral("--attach")));
    // After a handover the client accepted, the picture stays in the outbox for the client to
    // read.
    EXPECT_EQ(desktop.outboxFiles(), QStringList{QStringLiteral("vorla.jpg")});
    EXPECT_EQ(message(), nullptr);
}

TEST_F(MorePanel, AMessageTheServerCannotTakeStaysInTheComposerWithTheReason)
{
    // Listens on an assigned port, then closes it, giving a local port that nothing is listening
    // on, so the connection is refused quickly.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const int closedPort = probe.serverPort();
    probe.close();
    store->setObject(QStringLiteral("127.0.0.1"), QStringLiteral("MailSmtpServer"));
    store->setInteger(closedPort, QStringLiteral("MailSmtpPort"));
    store->setObject(QStringLiteral("none"), QStringLiteral("MailSmtpSecurity"));
    store->setObject(QStringLiteral("painter@example.com"), QStringLiteral("MailFrom"));
    choose(0, 3, Input::Keyboard);
    auto *composer = qobject_cast<MailComposeViewController *>(navigation->modalViewController());
    ASSERT_NE(composer, nullptr);
    EXPECT_EQ(composer->route(), MailComposeViewController::Route::Smtp);
    ASSERT_TRUE(QTest::qWaitFor([&] { return composer->isAppeared(); }));
    composer->toField()->setFocus();
    QTest::keyClicks(composer->toField(), QStringLiteral("friend@example.com"));
    composer->subjectField()->setText(QStringLiteral("给你的画"));
    QTest::mouseClick(composer->sendButton(), Qt::LeftButton);
    // Cancel is disabled while the message is being sent.
    EXPECT_FALSE(composer->cancelButton()->isEnabled()) << "the message is on its way";
    // Up to 60 seconds for the SMTP attempt to give up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return composer->sendButton()->isEnabled(); }, 60000));

    EXPECT_EQ(navigation->modalViewController(), composer);
    EXPECT_TRUE(composer->cancelButton()->isEnabled());
    // A failed send keeps what the user typed, for another try.
    EXPECT_EQ(composer->subjectField()->text(), QStringLiteral("给你的画"));
    EXPECT_EQ(composer->toField()->text(), QStringLiteral("friend@example.com"));
    EXPECT_EQ(composer->statusLabel()->text(),
              QStringLiteral("邮件没有发出：无法连接邮件服务器。请检查网络连接，然后再发送一次。"));
    EXPECT_EQ(message(), nullptr);
}

TEST(MailOutbox, AttachmentsNoClientCanStillBeReadingAreRemoved)
{
    FakeMailDesktop desktop;
    QDir().mkpath(desktop.outbox());
    // Two hours old is taken as old enough to be removed by default; files written now are not.
    const QDateTime twoHoursAgo = QDateTime::currentDateTime().addSecs(-7200);
    const struct {
        const char *name;
        bool old;
    } files[] = {{"vorla.jpg", true}, {".vorla.XXab12", true}, {"vorla-2.jpg", false}};
    for (const auto &f : files) {
        QFile file(QDir(desktop.outbox()).filePath(QString::fromLatin1(f.name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("jpeg");
        file.flush();
        if (f.old) {
            ASSERT_TRUE(file.setFileTime(twoHoursAgo, QFileDevice::FileModificationTime));
        }
    }
    // A link is never the hand-over's own, however new.
    ASSERT_TRUE(QFile::link(QDir(desktop.outbox()).filePath(QStringLiteral("vorla-2.jpg")),
                            QDir(desktop.outbox()).filePath(QStringLiteral("link.jpg"))));
    // Without an argument, the two old files and the link go, whatever the link's age: 2 + 1 = 3.
    // Only the new file stays.
    EXPECT_EQ(MailClientLauncher::removeLeftovers(), 3);
    EXPECT_EQ(desktop.outboxFiles(), QStringList{QStringLiteral("vorla-2.jpg")});
    // With 0 as the argument the one remaining new file goes too, so the count is 1.
    EXPECT_EQ(MailClientLauncher::removeLeftovers(0), 1);
    EXPECT_TRUE(desktop.outboxFiles().isEmpty());
}

TEST(HelpPage, LoadsWithEveryPictureFoundAmongTheResources)
{
    HelpPageViewController help;
    QTextBrowser *browser = help.webView();
    // view() builds the page; the browser is fetched again after it.
    help.view();
    browser = help.webView();
    ASSERT_NE(browser, nullptr);
    const QString text = browser->toPlainText();
    // Covers words from the help text and the credits for the icons and their licences.
    for (const char *words : {"画笔", "橡皮擦", "撤销", "图章", "背景", "取色器", "Ctrl+Z",
                              "Tabler Icons", "MIT", "Twemoji", "Twitter, Inc.", "CC-BY 4.0"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(words))) << words;
    int pictures = 0;
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const QString name = format.toImageFormat().name();
            SCOPED_TRACE(name.toStdString());
            // A resource path (":" prefix) or a URL scheme would not be found relative to the
            // page, so names must be relative.
            EXPECT_FALSE(name.startsWith(QLatin1Char(':')) || name.contains(QLatin1String("://")))
                << "a relative path";
            // Each name is resolved against the document's base URL and loaded as the browser
            // would load it; the data must decode as an image.
            const QVariant data = browser->loadResource(
                QTextDocument::ImageResource, browser->document()->baseUrl().resolved(QUrl(name)));
            EXPECT_FALSE(QImage::fromData(data.toByteArray()).isNull());
            ++pictures;
        }
    }
    // At least ten pictures must have been found and loaded.
    EXPECT_GE(pictures, 10);
}
