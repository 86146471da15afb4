#pragma once

#include "platform/MainScreen.h"

#include <QHash>
#include <QString>
#include <QUiLoader>

#include <functional>

// Builds widget trees from interface files. Our own view classes are registered by class name so
// that an interface file can name them (as custom widgets) and get the real class, with its
// behaviour, rather than the base class Designer knows about.
class ViewLoader : public QUiLoader {
    Q_OBJECT
public:
    using Factory = std::function<QWidget *(QWidget *parent)>;

    // screen: what the loaded views are shown on; the root of each file is marked with it
    // (ViewScreen) before anything inside it is made.
    explicit ViewLoader(const MainScreen &screen = MainScreen(), QObject *parent = nullptr);

    // Registering a name twice replaces the earlier factory.
    static void registerViewClass(const QString &className, Factory factory);
    template <class T> static void registerViewClass(const QString &className)
    {
        registerViewClass(className, [](QWidget *parent) -> QWidget * { return new T(parent); });
    }
    static bool isViewClassRegistered(const QString &className);
    // A factory for this loader only, before the registered ones: for view classes that need
    // what their controller holds (a clock, say) to be made.
    void setViewFactory(const QString &className, Factory factory);

    // Loads the interface file at a resource or file path; nullptr (with a warning) when the file
    // is missing or cannot be parsed.
    QWidget *loadFile(const QString &path, QWidget *parent = nullptr);

    QWidget *createWidget(const QString &className, QWidget *parent = nullptr,
                          const QString &name = QString()) override;

private:
    QWidget *createView(const QString &className, QWidget *parent, const QString &name);
    static QHash<QString, Factory> &registry();

    QHash<QString, Factory> m_factories;
    MainScreen m_screen;
    bool m_rootMade = false;
};
