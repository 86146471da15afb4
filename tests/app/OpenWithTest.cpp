/*
 * Tests that a picture file given to the app either opens the background editor or shows the
 * picker's failure alert, with the painting left as it was. The OpenWith fixture drives the
 * launched AppDelegate in process through handleInstanceMessage and openPictureFile. Because the
 * editor and the alerts appear asynchronously, these tests poll with QTest::qWaitFor. The
 * OpenWithProgram tests run the scripted executable through startApp. Each script prints "screen="
 * and "background" lines, which the tests read back, and the tests then check the exit code. In
 * the second-start test, the first process stays alive inside its long wait while two further
 * starts hand their files to it.
 */
#include "app/AppDelegate.h"
#include "painting/PaintingViewController.h"
#include "platform/SingleInstance.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ImagePickerController.h"
#include "toolkit/BgImageViewController.h"
#include "toolkit/ToolkitViewController.h"

#include "AppProcess.h"
#include "AppTest.h"
#include "HostilePictures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

// A picture opened with the app (the file manager's "Open with", `vorla FILE`): it comes up in the
// background editor over the painting, in a cold start and in an app already running on the
// folder; a file that cannot be used is explained as the photo picker explains it.
namespace {

// An opaque fill in a premultiplied format keeps the colour's channels as given. The checks read
// pixels as alpha, red, green, blue, so Qt::cyan comes back as 255, 0, 255, 255.
QImage filled(QSize size, QColor color)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

class OpenWith : public AppTest {
protected:
    // Handling the events posted during launch here lets each test start from a settled window.
    void SetUp() override
    {
        launch();
        QCoreApplication::processEvents();
    }

    // Builds the message a second start sends to the running app: the open-file command plus the
    // path.
    QJsonObject openFile(const QString &path) const
    {
        return {{SingleInstance::CommandKey, SingleInstance::OpenFileCommand},
                {SingleInstance::PathKey, path}};
    }
    ToolkitViewController *toolkit() const { return app->toolkitViewController(); }
    // Looks at visibility rather than mere existence. A sheet that is still a child of the window
    // but hidden therefore counts as no alert.
    ActionSheet *shownAlert() const
    {
        for (ActionSheet *sheet : app->window()->findChildren<ActionSheet *>())
            if (sheet->isVisible())
                return sheet;
        return nullptr;
    }
};

TEST_F(OpenWith, AHandedOverPictureOpensTheBackgroundEditorAndOkLaysItUnderThePainting)
{
    const QString path = dir.filePath(QStringLiteral("sea.png"));
    ASSERT_TRUE(filled({40, 60}, Qt::cyan).save(path));
    // Accepting the message only queues the work, so the editor is waited for below.
    ASSERT_TRUE(app->handleInstanceMessage(openFile(path)));
    BgImageViewController *editor = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // The assignment inside the predicate keeps the editor that ended the wait.
        return (editor = qobject_cast<BgImageViewController *>(toolkit()->modalViewController()));
    })) << "the background editor is up";
    EXPECT_EQ(shownAlert(), nullptr);
    // Accepting is what lays the picture under the painting. Before this, bgImage is not checked.
    editor->acceptAction();
    const QImage background = app->paintingViewController()->bgImage();
    ASSERT_FALSE(background.isNull());
    // The 40x60 cyan picture fills the background, so its middle reads 255, 0, 255, 255.
    EXPECT_EQ(testsupport::pixelAt(background, background.width() / 2, background.height() / 2),
              (testsupport::Argb{255, 0, 255, 255}));
}

