#include "app/AppDelegate.h"
#include "app/InputScript.h"
#include "platform/Documents.h"
#include "platform/MainScreen.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QScreen>

#include <cstdio>
#include <cstring>

namespace {

// The scale has to be fixed before the application object exists, so the options that decide it
// are read from the raw arguments first.
QString rawOption(int argc, char **argv, const char *name)
{
    const std::size_t n = std::strlen(name);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0 && i + 1 < argc)
            return QString::fromLocal8Bit(argv[i + 1]);
        if (std::strncmp(argv[i], name, n) == 0 && argv[i][n] == '=')
            return QString::fromLocal8Bit(argv[i] + n + 1);
    }
    return {};
}

} // namespace

int main(int argc, char **argv)
{
    const QString scaleOption = rawOption(argc, argv, "--scale");
    if (scaleOption == QLatin1String("1") || scaleOption == QLatin1String("2")) {
        // Exactly the phone's scale, whatever the desktop's own.
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
        qputenv("QT_SCALE_FACTOR", scaleOption.toLatin1());
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vorla"));
    QApplication::setOrganizationName(QStringLiteral("Vorla"));
    QApplication::setAttribute(Qt::AA_SynthesizeMouseForUnhandledTouchEvents, false);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Vorla, a finger-painting app."));
    parser.addHelpOption();
    const QCommandLineOption documentsOption(QStringLiteral("documents"),
                                             QStringLiteral("Keep paintings and the backup in DIR."),
                                             QStringLiteral("DIR"));
    const QCommandLineOption settingsOption(
        QStringLiteral("settings"),
        QStringLiteral("Keep the settings in FILE (default: the user's config folder, or DIR/.settings.ini with --documents)."),
        QStringLiteral("FILE"));
    const QCommandLineOption screenOption(QStringLiteral("screen"),
                                          QStringLiteral("Screen height in points: 480 or 568."),
                                          QStringLiteral("HEIGHT"));
    const QCommandLineOption scaleCli(QStringLiteral("scale"),
                                      QStringLiteral("Device pixels per point: 1 or 2."),
                                      QStringLiteral("SCALE"));
    const QCommandLineOption scriptOption(
        QStringLiteral("input-script"),
        QStringLiteral("Play synthesized input from FILE after launch (for automated tests)."),
        QStringLiteral("FILE"));
    const QCommandLineOption galleryOption(
        QStringLiteral("open-gallery"),
        QStringLiteral("Open the gallery of saved paintings at launch (also Ctrl+G; Ctrl+S "
                       "saves the painting into it)."));
    parser.addOptions({documentsOption, settingsOption, screenOption, scaleCli, scriptOption,
                       galleryOption});
    parser.process(app);

    const auto fail = [](const QString &message) {
        std::fprintf(stderr, "vorla: %s\n", qPrintable(message));
        return 2;
    };

    qreal height = 0;
    if (parser.isSet(screenOption)) {
        const QString value = parser.value(screenOption);
        if (value != QLatin1String("480") && value != QLatin1String("568"))
            return fail(QStringLiteral("--screen takes 480 or 568, not \"%1\"").arg(value));
        height = value.toDouble();
    }
    qreal scale = 0;
    if (parser.isSet(scaleCli)) {
        const QString value = parser.value(scaleCli);
        if (value != QLatin1String("1") && value != QLatin1String("2"))
            return fail(QStringLiteral("--scale takes 1 or 2, not \"%1\"").arg(value));
        scale = value.toDouble();
    }
    QScreen *desktop = QApplication::primaryScreen();
    if (scale == 0)
        scale = desktop && desktop->devicePixelRatio() >= 1.5 ? 2.0 : 1.0;
    if (height == 0)
        height = desktop && desktop->availableSize().height() < 568 + 60 ? 480.0 : 568.0;
    MainScreen::configure(QSizeF(320, height), scale);

    QString settingsPath = parser.value(settingsOption);
    if (parser.isSet(documentsOption)) {
        const QString folder = QDir(parser.value(documentsOption)).absolutePath();
        if (!QDir().mkpath(folder))
            return fail(QStringLiteral("cannot use %1 as the documents folder").arg(folder));
        Documents::setOverride(folder);
        if (settingsPath.isEmpty())
            settingsPath = folder + QStringLiteral("/.settings.ini");
    }
    if (!settingsPath.isEmpty())
        UserDefaults::setStandardPath(settingsPath);

    UserDefaults &store = UserDefaults::standardUserDefaults();
    AppDelegate::initialize(store);
    QStringList script;
    if (parser.isSet(scriptOption)) {
        QString error;
        if (!InputScript::load(parser.value(scriptOption), &script, &error))
            return fail(QStringLiteral("cannot read the input script: %1").arg(error));
    }

    AppDelegate delegate;
    delegate.didFinishLaunching(store);
    if (parser.isSet(galleryOption))
        delegate.openGallery();
    InputScript player(&delegate, script);
    if (!script.isEmpty())
        player.start();
    return QApplication::exec();
}
