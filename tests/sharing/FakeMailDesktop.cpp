/*
 * Builds a temporary desktop for mail-client tests. It holds two shell scripts named after the
 * xdg-mime and xdg-email tools and an applications folder for desktop files. It also sets an
 * environment that points PATH and the XDG data variables at these. The scripts talk to the test
 * through plain files beside the bin folder: handler.txt is what xdg-mime prints, exit.txt sets
 * xdg-email's status, and xdg-email leaves args.txt and seen.bin for lastArguments and
 * seenAttachment to read. The constructor saves the four variables it changes, and the destructor
 * restores each one, unsetting those that were unset.
 */
#include "FakeMailDesktop.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Prints handler.txt from one folder above the script and succeeds even when that file is missing,
// so an empty answer means no handler.
const char *const kXdgMime = "#!/bin/sh\n"
                             "cat \"$(dirname \"$0\")/../handler.txt\" 2>/dev/null\n"
                             "exit 0\n";

// Writes each argument on its own line, copies the file named after --attach to seen.bin, and
// exits with exit.txt's code, or 0 when there is none; a non-zero code also prints an error line.
const char *const kXdgEmail = "#!/bin/sh\n"
                              "d=\"$(dirname \"$0\")/..\"\n"
                              "printf '%s\\n' \"$@\" > \"$d/args.txt\"\n"
                              "prev=\n"
                              "for a in \"$@\"; do\n"
                              "  [ \"$prev\" = --attach ] && cat \"$a\" > \"$d/seen.bin\"\n"
                              "  prev=\"$a\"\n"
                              "done\n"
                              "code=$(cat \"$d/exit.txt\" 2>/dev/null || echo 0)\n"
                              "[ \"$code\" = 0 ] || echo \"xdg-email: no method available\" >&2\n"
                              "exit \"$code\"\n";

} // namespace

FakeMailDesktop::FakeMailDesktop()
{
    // A variable set to an empty value is recorded apart from an unset one, so the destructor can
    // restore either; the names are string literals and outlive the object.
    for (const char *name : {"PATH", "XDG_DATA_HOME", "XDG_DATA_DIRS", "MAILER"}) {
        m_saved.emplace_back(name, qEnvironmentVariableIsSet(name)
                                       ? std::optional<QByteArray>(qgetenv(name))
                                       : std::nullopt);
    }
    QDir().mkpath(path(QStringLiteral("bin")));
    QDir().mkpath(path(QStringLiteral("data/applications")));
    writeFile(QStringLiteral("bin/xdg-mime"), kXdgMime, true);
    writeFile(QStringLiteral("bin/xdg-email"), kXdgEmail, true);
    writeFile(QStringLiteral("bin/fakemail"), "#!/bin/sh\nexit 0\n", true);
    // The stand-ins first; the shell's tools from the system.
    qputenv("PATH", (path(QStringLiteral("bin")) + QStringLiteral(":/usr/bin:/bin")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", path(QStringLiteral("data")).toLocal8Bit());
    // XDG_DATA_DIRS names a folder that is never created, so no desktop files outside the
    // temporary folder are found.
    qputenv("XDG_DATA_DIRS", path(QStringLiteral("system")).toLocal8Bit());
    qunsetenv("MAILER");
}

FakeMailDesktop::~FakeMailDesktop()
{
    for (const auto &[name, value] : m_saved) {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
}

void FakeMailDesktop::writeFile(const QString &name, const QByteArray &data, bool executable) const
{
    QDir().mkpath(QFileInfo(path(name)).absolutePath());
    QFile file(path(name));
    // A file that cannot be opened is skipped without any error.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write(data);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

void FakeMailDesktop::setHandlerAnswer(const QByteArray &answer)
{
    writeFile(QStringLiteral("handler.txt"), answer);
}

void FakeMailDesktop::addDesktopFile(const QString &relativePath, const QString &program,
                                     const QByteArray &extraLines)
{
    writeFile(QStringLiteral("data/applications/") + relativePath,
              "[Desktop Entry]\nType=Application\nName=Mail\nExec=" + program.toUtf8() + " %u\n" +
                  extraLines);
}

QString FakeMailDesktop::installedClient() const
{
    return path(QStringLiteral("bin/fakemail"));
}

void FakeMailDesktop::installClient()
{
    setHandlerAnswer("fakemail.desktop\n");
    addDesktopFile(QStringLiteral("fakemail.desktop"), installedClient());
}

void FakeMailDesktop::setExitCode(int code)
{
    writeFile(QStringLiteral("exit.txt"), QByteArray::number(code));
}

QStringList FakeMailDesktop::lastArguments() const
{
    QFile file(path(QStringLiteral("args.txt")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // SkipEmptyParts drops the empty piece after the final newline, and any empty argument with
    // it.
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QByteArray FakeMailDesktop::seenAttachment() const
{
    QFile file(path(QStringLiteral("seen.bin")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString FakeMailDesktop::outbox() const
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/Outbox");
}

QStringList FakeMailDesktop::outboxFiles() const
{
    return QDir(outbox()).entryList(QDir::Files | QDir::Hidden | QDir::System);
}
