/*
 * Launches the program under test offscreen on a documents folder with a fixed screen and scale,
 * optionally writing an input script beside that folder, and reads its standard output line by
 * line. Construction both sets up and starts the process; waitForLine consumes lines and adds each
 * one to the running log that output() returns.
 */
#include "AppProcess.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>

AppProcess::AppProcess(const QString &program, const Launch &launch)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The test's entries override both the system environment and the offscreen default. A null
    // value removes the key, while an empty but non-null value sets it to empty.
    for (auto it = launch.environment.cbegin(); it != launch.environment.cend(); ++it) {
        if (it.value().isNull())
            env.remove(it.key());
        else
            env.insert(it.key(), it.value());
    }
    setProcessEnvironment(env);
    if (!launch.workingDirectory.isEmpty())
        setWorkingDirectory(launch.workingDirectory);

    QStringList args{QStringLiteral("--documents"), launch.documents,
                     QStringLiteral("--screen"),    QStringLiteral("480"),
                     QStringLiteral("--scale"),     QStringLiteral("1")};
    if (!launch.script.isEmpty()) {
        // Beside the documents folder, not in it, so that the app never sees it as its own; a
        // name of its own each time, as two copies may start on one folder at once.
        static int count = 0;
        // For documents /tmp/t/docs and the first script, this gives /tmp/t/script-1.txt, with the
        // .. collapsed by cleanPath.
        const QString path =
            QDir::cleanPath(QDir(launch.documents)
                                .absoluteFilePath(QStringLiteral("../script-%1.txt").arg(++count)));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
        file.write(launch.script.toUtf8());
        file.close();
        args << QStringLiteral("--input-script") << path;
    }
    start(program, args + launch.arguments);
    waitForStarted();
}

AppProcess::~AppProcess()
{
    if (state() == QProcess::Running) {
        terminate();
        waitForFinished(10000);
    }
}

QString AppProcess::waitForLine(const QString &pattern, int timeoutMs)
{
    const QRegularExpression re(pattern);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        // Drains every complete line before waiting again; lines after a match stay buffered for
        // the next call.
        while (canReadLine()) {
            const QString line = QString::fromUtf8(readLine()).trimmed();
            m_output += line + QLatin1Char('\n');
            if (re.match(line).hasMatch())
                return line;
        }
        if (state() != QProcess::Running && !canReadLine())
            break;
        waitForReadyRead(100);
    }
    return {};
}
