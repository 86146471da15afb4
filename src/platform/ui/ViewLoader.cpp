/*
 * Builds widget trees from interface files through QUiLoader. Each class name goes first to this
 * loader's own factories, then to a registry shared by every loader, and finally to QUiLoader's
 * built-in classes. The first widget made after loadFile resets m_rootMade is the file's root, and
 * it is marked with the loader's screen before any child is created.
 */
#include "platform/ui/ViewLoader.h"

#include "platform/ui/ViewScreen.h"

#include <QFile>
#include <QWidget>

ViewLoader::ViewLoader(const MainScreen &screen, QObject *parent)
    : QUiLoader(parent), m_screen(screen)
{}

QHash<QString, ViewLoader::Factory> &ViewLoader::registry()
{
    // A function-local static, built on first call, so it already exists whenever
    // registerViewClass or isViewClassRegistered first runs, whatever the order of calls.
    static QHash<QString, Factory> factories;
    return factories;
}

void ViewLoader::registerViewClass(const QString &className, Factory factory)
{
    registry().insert(className, std::move(factory));
}

void ViewLoader::setViewFactory(const QString &className, Factory factory)
{
    m_factories.insert(className, std::move(factory));
}

bool ViewLoader::isViewClassRegistered(const QString &className)
{
    return registry().contains(className);
}

QWidget *ViewLoader::loadFile(const QString &path, QWidget *parent)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("ViewLoader: cannot open interface file %s", qUtf8Printable(path));
        return nullptr;
    }
    // Cleared before each load so that this file's first created widget is taken as its root and
    // marked. Without it, a second loadFile would mark nothing.
    m_rootMade = false;
    QWidget *root = load(&file, parent);
    if (!root)
        qWarning("ViewLoader: cannot load interface file %s: %s", qUtf8Printable(path),
                 qUtf8Printable(errorString()));
    return root;
}

QWidget *ViewLoader::createWidget(const QString &className, QWidget *parent, const QString &name)
{
    QWidget *widget = createView(className, parent, name);
    // The file's root comes first; the widgets inside it are made as its children and can ask it
    // for the screen while they are made.
    if (widget && !m_rootMade) {
        m_rootMade = true;
        ViewScreen::mark(widget, m_screen);
    }
    return widget;
}

QWidget *ViewLoader::createView(const QString &className, QWidget *parent, const QString &name)
{
    // A per-loader factory shadows a registered one of the same name. A name found in neither
    // falls through to QUiLoader's own classes.
    auto it = m_factories.constFind(className);
    if (it == m_factories.constEnd()) {
        it = registry().constFind(className);
        if (it == registry().constEnd())
            return QUiLoader::createWidget(className, parent, name);
    }
    // Factories take only the parent, so the object name from the file is set here. A factory that
    // returns nullptr yields nullptr, unnamed.
    QWidget *widget = (*it)(parent);
    if (widget)
        widget->setObjectName(name);
    return widget;
}
