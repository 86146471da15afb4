/*
 * Turns a left press on a watched widget into a picture drag, through an event filter that never
 * takes the press itself. The press records the widget, its global point, the clock time and
 * whether it came from a touch screen. Each later move either passes through, declines the press
 * or calls start. start asks the provider for the picture, builds its mime data and hands it to
 * the starter. Once a drag has started, the rest of that press's moves and its release are
 * swallowed.
 */
#include "platform/ui/PictureDragSource.h"

#include "platform/DraggedPicture.h"
#include "platform/ui/GestureClock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWidget>

namespace {

// The default starter shows a preview scaled to fit 96 by 96 when the data carries an image. It
// runs the drag with exec, which blocks until the drop ends.
void runDrag(QWidget *source, std::unique_ptr<QMimeData> data)
{
    QImage preview = qvariant_cast<QImage>(data->imageData());
    auto *drag = new QDrag(source);
    if (!preview.isNull())
        drag->setPixmap(QPixmap::fromImage(
            preview.scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    // QDrag takes ownership of the mime data, so the unique_ptr gives it up here.
    drag->setMimeData(data.release());
    // A copy only: the gallery keeps its painting whatever the receiver offers.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
    drag->deleteLater();
}

} // namespace

PictureDragSource::PictureDragSource(Provider provider, GestureClock &clock, QObject *parent)
    : QObject(parent), m_provider(std::move(provider)), m_clock(&clock), m_starter(runDrag)
{}

void PictureDragSource::watch(QWidget *widget)
{
    if (widget)
        widget->installEventFilter(this);
}

int PictureDragSource::holdTime()
{
    return QGuiApplication::styleHints()->mousePressAndHoldInterval();
}

bool PictureDragSource::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        // Every left press starts the state afresh. m_pressed is a QPointer, so it reads null if
        // the widget is deleted.
        m_pressed = widget;
        m_pressPoint = mouse->globalPosition();
        m_pressTime = m_clock->nanoseconds();
        // A finger's press reaches a widget as a mouse press from the touch screen.
        m_byFinger = mouse->deviceType() == QInputDevice::DeviceType::TouchScreen;
        m_declined = false;
        m_dragging = false;
        return false;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Moves count only for the pressed widget with the left button held. After a drag starts
        // they are swallowed; after a decline every later move of the press passes through.
        if (m_pressed != widget || !(mouse->buttons() & Qt::LeftButton))
            return false;
        if (m_dragging)
            return true;
        if (m_declined)
            return false;
        // Manhattan length: a move 3 right and 4 down counts as 7 against the platform's
        // start-drag distance.
        const qreal distance = (mouse->globalPosition() - m_pressPoint).manhattanLength();
        if (distance < QApplication::startDragDistance())
            return false;
        // Only a finger is timed. If holdTime() were 500, a finger reaching the drag distance
        // after 300 ms declines for the rest of its press.
        const qint64 heldMs = (m_clock->nanoseconds() - m_pressTime) / 1'000'000;
        if (m_byFinger && heldMs < holdTime()) {
            m_declined = true; // a swipe or a scroll
            return false;
        }
        return start(widget);
    }
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        if (m_pressed != widget)
            return false;
        // A double click's second press arrives as MouseButtonDblClick and keeps m_pressed; only
        // the release clears it and ends m_dragging.
        if (event->type() == QEvent::MouseButtonRelease)
            m_pressed = nullptr;
        if (m_dragging) {
            m_dragging = event->type() != QEvent::MouseButtonRelease;
            return true;
        }
        return false;
    default:
        return false;
    }
}

bool PictureDragSource::start(QWidget *widget)
{
    // A missing provider or a null image declines the press, so the provider is not asked again on
    // later moves.
    const Picture picture = m_provider ? m_provider(widget) : Picture{};
    if (picture.image.isNull()) {
        m_declined = true;
        return false;
    }
    auto data = DraggedPicture::mimeData(picture.image, picture.baseName);
    if (!data) {
        qWarning("A picture could not be made ready for dragging: %s", qPrintable(data.error()));
        m_declined = true;
        return false;
    }
    m_dragging = true;
    // The press turned into a drag: letting go must not also click.
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        button->setDown(false);
    // Moves the mime data out of the result into the starter, which owns it from here.
    m_starter(widget, std::move(*std::move(data)));
    return true;
}
