/*
 * Finds out whether the desktop has a usable mail client and hands messages to it through
 * xdg-email. mailtoHandler() asks xdg-mime which application takes mailto: links, locates its
 * desktop file and requires its TryExec and Exec programs to be installed; isAvailable() builds on
 * program() and that. open() clears old outbox files, writes each attachment into the outbox, and
 * starts xdg-email as a child of the application. A shared HandOver object then gathers the
 * outcome from the process's signals and a timer, calling done at most once and removing the
 * attachments when the hand-over failed.
 */
#include "platform/mail/MailClientLauncher.h"

#include "platform/RegularFileReader.h"
#include "platform/UniqueFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

namespace {

// The most bytes of a desktop file that are read.
constexpr qint64 kMaxDesktopFileBytes = 256 * 1024;
// The most bytes of xdg-email's error output kept for the failure message.
constexpr qsizetype kMaxLoggedOutput = 2048;

// Whether the first word of a desktop file's command names an installed program.
bool isInstalledCommand(const QString &command)
{
    const QString line = command.trimmed();
    QString program;
    // A quoted program runs to the next quote, so "/opt/My Mail/mail" %u gives /opt/My Mail/mail;
    // otherwise it is the text before the first space.
    if (line.startsWith(QLatin1Char('"')))
        program = line.mid(1, line.indexOf(QLatin1Char('"'), 1) - 1);
    else
        program = line.section(QLatin1Char(' '), 0, 0);
    if (program.isEmpty())
        return false;
    // A path must be an executable file; a bare name is looked up on PATH.
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo file(program);
        return file.isFile() && file.isExecutable();
    }
    return !QStandardPaths::findExecutable(program).isEmpty();
}

// The desktop file of an application id: "vendor-app.desktop" may also lie at
// "vendor/app.desktop".
QString locateDesktopFile(QString id)
{
    // For "org-kde-mail.desktop" the lookups are org-kde-mail.desktop, then org/kde-mail.desktop,
    // then org/kde/mail.desktop; each turn replaces the first dash left, and the loop ends when
    // none remains.
    for (;;) {
        const QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, id);
        if (!path.isEmpty())
            return path;
        const qsizetype dash = id.indexOf(QLatin1Char('-'));
        if (dash < 0)
            return {};
        id[dash] = QLatin1Char('/');
    }
}

// Whether the desktop file describes an application that is installed and not hidden.
bool describesInstalledApplication(const QString &path)
{
    // Desktop files are often links into the distribution's folders: the target is read.
    const QString target = QFileInfo(path).canonicalFilePath();
    // Empty when the file or the link's target does not exist.
    if (target.isEmpty())
        return false;
    const auto content = RegularFileReader::read(target, kMaxDesktopFileBytes);
    if (!content) {
        qWarning("mail: the mail client's desktop file %s cannot be read: %s", qPrintable(path),
                 qPrintable(content.error()));
        return false;
    }
    // Only keys in the [Desktop Entry] group count; any other group header stops reading until
    // that group comes again.
    bool inEntry = false;
    QString exec;
    QString tryExec;
    for (const QByteArray &raw : content->split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry)
            continue;
        const QString key = line.section(QLatin1Char('='), 0, 0).trimmed();
        // The key is the text before the first '=', the value everything after it, so a value may
        // itself hold '='.
        const QString value = line.section(QLatin1Char('='), 1).trimmed();
        if (key == QLatin1String("Hidden") && value == QLatin1String("true"))
            return false;
        // The first Exec and TryExec of the group win; later ones are ignored.
        if (key == QLatin1String("Exec") && exec.isEmpty())
            exec = value;
        if (key == QLatin1String("TryExec") && tryExec.isEmpty())
            tryExec = value;
    }
    // A TryExec naming no installed program rules the application out whatever Exec says; an empty
    // or missing Exec gives false.
    if (!tryExec.isEmpty() && !isInstalledCommand(tryExec))
        return false;
    return isInstalledCommand(exec);
}

// Removes the files the hand-over wrote.
void removeFiles(const QStringList &paths)
{
    for (const QString &path : paths)
        QFile::remove(path);
}

} // namespace

QString MailClientLauncher::program()
{
    return QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
}

QString MailClientLauncher::mailtoHandler()
{
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return {};
    QProcess query;
    // Input comes from the null device so that xdg-mime cannot wait on it.
    query.setStandardInputFile(QProcess::nullDevice());
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"),
                          QStringLiteral("x-scheme-handler/mailto")});
    if (!query.waitForFinished(QueryTimeoutMs)) {
        qWarning("mail: xdg-mime did not answer which application takes mailto: links");
        // A query that does not answer in time is killed and waited on for up to one second before
        // the process object goes.
        query.kill();
        query.waitForFinished(1000);
        return {};
    }
    if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
        return {};
    // The first of the names given; only a plain desktop file name is looked up.
    const QString answer = QString::fromUtf8(query.readAllStandardOutput().left(4096));
    const QString id =
        answer.section(QLatin1Char('\n'), 0, 0).section(QLatin1Char(';'), 0, 0).trimmed();
    static const QRegularExpression plainId(QStringLiteral("^[A-Za-z0-9._-]+\\.desktop$"));
    // Ids holding '/', spaces or other characters are refused before any path lookup.
    if (!plainId.match(id).hasMatch())
        return {};
    const QString path = locateDesktopFile(id);
    if (path.isEmpty() || !describesInstalledApplication(path))
        return {};
    return path;
}

bool MailClientLauncher::isAvailable()
{
    if (program().isEmpty())
        return false;
    // A mailer the user names takes precedence in xdg-email over the desktop's choice.
    if (!qEnvironmentVariableIsEmpty("MAILER"))
        return true;
    return !mailtoHandler().isEmpty();
}

