/*
 * Plays a text script into the running app for automated runs, as synthesized mouse, key and
 * drag-and-drop input, and prints chosen parts of the app's state on standard output. load reads
 * the file into lines, and start queues the first step on the event loop. step runs commands in
 * order until it meets a wait, then schedules itself again after that many milliseconds, so the
 * app handles its events between waits. m_next holds the script position across steps, and run
 * turns one command into events or a printed line.
 */
#include "app/InputScript.h"

#include "app/AppDelegate.h"
#include "engine/CanvasEditor.h"
#include "painting/PaintingViewController.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ApplicationLifecycle.h"
#include "toolkit/ToolkitViewController.h"

#include <QDropEvent>
#include <QFile>
#include <QKeySequence>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <cstdio>

InputScript::InputScript(AppDelegate *app, QStringList lines, QObject *parent)
    : QObject(parent), m_app(app), m_lines(std::move(lines))
{
}

// The Text mode turns CRLF line ends into '\n' while reading, so the split works on either kind of
// file. A trailing newline leaves an empty last line, which step skips.
Result<QStringList> InputScript::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return fail(file.errorString());
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

void InputScript::start()
{
    // A zero-delay timer only fires once control is back in the event loop, so the first command
    // runs after main has finished launching and entered exec.
    QTimer::singleShot(0, this, &InputScript::step);
}

void InputScript::step()
{
    while (m_next < m_lines.size()) {
        // simplified collapses runs of whitespace, so "  click   10  20 " becomes the three words
        // click, 10 and 20. m_next moves on before the command runs, so a wait resumes at the line
        // after it.
        const QStringList command = m_lines.at(m_next++).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Blank lines and lines whose first word starts with '#' are skipped.
        if (command.isEmpty() || command.first().startsWith(QLatin1Char('#')))
            continue;
        if (command.first() == QLatin1String("wait")) {
            // A missing or non-numeric MS becomes 0, which resumes as soon as pending events have
            // been handled. The return leaves the rest of the script to that timer.
            QTimer::singleShot(command.value(1).toInt(), this, &InputScript::step);
            return;
        }
        // Commands other than wait run one after another within the same step. After the last line
        // nothing reschedules, so the script ends.
        run(command);
    }
}

