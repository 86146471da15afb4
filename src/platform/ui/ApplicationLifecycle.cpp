/*
 * Turns window events and termination signals into the delegate's lifecycle callbacks. An event
 * filter on the window moves the app between background and foreground, and closing the window
 * terminates. SIGTERM and SIGINT write a byte to a socket pair whose other end a QSocketNotifier
 * reads on the event loop, which then terminates. m_terminated lets the terminate callback run
 * once, whichever of close, signal, terminate() or aboutToQuit comes first, and it stops later
 * background or foreground changes.
 */
#include "platform/ui/ApplicationLifecycle.h"

#include "platform/ui/ApplicationDelegate.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <QWidget>
#include <QWindowStateChangeEvent>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The signal handler may only write to a descriptor; the event loop reads the other end.
int g_signalFds[2] = {-1, -1};

void onTerminationSignal(int)
{
    // write() may be called from a signal handler, unlike Qt calls, so the handler only wakes the
    // event loop.
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalFds[0], &byte, 1);
}

} // namespace

ApplicationLifecycle::ApplicationLifecycle(QWidget *window, ApplicationDelegate *delegate, QObject *parent)
    : QObject(parent), m_window(window), m_delegate(delegate)
{
    if (m_window)
        m_window->installEventFilter(this);
    // The socket pair is made once per process. When that fails both ends become -1, and no
    // notifier or handler is installed.
    if (g_signalFds[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalFds) != 0)
        g_signalFds[0] = g_signalFds[1] = -1;
    if (g_signalFds[1] >= 0) {
        m_signalNotifier = new QSocketNotifier(g_signalFds[1], QSocketNotifier::Read, this);
        connect(m_signalNotifier, &QSocketNotifier::activated, this, &ApplicationLifecycle::onSignal);
        struct sigaction action = {};
        action.sa_handler = onTerminationSignal;
        sigemptyset(&action.sa_mask);
        // SA_RESTART lets system calls interrupted by the signal resume instead of failing.
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &action, nullptr);
        ::sigaction(SIGINT, &action, nullptr);
    }
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
        if (!m_terminated) {
            m_terminated = true;
            if (m_delegate)
                m_delegate->applicationWillTerminate();
        }
    });
}

ApplicationLifecycle::~ApplicationLifecycle()
{
    if (m_signalNotifier) {
        ::signal(SIGTERM, SIG_DFL);
        ::signal(SIGINT, SIG_DFL);
    }
}

void ApplicationLifecycle::terminate()
{
    if (!m_terminated) {
        m_terminated = true;
        if (m_delegate)
            m_delegate->applicationWillTerminate();
    }
    QCoreApplication::quit();
}

void ApplicationLifecycle::onSignal()
{
    char byte = 0;
    // Reading the byte drains the socket, so the notifier does not fire again for the same signal.
    [[maybe_unused]] const ssize_t n = ::read(g_signalFds[1], &byte, 1);
    terminate();
}

void ApplicationLifecycle::enterBackground()
{
    if (m_background || m_terminated)
        return;
    m_background = true;
    if (m_delegate) {
        // The resign callback always precedes the background one.
        m_delegate->applicationWillResignActive();
        m_delegate->applicationDidEnterBackground();
    }
}

void ApplicationLifecycle::enterForeground()
{
    if (!m_background || m_terminated)
        return;
    m_background = false;
    if (m_delegate)
        m_delegate->applicationWillEnterForeground();
}

bool ApplicationLifecycle::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::WindowStateChange:
            if (m_window->windowState() & Qt::WindowMinimized)
                enterBackground();
            else if (m_window->isVisible())
                enterForeground();
            break;
        case QEvent::Hide:
            // A Hide while the window is still visible and not minimised does not count as
            // leaving.
            if (!m_window->isVisible() || m_window->isMinimized())
                enterBackground();
            break;
        case QEvent::Show:
            enterForeground();
            break;
        case QEvent::Close:
            terminate();
            break;
        case QEvent::WindowDeactivate:
            m_delegate->applicationWillResignActive();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
