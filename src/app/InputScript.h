#pragma once

#include "platform/Result.h"

#include <QObject>
#include <QStringList>

class AppDelegate;

// Plays a script of synthesized input into the app's window, for automated runs of the real
// executable (--input-script). One command a line:
//   wait MS | press X Y | move X Y | release X Y | click X Y | drag X1 Y1 X2 Y2 | key SEQUENCE
//   drop-file X Y PATH
//   print-state | print-pixel X Y | print-sharing | minimize | print-window | quit
//   print-screen (the screen over the toolkit, the message shown) | print-background X Y
// Coordinates are window points. print-* write one line to standard output.
class InputScript : public QObject {
    Q_OBJECT
public:
    InputScript(AppDelegate *app, QStringList lines, QObject *parent = nullptr);

    // The script file's lines.
    static Result<QStringList> load(const QString &path);

    void start();

private:
    void step();
    void run(const QStringList &command);

    AppDelegate *m_app;
    QStringList m_lines;
    int m_next = 0;
};
