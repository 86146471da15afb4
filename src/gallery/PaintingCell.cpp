#include "gallery/PaintingCell.h"

#include "session/GalleryStore.h"
#include "gallery/GalleryViewDelegate.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/Button.h"
#include "platform/ui/PictureDragSource.h"
#include "platform/ui/ViewScreen.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

PaintingCell::PaintingCell(const QString &documentsPath, QWidget *parent)
    : QWidget(parent), m_documentsPath(documentsPath)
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
    const GalleryStore store(m_documentsPath);
    const qreal scale = ViewScreen::of(this).scale();
    const int count = std::min<int>(int(m_paintings.size()), m_columns);
    for (int i = 0; i < count; ++i) {
        const QString &name = m_paintings.at(i);
        auto *button = new Button(m_contentView);
        button->setGeometry(kThumbLeft + kThumbStep * i, kThumbTop, kThumbWidth, kThumbHeight);
        // A missing thumbnail leaves the button blank; it still opens the entry.
        switch (m_thumbnails) {
        case Thumbnails::Now:
            button->setBackgroundImage(store.thumbnail(name, scale));
            break;
        case Thumbnails::Soon:
            // A queued call, which the event loop runs before the low-priority repaint: the
            // next frame still shows it, and no single event decodes a whole screen.
            QMetaObject::invokeMethod(
                button,
                [button, store, name, scale] {
                    button->setBackgroundImage(store.thumbnail(name, scale));
                },
                Qt::QueuedConnection);
            break;
        case Thumbnails::Beside:
            // Started from the event loop too, after the rows in view have been decoded, so that
            // the workers do not take the processor from them; a button gone by then (the row
            // reloaded) takes none.
            QMetaObject::invokeMethod(
                button,
                [button, store, name, scale] {
                    auto *watcher = new QFutureWatcher<QImage>(button);
                    connect(watcher, &QFutureWatcher<QImage>::finished, button,
                            [button, watcher] {
                                button->setBackgroundImage(watcher->result());
                                watcher->deleteLater();
                            });
                    watcher->setFuture(QtConcurrent::run(
                        [store, name, scale] { return store.thumbnail(name, scale); }));
                },
                Qt::QueuedConnection);
            break;
        }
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
