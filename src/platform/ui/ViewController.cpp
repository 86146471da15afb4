#include "platform/ui/ViewController.h"

#include "platform/MainScreen.h"
#include "platform/ui/ViewLoader.h"

#include <QEvent>
#include <QFile>

ViewController::ViewController(const QString &nibName, QObject *parent)
    : QObject(parent), m_nibName(nibName)
{
}

ViewController::~ViewController()
{
    // The view may sit in another controller's tree; deleting it detaches it from there.
    delete m_view.data();
}

QString ViewController::interfacePath(const QString &nibName)
{
    const QString plain = QStringLiteral(":/ui/%1.ui").arg(nibName);
    if (MainScreen::height() == 568.0 && !nibName.endsWith(QLatin1String("-568h"))) {
        const QString tall = QStringLiteral(":/ui/%1-568h.ui").arg(nibName);
        if (QFile::exists(tall))
            return tall;
        if (QFile::exists(plain)) {
            qWarning("ViewController: no tall-screen layout %s; using %s", qUtf8Printable(tall),
                     qUtf8Printable(plain));
            return plain;
        }
    } else if (QFile::exists(plain)) {
        return plain;
    }
    qWarning("ViewController: no interface file for \"%s\" in the resources",
             qUtf8Printable(nibName));
    return QString();
}

QWidget *ViewController::view()
{
    if (m_view || m_loading)
        return m_view;
    m_loading = true;
    loadView();
    if (!m_view) {
        // A missing interface file is a programming error; an empty view keeps the app running
        // and the warning above says what is missing.
        setView(new QWidget);
        m_view->resize(MainScreen::bounds().toSize());
    }
    m_loading = false;
    viewDidLoad();
    return m_view;
}

void ViewController::loadView()
{
    if (m_nibName.isEmpty()) {
        auto *plain = new QWidget;
        plain->resize(MainScreen::bounds().toSize());
        setView(plain);
        return;
    }
    const QString path = interfacePath(m_nibName);
    if (path.isEmpty())
        return;
    ViewLoader loader;
    setView(loader.loadFile(path));
}

void ViewController::setView(QWidget *view)
{
    if (m_view == view)
        return;
    if (m_view) {
        m_view->removeEventFilter(this);
        delete m_view.data();
    }
    m_view = view;
    if (m_view)
        m_view->installEventFilter(this);
}

void ViewController::beginAppearanceTransition(bool appearing, bool animated)
{
    const Appearance target = appearing ? Appearance::Appearing : Appearance::Disappearing;
    if (m_appearance == target)
        return;
    if (appearing && m_appearance == Appearance::Appeared)
        return;
    if (!appearing && m_appearance == Appearance::Disappeared)
        return;
    m_inTransition = true;
    m_transitionAnimated = animated;
    m_appearance = target;
    if (appearing)
        viewWillAppear(animated);
    else
        viewWillDisappear(animated);
}

void ViewController::endAppearanceTransition()
{
    m_inTransition = false;
    if (m_appearance == Appearance::Appearing) {
        m_appearance = Appearance::Appeared;
        viewDidAppear(m_transitionAnimated);
    } else if (m_appearance == Appearance::Disappearing) {
        m_appearance = Appearance::Disappeared;
        viewDidDisappear(m_transitionAnimated);
    }
}

bool ViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && !m_inTransition && !event->spontaneous()) {
        if (event->type() == QEvent::Show) {
            beginAppearanceTransition(true, false);
            endAppearanceTransition();
        } else if (event->type() == QEvent::Hide) {
            beginAppearanceTransition(false, false);
            endAppearanceTransition();
        }
    }
    return QObject::eventFilter(watched, event);
}

void ViewController::warnMissingOutlet(const QString &name) const
{
    qWarning("ViewController %s: no outlet \"%s\" of the expected type",
             qUtf8Printable(m_nibName.isEmpty() ? QString::fromLatin1(metaObject()->className())
                                                : m_nibName),
             qUtf8Printable(name));
}
