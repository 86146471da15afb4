/*
 * Checks the whole command line before any GUI object exists, then makes sure only one running app
 * uses the documents folder. A request such as activate, open a URL or open a picture is handed to
 * an app already running there. Otherwise main builds the real platform parts into an Environment,
 * launches the AppDelegate and runs the event loop. The exit status is 2 for a wrong command line,
 * 1 when the running app refused the request, 3 when single use could not be ensured, and 0 on a
 * hand-over. After a run it is the event loop's status, raised to 1 when the last save failed.
 */
#include "app/AppDelegate.h"
#include "app/Environment.h"
#ifdef VORLA_INPUT_SCRIPTS
#include "app/InputScript.h"
#endif
#include "platform/Documents.h"
#include "platform/MainScreen.h"
#include "platform/SingleInstance.h"
#include "platform/UserDefaults.h"
#include "platform/keyring/Keyring.h"
#include "platform/ui/ApplicationSetup.h"
#include "platform/ui/SystemGestureClock.h"
#include "session/DrawingSettings.h"
#include "social/UrlOpener.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QIcon>
#include <QJsonObject>
#include <QScreen>
#include <QUrl>

#include <cstdio>

namespace {

// The longest --open-url taken: far more than any sharing URL, and well within one message to a
// running app.
constexpr qsizetype kMaxUrlBytes = 16 * 1024;

// The program's options, and Qt's own window-system options, which the application object takes
// out of the arguments later and which must not count as wrong here.
struct CommandLine {
    // The options are members so that main can ask the parser about each one after parsing. help
    // and version are the options the parser's add calls return.
    explicit CommandLine(QCommandLineParser &parser)
        : help(parser.addHelpOption()), version(parser.addVersionOption()),
          documents(QStringLiteral("documents"),
                    QStringLiteral("Keep paintings and the backup in DIR."), QStringLiteral("DIR")),
          settings(QStringLiteral("settings"),
                   QStringLiteral("Keep the settings in FILE (default: the user's config folder, "
                                  "or DIR/.settings.ini with --documents)."),
                   QStringLiteral("FILE")),
          screen(QStringLiteral("screen"), QStringLiteral("Screen height in points: 480 or 568."),
                 QStringLiteral("HEIGHT")),
          scale(QStringLiteral("scale"), QStringLiteral("Device pixels per point: 1 or 2."),
                QStringLiteral("SCALE")),
          inputScript(QStringLiteral("input-script"),
                      QStringLiteral("Play synthesized input from FILE after launch (for "
                                     "automated tests)."),
                      QStringLiteral("FILE")),
          openUrl(QStringLiteral("open-url"),
                  QStringLiteral("Open URL, sent by the application named with --source (as "
                                 "the WeChat or Sina Weibo application opens Vorla); a Vorla "
                                 "already running on the documents folder takes it."),
                  QStringLiteral("URL")),
          source(QStringLiteral("source"),
                 QStringLiteral("The application that sends the --open-url URL "
                                "(com.tencent.xin, com.sina.weibo)."),
                 QStringLiteral("APP")),
          openGallery(QStringLiteral("open-gallery"),
                      QStringLiteral("Open the gallery of saved paintings at launch (also Ctrl+G; "
                                     "Ctrl+S saves the painting into it)."))
    {
        parser.setApplicationDescription(QStringLiteral("Vorla, a finger-painting app."));
        parser.addPositionalArgument(
            QStringLiteral("FILE"),
            QStringLiteral("A PNG, JPEG, GIF or BMP picture to lay under the painting: it opens "
                           "in the background editor (a Vorla already running on the documents "
                           "folder takes it)."),
            QStringLiteral("[FILE]"));
        // With this mode, "-documents DIR" reads like "--documents DIR", and Qt's "-platform
        // offscreen" matches the hidden platform option instead of being split into single-letter
        // flags.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOptions({documents, settings, screen, scale, openUrl, source, openGallery});
#ifdef VORLA_INPUT_SCRIPTS
        // Without VORLA_INPUT_SCRIPTS the option is never added, so --input-script is an unknown
        // option and parsing fails with status 2.
        parser.addOption(inputScript);
#endif
        // Declared with a value so that "-platform offscreen" consumes "offscreen", which would
        // otherwise be left as a positional argument and could trip the one-picture check.
        static const char *const qtValued[] = {"platform",
                                               "platformpluginpath",
                                               "platformtheme",
                                               "plugin",
                                               "qwindowgeometry",
                                               "qwindowtitle",
                                               "qwindowicon",
                                               "display",
                                               "geometry",
                                               "title",
                                               "name",
                                               "style",
                                               "stylesheet",
                                               "session"};
        // These Qt switches take no value, so each is declared as a plain flag.
        static const char *const qtFlags[] = {"reverse", "nograb", "dograb", "sync", "widgetcount"};
        for (const char *name : qtValued) {
            QCommandLineOption option(QString::fromLatin1(name), QString(),
                                      QStringLiteral("VALUE"));
            // Accepted but left out of --help, as the application object handles them itself.
            option.setFlags(QCommandLineOption::HiddenFromHelp);
            parser.addOption(option);
        }
        for (const char *name : qtFlags) {
            QCommandLineOption option(QString::fromLatin1(name));
            option.setFlags(QCommandLineOption::HiddenFromHelp);
            parser.addOption(option);
        }
    }

