#include "platform/ui/PictureDropTarget.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

PictureDropTarget::PictureDropTarget(QWidget *window, Active active, Accepts accepts,
                                     Dropped dropped, QObject *parent)
    : QObject(parent), m_window(window), m_active(std::move(active)), m_accepts(std::move(accepts)),
      m_dropped(std::move(dropped))
{
    // Marks the window as a place to drop on for the window system; its children that take
    // drops of their own get theirs through the filter below.
    if (m_window)
        m_window->setAcceptDrops(true);
    QCoreApplication::instance()->installEventFilter(this);
}

PictureDropTarget::~PictureDropTarget()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool PictureDropTarget::windowPoint(QObject *watched, const QDropEvent *event, QPointF *point) const
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || !m_window || widget->window() != m_window)
        return false;
    *point = widget->mapTo(m_window, event->position().toPoint());
    return true;
}

bool PictureDropTarget::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::DragLeave) {
        // The widget saw none of the drag this filter took, so it sees none of its end.
        auto *widget = qobject_cast<QWidget *>(watched);
        return widget && m_window && widget->window() == m_window && m_active();
    }
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    auto *drop = static_cast<QDropEvent *>(event);
    QPointF point;
    if (!windowPoint(watched, drop, &point) || !m_active())
        return false;
    // Only a copy: accepting a move would have a file manager delete the user's file.
    const bool maybe = (drop->possibleActions() & Qt::CopyAction) &&
                       ClipboardPicture::mayHoldPicture(drop->mimeData());
    const bool here = maybe && m_accepts(point);
    if (here) {
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
    } else {
        drop->setDropAction(Qt::IgnoreAction);
        drop->ignore();
    }
    // A picture entering over a place it cannot land still enters, so that the moves that take
    // it to a place where it can are seen.
    if (type == QEvent::DragEnter && maybe && !here)
        drop->accept();
    if (type == QEvent::Drop && here)
        m_dropped(ClipboardPicture::take(drop->mimeData()), point);
    return true;
}
