/*
 * Gives our own widgets a screen-reader role and name. describe() stores the role and the atomic
 * flag as dynamic properties on the widget. factory(), once installed with QAccessible, reads
 * those properties back when Qt asks for an interface and wraps the widget in DescribedWidget. A
 * widget without the role property gets nullptr, which leaves it to Qt's other factories.
 */
#include "platform/ui/Accessibility.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace {

constexpr const char *kRole = "vorlaAccessibleRole";
constexpr const char *kAtomic = "vorlaAccessibleAtomic";

class DescribedWidget : public QAccessibleWidget {
public:
    DescribedWidget(QWidget *widget, QAccessible::Role role, bool atomic)
        : QAccessibleWidget(widget, role), m_atomic(atomic)
    {}

    // When atomic, the widget reports no children, so a screen reader stops at it. The three
    // overrides must agree, or navigation would find children that childCount() denies.
    int childCount() const override { return m_atomic ? 0 : QAccessibleWidget::childCount(); }
    QAccessibleInterface *child(int index) const override
    {
        return m_atomic ? nullptr : QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return m_atomic ? -1 : QAccessibleWidget::indexOfChild(child);
    }

private:
    bool m_atomic;
};

} // namespace

void Accessibility::describe(QWidget *widget, const QString &name, QAccessible::Role role,
                             bool atomic)
{
    if (!widget)
        return;
    // The role first: naming may already make Qt build (and keep) the widget's interface.
    if (role != QAccessible::NoRole) {
        // A role of NoRole stores nothing, so factory() never answers for a widget that was only
        // named.
        widget->setProperty(kRole, int(role));
        widget->setProperty(kAtomic, atomic);
    }
    widget->setAccessibleName(name);
}

void Accessibility::nameChildren(QWidget *root,
                                 std::initializer_list<std::pair<const char *, const char *>> names)
{
    if (!root)
        return;
    // findChild searches the whole subtree by default, and an object name with no match is skipped
    // silently.
    for (const auto &[objectName, name] : names)
        if (auto *child = root->findChild<QWidget *>(QLatin1String(objectName)))
            child->setAccessibleName(QString::fromUtf8(name));
}

QAccessibleInterface *Accessibility::factory(const QString &, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    const QVariant role = object->property(kRole);
    if (!role.isValid())
        return nullptr;
    return new DescribedWidget(static_cast<QWidget *>(object), QAccessible::Role(role.toInt()),
                               object->property(kAtomic).toBool());
}
