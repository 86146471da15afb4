#pragma once

#include <QAccessible>
#include <QString>

#include <initializer_list>
#include <utility>

class QWidget;

// Names and roles for screen readers. Qt knows its own widgets' roles; a widget of ours (a
// panel, a colour wheel, the painting board) is only a generic "client" to it, so describe() also
// tells the role it plays. An atomic widget is one control to a screen reader: the widgets inside
// it (a knob, a gradient) are its drawing, not controls of their own.
class Accessibility {
public:
    static void describe(QWidget *widget, const QString &name,
                         QAccessible::Role role = QAccessible::NoRole, bool atomic = false);
    // Names the root's children that have these object names; names are UTF-8.
    static void nameChildren(QWidget *root,
                             std::initializer_list<std::pair<const char *, const char *>> names);

    // The factory QAccessible asks for every object; it answers for described widgets with a role.
    static QAccessibleInterface *factory(const QString &className, QObject *object);
};
