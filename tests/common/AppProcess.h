#pragma once

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

// The built program run as a user starts it: on a documents folder, on a phone-sized screen at
// scale 1, offscreen unless told, with an input script when one is given. It is started on
// construction and asked to end (SIGTERM) when it goes, so that a failed test leaves no copy
// running; its standard output is read line by line.
class AppProcess : public QProcess {
public:
    struct Launch {
        QString documents;
        // The input script's text; none is handed over when empty.
        QString script;
        // Further arguments, after the folder, the screen and the script.
        QStringList arguments;
        // Set over the system environment (QT_QPA_PLATFORM=offscreen included); a null value
        // removes the variable.
        QMap<QString, QString> environment;
        QString workingDirectory;
    };

    AppProcess(const QString &program, const Launch &launch);
    ~AppProcess() override;

    // The first line of standard output matching the pattern, read past those before it; empty
    // when none came in time or the program ended first.
    QString waitForLine(const QString &pattern, int timeoutMs = 30000);
    // Every line read so far, for a failure's message.
    QString output() const { return m_output; }

private:
    QString m_output;
};
