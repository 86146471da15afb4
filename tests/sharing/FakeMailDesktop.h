#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>
#include <utility>
#include <vector>

// A desktop of the test's own making for the mail client: stand-ins for xdg-mime (which names
// the application that takes mailto: links) and xdg-email (which records what it was given,
// keeps a copy of the attachment and ends with the status set), the applications folder, and the
// app's data folder, all in a temporary folder. The environment is put back on destruction.
class FakeMailDesktop {
public:
    FakeMailDesktop();
    ~FakeMailDesktop();
    FakeMailDesktop(const FakeMailDesktop &) = delete;
    FakeMailDesktop &operator=(const FakeMailDesktop &) = delete;

    // What xdg-mime answers for mailto: links (nothing: no handler).
    void setHandlerAnswer(const QByteArray &answer);
    // Writes a desktop file (under applications/, relative path) running the program.
    void addDesktopFile(const QString &relativePath, const QString &program,
                        const QByteArray &extraLines = {});
    // A mail client program that exists, for desktop files to name.
    QString installedClient() const;
    // A mail client that is set up: the handler's answer and its desktop file.
    void installClient();

    // How xdg-email ends, and what it writes to its error output.
    void setExitCode(int code);
    // The arguments of the last xdg-email run; empty when it did not run.
    QStringList lastArguments() const;
    // The attachment as xdg-email found it.
    QByteArray seenAttachment() const;
    QString outbox() const;
    QStringList outboxFiles() const;

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    void writeFile(const QString &name, const QByteArray &data, bool executable = false) const;

    QTemporaryDir m_dir;
    std::vector<std::pair<const char *, std::optional<QByteArray>>> m_saved;
};
