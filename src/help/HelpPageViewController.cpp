/*
 * Shows the help page bundled with the resources: viewDidLoad finds the browser outlet, sets it up
 * for touch scrolling and external links, then reads the page and sets it with the resources'
 * folder as its base.
 */
#include "help/HelpPageViewController.h"

#include "platform/ui/NavigationItem.h"

#include <QFile>
#include <QScrollBar>
#include <QScroller>
#include <QTextBrowser>

HelpPageViewController::HelpPageViewController(const QString &nibName, QObject *parent)
    : ViewController(nibName, parent)
{
    navigationItem()->setTitle(QStringLiteral("帮助"));
}

bool HelpPageViewController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation) const
{
    return true;
}

void HelpPageViewController::viewDidLoad()
{
    m_webView = outlet<QTextBrowser>(QStringLiteral("webView"));
    // Without the outlet nothing is loaded.
    if (!m_webView)
        return;
    m_webView->setAccessibleName(QStringLiteral("帮助"));
    m_webView->verticalScrollBar()->setAccessibleName(QStringLiteral("滚动"));
    // Tapped links open in the system's browser, leaving the help page in place.
    m_webView->setOpenExternalLinks(true);
    // A finger drags the page as on the phone; the wheel, the scroll bar and the keys still work.
    QScroller::grabGesture(m_webView->viewport(), QScroller::TouchGesture);
    QFile file(kHelpResource);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("HelpPageViewController: the help page %s is missing", qPrintable(kHelpResource));
        return;
    }
    // The base comes before the HTML so relative pictures resolve while the page is laid out.
    m_webView->document()->setBaseUrl(kBaseUrl);
    m_webView->setHtml(QString::fromUtf8(file.readAll()));
}
