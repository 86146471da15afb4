#include "gallery/PaintingCell.h"

#include "session/GalleryStore.h"
#include "gallery/GalleryViewDelegate.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/Button.h"
#include "platform/ui/PictureDragSource.h"

PaintingCell::PaintingCell(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_contentView = new QWidget(this);
    m_contentView->setObjectName(QStringLiteral("contentView"));
    Accessibility::describe(this, QStringLiteral("一行画作"), QAccessible::Grouping);
}

void PaintingCell::loadRow()
{
    m_contentView->setGeometry(rect());
    // Later, not now: the row may be reloaded from one of its own buttons' signals.
    for (QWidget *old : m_contentView->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    const GalleryStore store;
    const int count = std::min<int>(int(m_paintings.size()), m_columns);
    for (int i = 0; i < count; ++i) {
        const QString &name = m_paintings.at(i);
        auto *button = new Button(m_contentView);
        button->setGeometry(kThumbLeft + kThumbStep * i, kThumbTop, kThumbWidth, kThumbHeight);
        // A missing thumbnail leaves the button blank; it still opens the entry.
        button->setBackgroundImage(store.thumbnail(name));
        button->setTag(name.toInt());
        button->setAccessibleName(QStringLiteral("沃拉画 %1").arg(name));
        connect(button, &Button::clicked, this, [this, button] { buttonAction(button); });
        if (m_dragSource)
            m_dragSource->watch(button);
        button->show();
    }
}

QList<Button *> PaintingCell::buttons() const
{
    return m_contentView->findChildren<Button *>(Qt::FindDirectChildrenOnly);
}

void PaintingCell::buttonAction(Button *button)
{
    if (m_delegate)
        m_delegate->loadPainting(button->tag());
}
