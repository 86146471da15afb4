#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

// A user reads the options in a terminal that has no display: nothing here may need one.
namespace {

struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

Outcome runWithoutDisplay(const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(VORLA_EXECUTABLE), arguments);
    Outcome run;
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

} // namespace

TEST(CommandLine, AnswersInATerminalWithoutADisplay)
{
    const struct {
        QStringList arguments;
        int exitCode;
        const char *inOut;
        const char *inErr;
    } cases[] = {
        {{QStringLiteral("--help")}, 0, "--documents <DIR>", ""},
        {{QStringLiteral("-h")}, 0, "--screen <HEIGHT>", ""},
        {{QStringLiteral("--version")}, 0, "Vorla " VORLA_VERSION, ""},
        {{QStringLiteral("--bogus")}, 2, "", "bogus"},
        {{QStringLiteral("--screen"), QStringLiteral("999")}, 2, "", "--screen takes 480 or 568"},
        {{QStringLiteral("--scale=3")}, 2, "", "--scale takes 1 or 2"},
        {{QStringLiteral("--documents")}, 2, "", "documents"},
        // One picture file opens with the app; a second argument is a mistake.
        {{QStringLiteral("stray.png"), QStringLiteral("stray.jpg")},
         2,
         "",
         "one picture at a time"},
        {{QStringLiteral("--help")}, 0, "[FILE]", ""},
        // The input scripts of the end-to-end tests are not part of the program users run.
        {{QStringLiteral("--input-script"), QStringLiteral("/tmp/script")}, 2, "", "input-script"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const Outcome run = runWithoutDisplay(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(QLatin1String(c.inOut))) << run.out.toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String(c.inErr))) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains(QLatin1String("display"))) << run.err.toStdString();
        // Qt's own window-system options are accepted but not listed.
        EXPECT_FALSE(run.out.contains(QLatin1String("platformpluginpath")));
    }
}
