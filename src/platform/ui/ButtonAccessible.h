#pragma once

#include <QAccessibleWidget>

class Button;

// What a screen reader hears of a Button: a push button with its name (its title when it has no
// name of its own) that it can press, and "selected" while the button shows its selected state,
// as the toolkit's open tab does.
class ButtonAccessible : public QAccessibleWidget {
public:
    explicit ButtonAccessible(QWidget *widget);

    // The factory QAccessible asks for every object; it answers for Button and its subclasses.
    static QAccessibleInterface *factory(const QString &className, QObject *object);

    QString text(QAccessible::Text type) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;

private:
    Button *button() const;
};