TEST_F(OpenWith, AFileThatCannotBeUsedIsExplainedAsThePickerDoesAndChangesNothing)
{
    const QImage before = filled({320, 480}, Qt::blue);
    app->paintingViewController()->resetBgImageWithImage(before);
    QTemporaryDir files;
    for (const testsupport::HostilePicture &c : testsupport::hostilePictures()) {
        SCOPED_TRACE(c.name);
        // Opened directly, each failure is reported synchronously as false, and its alert is
        // already visible.
        EXPECT_FALSE(app->openPictureFile(c.make(files.path())));
        ActionSheet *alert = shownAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), ImagePickerController::messageForFailure(c.failure));
        EXPECT_EQ(toolkit()->modalViewController(), nullptr);
        // The blue 320x480 background set above must survive each failure unchanged.
        EXPECT_EQ(app->paintingViewController()->bgImage(), before);
        alert->dismissWithClickedButtonIndex(0);
        // Waiting for the sheet to go keeps the next case's shownAlert from finding this one.
        ASSERT_TRUE(QTest::qWaitFor([this] { return shownAlert() == nullptr; }));
    }
    // Handed over, the same table is explained the same way.
    const testsupport::HostilePicture &handed = testsupport::hostilePictures().front();
    // A handed-over bad file is still accepted as a message, and its alert shows only later.
    ASSERT_TRUE(app->handleInstanceMessage(openFile(handed.make(files.path()))));
    ASSERT_TRUE(QTest::qWaitFor([this] { return shownAlert() != nullptr; }));
    EXPECT_EQ(shownAlert()->title(), ImagePickerController::messageForFailure(handed.failure));
    EXPECT_EQ(toolkit()->modalViewController(), nullptr);
    shownAlert()->dismissWithClickedButtonIndex(0);
    // A path the running app could only guess the meaning of is refused before it is read.
    EXPECT_FALSE(app->handleInstanceMessage(openFile(QStringLiteral("sea.png"))));
    EXPECT_EQ(toolkit()->modalViewController(), nullptr);
}

// --- the real executable ---

// The real executable, offscreen, on a documents folder, with an input script.
std::unique_ptr<AppProcess> startApp(const QString &documents, const QStringList &extra,
                                     const QString &script = {}, const QString &workingDir = {})
{
    // The working directory is what a relative file argument is resolved against.
    return std::make_unique<AppProcess>(QStringLiteral(VORLA_SCRIPTED_EXECUTABLE),
                                        AppProcess::Launch{.documents = documents,
                                                           .script = script,
                                                           .arguments = extra,
                                                           .workingDirectory = workingDir});
}

TEST(OpenWithProgram, ACommandLinePictureOpensAtStartAndABadOneIsExplainedInTheWindow)
{
    QTemporaryDir root;
    int runs = 0;
    // Each start on a folder of its own, so that no background is restored from a backup.
    const auto freshDocuments = [&root, &runs] {
        // ++runs names the folders Documents1, Documents2 and so on, one per start.
        const QString documents = root.filePath(QStringLiteral("Documents%1").arg(++runs));
        QDir().mkpath(documents);
        return documents;
    };
    ASSERT_TRUE(filled({40, 60}, Qt::red).save(root.filePath(QStringLiteral("red.png"))));
    // A relative name is the starting folder's, and a file: URL is taken as the file manager
    // may hand it over.
    for (const QString &argument :
         {QStringLiteral("red.png"),
          QUrl::fromLocalFile(root.filePath(QStringLiteral("red.png"))).toString()}) {
        SCOPED_TRACE(argument.toStdString());
        // The script waits, reports the screen, accepts the editor with Return, then samples the
        // background. The red picture gives 255, 255, 0, 0.
        auto process = startApp(freshDocuments(), {argument},
                                QStringLiteral("wait 500\nprint-screen\nkey Return\nwait 100\n"
                                               "print-background 160 240\nquit\n"),
                                root.path());
        EXPECT_EQ(process->waitForLine(QStringLiteral("^screen=")),
                  QStringLiteral("screen=BgImageViewController alert=none"));
        EXPECT_EQ(process->waitForLine(QStringLiteral("^background")),
                  QStringLiteral("background 160 240 = 255 255 0 0"));
        ASSERT_TRUE(process->waitForFinished(30000));
        EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().constData();
    }

    const QString junk = root.filePath(QStringLiteral("junk.png"));
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    // With no Return in the script, a junk file leaves no editor to accept.
    auto process = startApp(freshDocuments(), {junk},
                            QStringLiteral("wait 500\nprint-screen\nprint-background 160 240\n"
                                           "quit\n"));
    EXPECT_EQ(process->waitForLine(QStringLiteral("^screen=")),
              QStringLiteral("screen=none alert=") +
                  ImagePickerController::messageForFailure(ImageDecoder::Failure::NotAPicture));
    EXPECT_EQ(process->waitForLine(QStringLiteral("^background")),
              QStringLiteral("background 160 240 = 0 0 0 0"));
    ASSERT_TRUE(process->waitForFinished(30000));
    EXPECT_EQ(process->exitCode(), 0);
}