void InputScript::run(const QStringList &c)
{
    QWindow *window = m_app->window()->windowHandle();
    // point(i) reads words i and i+1 as window coordinates. value() and toInt turn a missing or
    // non-numeric word into 0, so "press 5" presses at (5, 0).
    auto point = [&c](int i) { return QPoint(c.value(i).toInt(), c.value(i + 1).toInt()); };
    const QString &verb = c.first();
    if (verb == QLatin1String("press")) {
        QTest::mousePress(window, Qt::LeftButton, {}, point(1));
    } else if (verb == QLatin1String("move")) {
        QTest::mouseMove(window, point(1));
    } else if (verb == QLatin1String("release")) {
        QTest::mouseRelease(window, Qt::LeftButton, {}, point(1));
    } else if (verb == QLatin1String("click")) {
        QTest::mouseClick(window, Qt::LeftButton, {}, point(1));
    } else if (verb == QLatin1String("drag")) {
        const QPoint from = point(1);
        const QPoint to = point(3);
        QTest::mousePress(window, Qt::LeftButton, {}, from);
        // The drag moves in ten even steps and ends exactly on the target. From (0,0) to (100,50)
        // the pointer passes (10,5), (20,10) and so on to (100,50) before the release.
        for (int i = 1; i <= 10; ++i)
            QTest::mouseMove(window, from + (to - from) * i / 10);
        QTest::mouseRelease(window, Qt::LeftButton, {}, to);
    } else if (verb == QLatin1String("drop-file")) {
        // As a file manager drops a file: enter, one move, drop, offering a copy or a move.
        QMimeData data;
        // Every word after X Y is rejoined into one path, so a path with spaces survives. Runs of
        // spaces in it arrive as single spaces, because step simplified the line.
        data.setUrls({QUrl::fromLocalFile(c.mid(3).join(u' '))});
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(point(1), actions, &data, Qt::NoButton, Qt::NoModifier);
        // sendEvent delivers each event synchronously, so the stack-held QMimeData stays alive
        // through enter, move and drop, all sent at the same point.
        QCoreApplication::sendEvent(window, &enter);
        QDragMoveEvent move(point(1), actions, &data, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &move);
        QDropEvent drop(point(1), actions, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &drop);
    } else if (verb == QLatin1String("key")) {
        // A sequence such as "Ctrl+G" is parsed, and only its first key combination is clicked. A
        // string that parses to nothing sends no key.
        const QKeySequence keys(c.value(1));
        if (!keys.isEmpty())
            QTest::keyClick(window, keys[0].key(), keys[0].keyboardModifiers());
    } else if (verb == QLatin1String("print-state")) {
        const CanvasEditor *view = m_app->paintingViewController()->canvasView();
        std::printf("undo=%zu redo=%zu\n", view->getUndoStack().size(), view->getRedoStack().size());
        // The flush makes each line reach a pipe at once, since stdout is fully buffered when it
        // is not a terminal.
        std::fflush(stdout);
    } else if (verb == QLatin1String("print-pixel")) {
        const QImage image = m_app->paintingViewController()->getCanvasImage();
        // The ratio turns window points into image pixels: at scale 2, point (10,20) reads pixel
        // (20,40). The line prints alpha, red, green and blue, in that order.
        const qreal s = image.devicePixelRatio();
        const QPoint p = point(1);
        const QRgb rgb = image.pixel(int(p.x() * s), int(p.y() * s));
        std::printf("pixel %d %d = %d %d %d %d\n", p.x(), p.y(), qAlpha(rgb), qRed(rgb), qGreen(rgb), qBlue(rgb));
        std::fflush(stdout);
    } else if (verb == QLatin1String("print-screen")) {
        // The screen over the toolkit and the message shown, as the user sees them.
        const ViewController *modal = m_app->toolkitViewController()->modalViewController();
        QString alert = QStringLiteral("none");
        // If several action sheets are visible, the last one found gives the title.
        for (const ActionSheet *sheet : m_app->window()->findChildren<ActionSheet *>())
            if (sheet->isVisible())
                alert = sheet->title();
        std::printf("screen=%s alert=%s\n", modal ? modal->metaObject()->className() : "none",
                    qPrintable(alert));
        std::fflush(stdout);
    } else if (verb == QLatin1String("print-background")) {
        const QImage image = m_app->paintingViewController()->bgImage();
        const QPoint p = point(1);
        const qreal s = image.devicePixelRatio();
        // A null background image prints as 0 0 0 0 rather than being read.
        const QRgb rgb = image.isNull() ? 0 : image.pixel(int(p.x() * s), int(p.y() * s));
        std::printf("background %d %d = %d %d %d %d\n", p.x(), p.y(), qAlpha(rgb), qRed(rgb),
                    qGreen(rgb), qBlue(rgb));
        std::fflush(stdout);
    } else if (verb == QLatin1String("print-sharing")) {
        std::printf("wechatReq=%d weiboReq=%d\n", m_app->wechatReq() ? 1 : 0,
                    m_app->weiboReq() ? 1 : 0);
        std::fflush(stdout);
    } else if (verb == QLatin1String("minimize")) {
        m_app->window()->showMinimized();
    } else if (verb == QLatin1String("print-window")) {
        std::printf("window minimized=%d visible=%d\n", m_app->window()->isMinimized() ? 1 : 0,
                    m_app->window()->isVisible() ? 1 : 0);
        std::fflush(stdout);
    } else if (verb == QLatin1String("quit")) {
        m_app->lifecycle()->terminate();
    } else {
        // An unknown verb is only reported, and the script goes on with the next line.
        std::fprintf(stderr, "vorla: unknown script command \"%s\"\n", qPrintable(verb));
    }
}
