/*
 * Exposes a Button to assistive technology. The factory builds the interface for objects whose
 * class name is "Button", and the overrides fill the Name from the title when it is empty and add
 * the pressed and selected flags. The press action is offered only while the button is enabled and
 * is carried out through click().
 */
#include "platform/ui/ButtonAccessible.h"

#include "platform/ui/Button.h"

ButtonAccessible::ButtonAccessible(QWidget *widget)
    : QAccessibleWidget(widget, QAccessible::PushButton)
{}

QAccessibleInterface *ButtonAccessible::factory(const QString &className, QObject *object)
{
    // Only the exact class name "Button" matches, and only widgets; anything else gets nullptr so
    // other factories can answer.
    if (className == QLatin1String("Button") && object && object->isWidgetType())
        return new ButtonAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

Button *ButtonAccessible::button() const
{
    return static_cast<Button *>(widget());
}

QString ButtonAccessible::text(QAccessible::Text type) const
{
    // An accessible name set on the widget wins; the title fills in only when the Name is empty.
    QString text = QAccessibleWidget::text(type);
    if (type == QAccessible::Name && text.isEmpty())
        text = button()->text();
    return text;
}

QAccessible::State ButtonAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    if (button()->isDown())
        state.pressed = true;
    if (button()->isSelected())
        state.selected = true;
    return state;
}

QStringList ButtonAccessible::actionNames() const
{
    QStringList names;
    if (widget()->isEnabled())
        names << pressAction();
    // Press comes first, ahead of the base class's actions.
    return names + QAccessibleWidget::actionNames();
}

void ButtonAccessible::doAction(const QString &actionName)
{
    // A press asked of a disabled button goes to the base class instead of clicking.
    if (actionName == pressAction() && widget()->isEnabled())
        button()->click();
    else
        QAccessibleWidget::doAction(actionName);
}
