#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

// A screen or a panel: owns one root view, built from an interface file in the resources
// (":/ui/<Name>.ui", or ":/ui/<Name>-568h.ui" on a 568-point-high screen) or, without a name,
// in code by overriding loadView(). The view is built on the first call to view(); viewDidLoad()
// follows at once. Subclasses find their outlets by object name and connect their actions in
// viewDidLoad().
//
// Appearance: showing the root view (or a shown ancestor of it) calls viewWillAppear() and
// viewDidAppear(); hiding it calls viewWillDisappear() and viewDidDisappear(). A presenter that
// animates brackets its animation with beginAppearanceTransition()/endAppearanceTransition(),
// which then stand in for the show and hide events. Minimising the window is not a disappearance.
class ViewController : public QObject {
    Q_OBJECT
public:
    // nibName: the interface file's base name without ".ui"; empty for a view made in code.
    explicit ViewController(const QString &nibName = QString(), QObject *parent = nullptr);
    ~ViewController() override;

    QString nibName() const { return m_nibName; }

    QWidget *view();
    bool isViewLoaded() const { return !m_view.isNull(); }
    // Replaces the root view; the controller owns it from now on. For loadView() overrides.
    void setView(QWidget *view);

    // The widget of the given object name and type inside the root view (the root included);
    // nullptr, with a warning, when there is none.
    template <class T> T *outlet(const QString &name)
    {
        QWidget *root = view();
        if (!root)
            return nullptr;
        T *found = nullptr;
        if (root->objectName() == name)
            found = qobject_cast<T *>(root);
        if (!found)
            found = root->findChild<T *>(name);
        if (!found)
            warnMissingOutlet(name);
        return found;
    }

    bool isAppeared() const { return m_appearance == Appearance::Appeared; }
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();

    // The resource path of an interface file by the layout variant rule: the "-568h" variant on a
    // screen exactly 568 points high when it exists, otherwise the plain one. A name that already
    // ends in "-568h" is taken as it is. Empty, with a warning, when neither file exists.
    static QString interfacePath(const QString &nibName);

protected:
    // Builds the root view. The default loads the interface file, or makes an empty view the size
    // of the main screen when there is no file name.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) { Q_UNUSED(animated) }
    virtual void viewDidAppear(bool animated) { Q_UNUSED(animated) }
    virtual void viewWillDisappear(bool animated) { Q_UNUSED(animated) }
    virtual void viewDidDisappear(bool animated) { Q_UNUSED(animated) }

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };

    void warnMissingOutlet(const QString &name) const;

    QString m_nibName;
    QPointer<QWidget> m_view;
    bool m_loading = false;
    Appearance m_appearance = Appearance::Disappeared;
    bool m_transitionAnimated = false;
    bool m_inTransition = false;
};
