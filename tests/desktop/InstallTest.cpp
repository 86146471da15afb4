/*
 * Installs the build tree once per suite into a temporary prefix with cmake --install, and each
 * test then checks what landed there: the exact set of files, icon sizes and transparency, the
 * entry and metadata as validators and the parsed XML see them, and that the installed binary
 * prints its version. SetUpTestSuite runs the install and keeps its exit code and output; each
 * test's SetUp checks them first, so a failed install fails every test with the install log
 * attached. run is the one helper through which every external program is started, with stdout and
 * stderr merged.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <memory>

// What a packager does: install the build tree into an empty prefix, then check it with the
// desktop's own validators and start the installed program.
namespace {

// Comes from a build-time define and is the base name of every installed file except the binary.
const QString kId = QStringLiteral(VORLA_APP_ID);

// The exit code stays -1 on a timeout and becomes -2 on a crash, so neither can pass as 0.
struct Outcome {
    int exitCode = -1;
    QString output;
};

Outcome run(const QString &program, const QStringList &arguments,
            const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Outcome result;
    // Waits up to 120 seconds. On a timeout the process is killed and reaped, and the output is
    // replaced by a note naming the program.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        result.output = QStringLiteral("timed out: ") + program;
        return result;
    }
    // A crash maps to -2, because exitCode() is not meaningful after an abnormal exit.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    // With merged channels this holds stdout and stderr together, so failure messages show both.
    result.output = QString::fromLocal8Bit(process.readAll());
    return result;
}

// The files every install has, relative to the prefix; the artwork's licences come on top.
QStringList expectedFiles()
{
    QStringList files = {
        QStringLiteral("bin/vorla"),
        QStringLiteral("share/applications/%1.desktop").arg(kId),
        QStringLiteral("share/metainfo/%1.metainfo.xml").arg(kId),
        QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(kId),
    };
    // %1 fills both sides of the size, so 48 gives share/icons/hicolor/48x48/apps/<id>.png.
    for (int size : {48, 64, 128, 256, 512})
        files << QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(kId);
    return files;
}

// The licence files that sit beside the artwork in the source tree, relative to resources/.
QStringList sourceLicences()
{
    const QDir resources(QStringLiteral(VORLA_SOURCE_DIR "/resources"));
    QStringList licences;
    // Finds files whose names contain LICENSE, LICENCE or COPYING at any depth. Each path is kept
    // relative to resources/, so it keeps its subfolder under share/licenses/<id>/.
    QDirIterator it(
        resources.path(),
        {QStringLiteral("*LICENSE*"), QStringLiteral("*LICENCE*"), QStringLiteral("*COPYING*")},
        QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        licences << resources.relativeFilePath(it.next());
    return licences;
}

class Install : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The directory lives for the whole suite, and TearDownTestSuite deletes it with
        // everything installed.
        s_prefix = std::make_unique<QTemporaryDir>();
        const Outcome install = run(QStringLiteral(VORLA_CMAKE_COMMAND),
                                    {QStringLiteral("--install"), QStringLiteral(VORLA_BINARY_DIR),
                                     QStringLiteral("--prefix"), s_prefix->path()});
        // Only recorded here; each test's SetUp asserts on it, so every test reports the install
        // failure.
        s_installExitCode = install.exitCode;
        s_installOutput = install.output;
    }
    static void TearDownTestSuite() { s_prefix.reset(); }

    void SetUp() override
    {
        // False when the temporary directory could not be created.
        ASSERT_TRUE(s_prefix->isValid());
        ASSERT_EQ(s_installExitCode, 0) << s_installOutput.toStdString();
    }

    static QString path(const QString &relative) { return s_prefix->filePath(relative); }

    // Runs a validator on an installed file; skips when the validator is not installed.
    static void validate(const QString &tool, QStringList arguments, const QString &file)
    {
        const QString program = testsupport::findProgram(tool);
        // GTEST_SKIP returns only from this helper; no caller does anything after validate, so the
        // test ends as skipped.
        if (program.isEmpty())
            GTEST_SKIP() << tool.toStdString() << " is not installed (scripts/setup installs it)";
        arguments << path(file);
        const Outcome check = run(program, arguments);
        EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
    }

    static inline std::unique_ptr<QTemporaryDir> s_prefix;
    static inline int s_installExitCode = -1;
    static inline QString s_installOutput;
};

TEST_F(Install, PutsEachFileWhereADistributionLooksAndNothingElse)
{
    QSet<QString> expected;
    for (const QString &file : expectedFiles())
        expected.insert(file);
    const QStringList licences = sourceLicences();
    // Without this, an install that ships no licences would still match an empty source list and
    // pass.
    ASSERT_FALSE(licences.isEmpty());
    for (const QString &licence : licences)
        expected.insert(QStringLiteral("share/licenses/%1/%2").arg(kId, licence));

    QSet<QString> installed;
    const QDir prefix(s_prefix->path());
    // Only regular files are listed, and both sets hold prefix-relative paths, so any extra file
    // makes them differ.
    QDirIterator it(prefix.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        installed.insert(prefix.relativeFilePath(it.next()));
    // No test program (vorla_scripted, the suites) and nothing of the build's own.
    EXPECT_EQ(installed, expected);

    EXPECT_TRUE(QFileInfo(path(QStringLiteral("bin/vorla"))).isExecutable());
    // An icon that is missing or fails to decode loads as a null image with an empty size, and
    // fails here.
    for (int size : {48, 64, 128, 256, 512}) {
        const QImage icon(
            path(QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(kId)));
        EXPECT_EQ(icon.size(), QSize(size, size)) << size;
        EXPECT_TRUE(icon.hasAlphaChannel()) << size;
    }
}

TEST_F(Install, DesktopEntryIsValid)
{
    validate(QStringLiteral("desktop-file-validate"), {},
             QStringLiteral("share/applications/%1.desktop").arg(kId));
}

TEST_F(Install, MetadataIsValid)
{
    validate(QStringLiteral("appstreamcli"),
             {QStringLiteral("validate"), QStringLiteral("--no-net")},
             QStringLiteral("share/metainfo/%1.metainfo.xml").arg(kId));
}

// The metadata names this version's release, the one id throughout, and the texts a software
// centre shows in both languages.
TEST_F(Install, MetadataAndEntryAgreeWithTheProgram)
{
    QFile metainfo(path(QStringLiteral("share/metainfo/%1.metainfo.xml").arg(kId)));
    ASSERT_TRUE(metainfo.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&metainfo);
    QString id, launchable, release;
    QSet<QString> texts; // element@language
    bool contentRating = false;
    QSet<QString> mediaTypes;
    // Only start elements are looked at. readElementText reads on to the matching end tag, so the
    // text of those elements is never visited again.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString name = xml.name().toString();
        // Empty when there is no xml:lang, so "name@" below stands for the untranslated text.
        const QString lang = xml.attributes().value(QLatin1String("xml:lang")).toString();
        if (name == QLatin1String("id"))
            id = xml.readElementText();
        else if (name == QLatin1String("launchable"))
            launchable = xml.readElementText();
        else if (name == QLatin1String("release"))
            release = xml.attributes().value(QLatin1String("version")).toString();
        else if (name == QLatin1String("mediatype"))
            mediaTypes.insert(xml.readElementText());
        else if (name == QLatin1String("content_rating"))
            contentRating = true;
        else if (name == QLatin1String("name") || name == QLatin1String("summary") ||
                 name == QLatin1String("p") || name == QLatin1String("metadata_license") ||
                 name == QLatin1String("project_license"))
            texts.insert(name + QLatin1Char('@') + lang);
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(id, kId);
    EXPECT_EQ(launchable, kId + QStringLiteral(".desktop"));
    EXPECT_EQ(release, QStringLiteral(VORLA_VERSION));
    EXPECT_TRUE(contentRating);
    for (const char *text : {"name@", "name@zh_CN", "summary@", "summary@zh_CN", "p@", "p@zh_CN",
                             "metadata_license@", "project_license@"})
        EXPECT_TRUE(texts.contains(QLatin1String(text))) << text;

    QFile entry(path(QStringLiteral("share/applications/%1.desktop").arg(kId)));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly | QIODevice::Text));
    // Lines are compared whole, so a key with extra spaces or a different order of types does not
    // match.
    const QStringList lines = QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(QStringLiteral("Icon=") + kId));
    // Offered for the pictures the app can open, one file at a time, as the metadata says too.
    EXPECT_TRUE(lines.contains(QStringLiteral("Exec=vorla %f")));
    EXPECT_TRUE(
        lines.contains(QStringLiteral("MimeType=image/png;image/jpeg;image/gif;image/bmp;")));
    for (const char *type : {"image/png", "image/jpeg", "image/gif", "image/bmp"})
        EXPECT_TRUE(mediaTypes.contains(QLatin1String(type))) << type;
    EXPECT_TRUE(lines.contains(QStringLiteral("Name[zh_CN]=沃拉画")));
}

TEST_F(Install, InstalledProgramStartsAndNamesItsVersion)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the binary start without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const Outcome version =
        run(path(QStringLiteral("bin/vorla")), {QStringLiteral("--version")}, env);
    EXPECT_EQ(version.exitCode, 0);
    // Exact match including the newline; because the channels are merged, any warning printed on
    // start would also fail this.
    EXPECT_EQ(version.output, QStringLiteral("Vorla " VORLA_VERSION "\n"));
}

} // namespace