    QCommandLineOption help;
    QCommandLineOption version;
    QCommandLineOption documents;
    QCommandLineOption settings;
    QCommandLineOption screen;
    QCommandLineOption scale;
    QCommandLineOption inputScript;
    QCommandLineOption openUrl;
    QCommandLineOption source;
    QCommandLineOption openGallery;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("Vorla"));
    QCoreApplication::setOrganizationName(QStringLiteral("Vorla"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VORLA_VERSION));

    // Everything a terminal user can ask of the command line (help, version, a wrong option or
    // value) is answered before the application object exists, which needs a display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    const CommandLine options(parser);
    // Every command-line error prints its message and a pointer to --help, and exits with status
    // 2.
    const auto fail = [](const QString &message) {
        std::fprintf(stderr, "vorla: %s\nTry 'vorla --help' for the options.\n",
                     qPrintable(message));
        return 2;
    };
    // parse rather than process, so errors come back as text instead of ending the program in the
    // parser.
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    const bool help = parser.isSet(options.help) || parser.isSet(QStringLiteral("help-all"));
    if (help || parser.isSet(options.version)) {
        // The parser's own help and version texts need an application object; a core one
        // needs no display.
        QCoreApplication core(argc, argv);
        // Version is checked first, so "--help --version" prints only the version line.
        if (parser.isSet(options.version)) {
            std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()),
                        qPrintable(QCoreApplication::applicationVersion()));
            return 0;
        }
        std::printf("%s", qPrintable(parser.helpText()));
        return 0;
    }
    // One picture file to open, as the file manager hands it over ("Open with"): a path, or a
    // file: URL. Made absolute here, because a running app that takes it has its own folder.
    const QStringList positional = parser.positionalArguments();
    // "vorla a.png b.png" is refused as "not 2 files".
    if (positional.size() > 1)
        return fail(QStringLiteral("Vorla opens one picture at a time, not %1 files")
                        .arg(positional.size()));
    QString pictureFile;
    if (!positional.isEmpty()) {
        pictureFile = positional.first();
        if (pictureFile.startsWith(QLatin1String("file:"))) {
            const QUrl url(pictureFile);
            // A file: URL that gives no local path is refused, and any other file: URL is replaced
            // by its local path.
            if (!url.isLocalFile() || url.toLocalFile().isEmpty())
                return fail(QStringLiteral("\"%1\" is not a local file").arg(pictureFile));
            pictureFile = url.toLocalFile();
        }
        if (pictureFile.isEmpty())
            return fail(QStringLiteral("the picture's file name is empty"));
        // A relative path is resolved against the current folder and cleaned, so "pics/../a.png"
        // run from /tmp becomes /tmp/a.png.
        pictureFile = QDir::cleanPath(QDir::current().absoluteFilePath(pictureFile));
        // A picture and a URL cannot go together, so at most one of them goes into the message to
        // a running app.
        if (parser.isSet(options.openUrl))
            return fail(QStringLiteral("a picture file and --open-url cannot go together"));
    }

    qreal height = 0;
    if (parser.isSet(options.screen)) {
        const QString value = parser.value(options.screen);
        // Only the exact strings pass: "480.0" or "600" are refused.
        if (value != QLatin1String("480") && value != QLatin1String("568"))
            return fail(QStringLiteral("--screen takes 480 or 568, not \"%1\"").arg(value));
        height = value.toDouble();
    }
    qreal scale = 0;
    if (parser.isSet(options.scale)) {
        const QString value = parser.value(options.scale);
        if (value != QLatin1String("1") && value != QLatin1String("2"))
            return fail(QStringLiteral("--scale takes 1 or 2, not \"%1\"").arg(value));
        scale = value.toDouble();
        // Exactly the phone's scale, whatever the desktop's own; fixed before the application
        // object exists.
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
        qputenv("QT_SCALE_FACTOR", value.toLatin1());
    }
    QUrl openUrl;
    QString sourceApplication;
    if (parser.isSet(options.openUrl) || parser.isSet(options.source)) {
        // --open-url and --source must both be given or both left out.
        if (!parser.isSet(options.openUrl) || !parser.isSet(options.source))
            return fail(QStringLiteral("--open-url and --source go together"));
        // Said at once: the running app would refuse it, and this one could not hand it on.
        if (const qsizetype length = parser.value(options.openUrl).toUtf8().size();
            length > kMaxUrlBytes)
            return fail(QStringLiteral("the --open-url URL is too long (%1 bytes; at most %2)")
                            .arg(length)
                            .arg(kMaxUrlBytes));
        sourceApplication = parser.value(options.source);
        if (sourceApplication != NetworkSharing::WechatSource &&
            sourceApplication != NetworkSharing::WeiboSource)
            return fail(QStringLiteral("Vorla takes URLs only from %1 and %2, not from \"%3\"; "
                                       "the URL was ignored")
                            .arg(NetworkSharing::WechatSource, NetworkSharing::WeiboSource,
                                 sourceApplication.left(200)));
        // StrictMode makes a URL with invalid characters invalid instead of quietly corrected, and
        // a URL without a scheme is refused as well.
        openUrl = QUrl(parser.value(options.openUrl), QUrl::StrictMode);
        if (!openUrl.isValid() || openUrl.scheme().isEmpty())
            return fail(QStringLiteral("--open-url takes a URL, not \"%1\"")
                            .arg(parser.value(options.openUrl)));
    }
