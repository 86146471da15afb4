#pragma once

#include "platform/ui/ViewController.h"

#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

// The help screen: the help page that ships among the resources ("help.html"), shown with the
// resources' folder as its base address so that its pictures load by relative path.
class HelpPageViewController : public ViewController {
    Q_OBJECT
public:
    // The page's resource, and the folder its relative addresses start from.
    static inline const QString kHelpResource = QStringLiteral(":/data/help.html");
    static inline const QUrl kBaseUrl = QUrl(QStringLiteral("qrc:/data/"));

    // nibName: "HelpPageView" (the tall variant is chosen by the screen).
    explicit HelpPageViewController(const QString &nibName = QStringLiteral("HelpPageView"),
                                    QObject *parent = nullptr);

    QTextBrowser *webView() const { return m_webView; }

    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const override;

protected:
    void viewDidLoad() override;

private:
    QPointer<QTextBrowser> m_webView;
};
