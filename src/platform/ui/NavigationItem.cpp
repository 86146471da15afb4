/*
 * Holds what the bar shows for one screen. Any setter that alters a value emits changed, and so do
 * changes forwarded from its bar buttons.
 */
#include "platform/ui/NavigationItem.h"

#include "platform/ui/BarButtonItem.h"

NavigationItem::NavigationItem(QObject *parent) : QObject(parent)
{}

void NavigationItem::setTitle(const QString &title)
{
    if (m_title == title)
        return;
    m_title = title;
    emit changed();
}

void NavigationItem::adopt(BarButtonItem *item)
{
    if (!item)
        return;
    if (!item->parent())
        item->setParent(this);
    // UniqueConnection keeps a button that is set again from forwarding its changes twice.
    connect(item, &BarButtonItem::changed, this, &NavigationItem::changed, Qt::UniqueConnection);
}

void NavigationItem::setLeftBarButtonItem(BarButtonItem *item)
{
    adopt(item);
    // Unlike the title, setting the same button again still emits changed.
    m_left = item;
    emit changed();
}

void NavigationItem::setRightBarButtonItem(BarButtonItem *item)
{
    adopt(item);
    m_right = item;
    emit changed();
}

void NavigationItem::setHidesBackButton(bool hides)
{
    if (m_hidesBackButton == hides)
        return;
    m_hidesBackButton = hides;
    emit changed();
}