QString MailClientLauncher::outboxFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                           QStringLiteral("/Outbox");
    // Created on each call, so a write that follows finds the folder there.
    QDir().mkpath(folder);
    return folder;
}

int MailClientLauncher::removeLeftovers(qint64 olderThanSeconds)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                           QStringLiteral("/Outbox");
    // With the default of 3600 seconds, any file last modified more than an hour ago goes.
    const QDateTime limit = QDateTime::currentDateTimeUtc().addSecs(-olderThanSeconds);
    int removed = 0;
    // Hidden and system entries are listed too, so no file in the folder is passed over.
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden |
                                                             QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // The hand-over writes only regular files: a link here is nobody's, whatever its age.
        if (!entry.isSymLink() && entry.lastModified() > limit)
            continue;
        if (QFile::remove(entry.absoluteFilePath()))
            ++removed;
    }
    return removed;
}

void MailClientLauncher::open(const MailMessage &message, QObject *context,
                              std::function<void(const Result<> &)> done)
{
    // State shared by the process's handlers, the timer and failLater; the shared pointer keeps it
    // alive until the last of them is gone.
    struct HandOver {
        QPointer<QObject> context;
        std::function<void(const Result<> &)> done;
        QStringList files;
        QByteArray output;
        bool reported = false;

        void report(const Result<> &result)
        {
            // The first report wins: once the timer has reported success, a later failure of the
            // process reaches neither done nor the files.
            if (reported)
                return;
            reported = true;
            if (!result)
                removeFiles(files);
            // A destroyed context gets no call, yet the files of a failure are still removed.
            if (context)
                done(result);
        }
    };
    auto handOver = std::make_shared<HandOver>();
    handOver->context = context;
    handOver->done = std::move(done);
    // Failures found before the process starts are reported from the event loop, so done never
    // runs inside open() itself.
    const auto failLater = [handOver, context](const QString &why) {
        QTimer::singleShot(0, context, [handOver, why] { handOver->report(fail(why)); });
    };

    // Each hand-over first clears attachments older than KeepAttachmentSeconds.
    removeLeftovers();
    const QString xdgEmail = program();
    if (xdgEmail.isEmpty()) {
        failLater(QStringLiteral("no desktop mail client (xdg-email) is installed"));
        return;
    }
    QStringList arguments{QStringLiteral("--utf8"), QStringLiteral("--subject"), message.subject,
                          QStringLiteral("--body"), message.plainTextBody()};
    for (const MailMessage::Attachment &attachment : message.attachments) {
        const QFileInfo name(attachment.fileName);
        // The name keeps its base and suffix: "report.tar.gz" gives the base "report.tar" and the
        // suffix ".gz" for UniqueFile::write.
        const Result<QString> path =
            UniqueFile::write(outboxFolder(), name.completeBaseName(),
                              QLatin1Char('.') + name.suffix(), attachment.data);
        if (!path) {
            // One failed write removes the attachments written so far before the failure is
            // reported.
            removeFiles(handOver->files);
            failLater(path.error());
            return;
        }
        handOver->files << *path;
        arguments << QStringLiteral("--attach") << *path;
    }
    // Only plain addresses reach the command line, after the options.
    for (const QString &to : message.toRecipients) {
        // Recipients that isValidAddress refuses are left out without a report.
        if (MailMessage::isValidAddress(to))
            arguments << to;
    }

    // The process outlives the screen that asked: a client it started in the foreground keeps it
    // running for as long as the client runs.
    auto *process = new QProcess(QCoreApplication::instance());
    process->setStandardInputFile(QProcess::nullDevice());
    // Standard output is discarded; only the error output is kept for the message.
    process->setStandardOutputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::readyReadStandardError, process, [process, handOver] {
        // Only the beginning is kept for the log, however much the client writes.
        const QByteArray chunk = process->readAllStandardError();
        // Takes only the room still free: once output holds 2048 bytes, nothing more is added.
        handOver->output += chunk.left(kMaxLoggedOutput - handOver->output.size());
    });
    QObject::connect(process, &QProcess::finished, process,
                     [process, handOver, xdgEmail](int exitCode, QProcess::ExitStatus status) {
                         process->deleteLater();
                         if (status == QProcess::NormalExit && exitCode == 0) {
                             handOver->report({});
                             return;
                         }
                         const QString why =
                             QStringLiteral("%1 ended with %2: %3")
                                 .arg(xdgEmail,
                                      status == QProcess::NormalExit ? QString::number(exitCode)
                                                                     : QStringLiteral("a crash"),
                                      QString::fromLocal8Bit(handOver->output).trimmed());
                         // When the timer has already reported success, this failure can only go
                         // to the log.
                         if (handOver->reported)
                             qWarning("mail: after the hand-over, %s", qPrintable(why));
                         handOver->report(fail(why));
                     });
    QObject::connect(
        process, &QProcess::errorOccurred, process,
        [process, handOver, xdgEmail](QProcess::ProcessError error) {
            // Other errors are followed by finished, which reports them; a process that failed to
            // start gives no finished, so it is reported here.
            if (error != QProcess::FailedToStart)
                return;
            process->deleteLater();
            handOver->report(
                fail(QStringLiteral("cannot start %1: %2").arg(xdgEmail, process->errorString())));
        });
    // The timer belongs to the process and never fires once the process is deleted; a process
    // still running after HandOverMs counts as a taken message.
    QTimer::singleShot(HandOverMs, process, [process, handOver] {
        if (process->state() != QProcess::NotRunning)
            handOver->report({});
    });
    // Started only after all handlers are connected, so no signal is missed.
    process->start(xdgEmail, arguments);
}
