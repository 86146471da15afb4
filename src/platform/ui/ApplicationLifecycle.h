#pragma once

#include <QObject>
#include <QPointer>

class ApplicationDelegate;
class QSocketNotifier;
class QWidget;

// Maps a desktop window's life to a phone app's: minimising or hiding the window sends the app
// to the background, showing it again brings it back to the foreground; closing the window,
// quitting (Ctrl+Q) and SIGTERM or SIGINT end it, after the delegate's terminate callback has
// run exactly once.
class ApplicationLifecycle : public QObject {
    Q_OBJECT
public:
    ApplicationLifecycle(QWidget *window, ApplicationDelegate *delegate, QObject *parent = nullptr);
    ~ApplicationLifecycle() override;

    bool isInBackground() const { return m_background; }

    // Runs the terminate callback (once) and quits the event loop.
    void terminate();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void enterBackground();
    void enterForeground();
    void onSignal();

    QPointer<QWidget> m_window;
    ApplicationDelegate *m_delegate;
    QSocketNotifier *m_signalNotifier = nullptr;
    bool m_background = false;
    bool m_terminated = false;
};