TEST(OpenWithProgram, ASecondStartHandsThePictureToTheRunningApp)
{
    QTemporaryDir root;
    const QString documents = root.filePath(QStringLiteral("Documents"));
    QDir().mkpath(documents);
    const QString green = root.filePath(QStringLiteral("green.png"));
    ASSERT_TRUE(filled({40, 60}, Qt::green).save(green));
    const QString junk = root.filePath(QStringLiteral("junk.jpg"));
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();

    // The first app prints its state early, so the test knows it is running. Its 8000 ms wait
    // leaves time for the two later starts to hand over their files.
    auto first = startApp(documents, {},
                          QStringLiteral("wait 300\nprint-state\nwait 8000\nprint-screen\n"
                                         "key Return\nwait 100\nprint-background 160 240\nquit\n"));
    ASSERT_EQ(first->waitForLine(QStringLiteral("^undo=")), QStringLiteral("undo=0 redo=0"));

    // The bad file first: the running app says why in its window.
    auto bad = startApp(documents, {junk});
    // A start that hands over a file exits with 0 even when the file is bad, because the running
    // app does the explaining.
    ASSERT_TRUE(bad->waitForFinished(20000));
    EXPECT_EQ(bad->exitCode(), 0);

    auto second = startApp(documents, {green});
    ASSERT_TRUE(second->waitForFinished(20000));
    EXPECT_EQ(second->exitCode(), 0);
    const QByteArray said = second->readAllStandardError();
    // The handing start reports success on standard error, not through its exit code.
    EXPECT_TRUE(said.contains("it took the picture")) << said.constData();

    // The junk file's alert and the green picture's editor are both up when the first app reports.
    // Return then accepts the green picture, giving 255, 0, 255, 0.
    EXPECT_EQ(first->waitForLine(QStringLiteral("^screen=")),
              QStringLiteral("screen=BgImageViewController alert=") +
                  ImagePickerController::messageForFailure(ImageDecoder::Failure::NotAPicture));
    EXPECT_EQ(first->waitForLine(QStringLiteral("^background")),
              QStringLiteral("background 160 240 = 255 0 255 0"));
    ASSERT_TRUE(first->waitForFinished(30000));
    EXPECT_EQ(first->exitCode(), 0) << first->readAllStandardError().constData();
}

// Two pictures, or one picture combined with --open-url, must be rejected before startup.
TEST(OpenWithProgram, MoreThanOnePictureOrAPictureWithAUrlIsAWrongCommandLine)
{
    QTemporaryDir root;
    const QString documents = root.filePath(QStringLiteral("Documents"));
    for (const QStringList &extra :
         {QStringList{QStringLiteral("a.png"), QStringLiteral("b.png")},
          QStringList{QStringLiteral("a.png"), QStringLiteral("--open-url"),
                      QStringLiteral("wx1://x"), QStringLiteral("--source"),
                      QStringLiteral("com.tencent.xin")}}) {
        SCOPED_TRACE(extra.join(QLatin1Char(' ')).toStdString());
        auto process = startApp(documents, extra);
        ASSERT_TRUE(process->waitForFinished(20000));
        EXPECT_EQ(process->exitCode(), 2);
        // The documents folder is never created, which shows that the app stopped before setting
        // anything up.
        EXPECT_FALSE(QFileInfo::exists(documents)) << "nothing was started";
    }
}

} // namespace
