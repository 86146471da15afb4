/*
 * Holds a bar button's title and enabled flag. Each setter emits changed() only when it actually
 * changes its value, so repeated equal values send no signal.
 */
#include "platform/ui/BarButtonItem.h"

BarButtonItem::BarButtonItem(const QString &title, QObject *parent)
    : QObject(parent), m_title(title)
{}

BarButtonItem::BarButtonItem(SystemItem item, QObject *parent)
    : BarButtonItem(systemTitle(item), parent)
{}

QString BarButtonItem::systemTitle(SystemItem item)
{
    switch (item) {
    case SystemItem::Done:
        return QStringLiteral("完成");
    case SystemItem::Cancel:
        return QStringLiteral("取消");
    case SystemItem::Edit:
        return QStringLiteral("编辑");
    case SystemItem::Save:
        return QStringLiteral("保存");
    }
    // Reached only for a value outside the enum, which gets an empty title.
    return QString();
}

void BarButtonItem::setTitle(const QString &title)
{
    if (m_title == title)
        return;
    m_title = title;
    emit changed();
}

void BarButtonItem::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    emit changed();
}
