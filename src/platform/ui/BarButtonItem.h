#pragma once

#include <QObject>
#include <QString>

// A button of a navigation bar: a title of its own or one of the platform's standard kinds.
// Tapping it emits triggered(); connect the action to that.
class BarButtonItem : public QObject {
    Q_OBJECT
public:
    enum class SystemItem { Done, Cancel, Edit, Save };

    explicit BarButtonItem(const QString &title, QObject *parent = nullptr);
    explicit BarButtonItem(SystemItem item, QObject *parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    static QString systemTitle(SystemItem item);

signals:
    void triggered();
    // The title or the enabled flag changed.
    void changed();

private:
    QString m_title;
    bool m_enabled = true;
};