#ifdef VORLA_INPUT_SCRIPTS
    QStringList script;
    if (parser.isSet(options.inputScript)) {
        // Read before any window exists, so an unreadable script fails with status 2 and nothing
        // is shown.
        Result<QStringList> loaded = InputScript::load(parser.value(options.inputScript));
        if (!loaded)
            return fail(QStringLiteral("cannot read the input script: %1").arg(loaded.error()));
        script = std::move(loaded).value();
    }
#endif

    ApplicationSetup::configure();
    QApplication app(argc, argv);
    ApplicationSetup::installTranslations();
    // Docks and task bars match the window to the installed desktop entry by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral(VORLA_APP_ID));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/AppIcon.png")));

    QScreen *desktop = QApplication::primaryScreen();
    if (scale == 0)
        scale = desktop && desktop->devicePixelRatio() >= 1.5 ? 2.0 : 1.0;
    if (height == 0)
        height = desktop && desktop->availableSize().height() < 568 + 60 ? 480.0 : 568.0;
    // The width is 320 points whatever the height.
    const MainScreen screen(QSizeF(320, height), scale);

    QString settingsPath = parser.value(options.settings);
    QString chosenDocuments;
    if (parser.isSet(options.documents)) {
        // A relative DIR is taken from the current folder. If the folder cannot be made, main
        // exits with status 2.
        chosenDocuments = QDir(parser.value(options.documents)).absolutePath();
        if (!QDir().mkpath(chosenDocuments))
            return fail(
                QStringLiteral("cannot use %1 as the documents folder").arg(chosenDocuments));
        // An explicit --settings wins. Otherwise the settings file lives inside the chosen
        // documents folder, and without --documents the standard settings path is used.
        if (settingsPath.isEmpty())
            settingsPath = chosenDocuments + QStringLiteral("/.settings.ini");
    }
    if (settingsPath.isEmpty())
        settingsPath = UserDefaults::standardPath();

    // One running app per documents folder: two would each delete the other's new backup files.
    // A second start hands over to the first and leaves the folder alone.
    const QString documents = Documents::path(chosenDocuments);
    SingleInstance instance(documents);
    // Activation is the default request, replaced by open-URL or open-file when one was given.
    QJsonObject message{{SingleInstance::CommandKey, SingleInstance::ActivateCommand}};
    if (!openUrl.isEmpty()) {
        message = {{SingleInstance::CommandKey, SingleInstance::OpenUrlCommand},
                   {SingleInstance::UrlKey, openUrl.toString(QUrl::FullyEncoded)},
                   {SingleInstance::SourceKey, sourceApplication}};
    } else if (!pictureFile.isEmpty()) {
        message = {{SingleInstance::CommandKey, SingleInstance::OpenFileCommand},
                   {SingleInstance::PathKey, pictureFile}};
    }
    const Result<SingleInstance::Start, SingleInstance::Failure> started = instance.start(message);
    const QString where = QDir::toNativeSeparators(documents);
    if (!started) {
        // Refused exits with 1 and Unusable with 3. NoAnswer and None leave the switch for the
        // shared message below, which also exits with 3.
        switch (started.kind()) {
        case SingleInstance::Failure::Refused:
            std::fprintf(stderr, "vorla: Vorla is already running on %s; it did not take %s: %s.\n",
                         qPrintable(where),
                         !openUrl.isEmpty()       ? "the URL"
                         : !pictureFile.isEmpty() ? "the picture"
                                                  : "the request",
                         qPrintable(started.error()));
            return 1;
        case SingleInstance::Failure::Unusable:
            std::fprintf(stderr,
                         "vorla: cannot make sure that no other Vorla uses %s (%s); not "
                         "starting, so that its paintings are left alone.\n",
                         qPrintable(where), qPrintable(started.error()));
            return 3;
        case SingleInstance::Failure::NoAnswer:
        case SingleInstance::Failure::None:
            break;
        }
        std::fprintf(stderr,
                     "vorla: another Vorla is using %s and does not answer (%s); not starting, so "
                     "that its paintings are left alone.\n",
                     qPrintable(where), qPrintable(started.error()));
        return 3;
    }
    // On a hand-over this process ends with 0. Otherwise it is now the folder's only app and goes
    // on to launch.
    if (*started == SingleInstance::Start::HandedOver) {
        const char *what = !openUrl.isEmpty()       ? "it took the URL"
                           : !pictureFile.isEmpty() ? "it took the picture (its window says if "
                                                      "the file cannot be used)"
                                                    : "its window was brought up";
        std::fprintf(stderr, "vorla: Vorla is already running on %s; %s.\n", qPrintable(where),
                     what);
        return 0;
    }

    // The settings store is opened only after this process owns the folder.
    UserDefaults store(settingsPath);
    DrawingSettings::initialize(store);
    SystemKeyring keyring;
    SystemUrlOpener urlOpener;
    // The environment refers to store, keyring and urlOpener, which are locals of main and live
    // until main returns, after the event loop.
    const Environment environment(screen, documents, store, *SystemGestureClock::instance(),
                                  keyring, urlOpener);

    AppDelegate delegate(environment);
    delegate.didFinishLaunching();
    // Installed after didFinishLaunching, so requests from later starts reach an app that has
    // already launched.
    instance.setHandler([&delegate](const QJsonObject &received) {
        return delegate.handleInstanceMessage(received);
    });
    // A URL that started the app is opened once it has launched.
    if (!openUrl.isEmpty())
        delegate.openURL(openUrl, sourceApplication);
    if (parser.isSet(options.openGallery))
        delegate.openGallery();
    // A picture that cannot be used is explained in the window; the app runs on regardless.
    if (!pictureFile.isEmpty())
        (void)delegate.openPictureFile(pictureFile);
#ifdef VORLA_INPUT_SCRIPTS
    // load always returns at least one line, even for an empty file, so any given script starts,
    // and step skips lines that hold no command.
    InputScript player(&delegate, script);
    if (!script.isEmpty())
        player.start();
#endif
    const int status = QApplication::exec();
    if (delegate.lastSaveFailed()) {
        // No window is left to show it: the terminal and the exit status must.
        std::fprintf(
            stderr,
            "vorla: the painting could not be saved: %s\nThe previous backup in %s is kept.\n",
            qPrintable(delegate.lastSaveError()), qPrintable(QDir::toNativeSeparators(documents)));
        // A nonzero status from the loop is kept. Otherwise the failed save alone makes the status
        // 1.
        return status != 0 ? status : 1;
    }
    return status;
}
