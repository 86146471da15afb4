#pragma once

#include <QImage>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class GestureClock;
class QMimeData;
class QMouseEvent;
class QWidget;

// Lets pictures be dragged out of the widgets it watches, to a file manager or another
// application (see DraggedPicture for what they receive), without taking the press from what
// the widget does with it. With the mouse a drag starts once the pointer has moved the
// platform's drag distance with the button held; a click still clicks. A finger must first be
// held still for the press-and-hold time: a finger that moves at once scrolls or pages as before,
// and a tap still taps. Once a drag starts, the press no longer counts as a click.
class PictureDragSource : public QObject {
    Q_OBJECT
public:
    struct Picture {
        QImage image;
        QString baseName; // the file's name without ".png"
    };
    // The picture a drag from this widget carries; a null image starts no drag.
    using Provider = std::function<Picture(QWidget *widget)>;
    // Runs the drag with the data (the platform's drag and drop unless replaced).
    using Starter = std::function<void(QWidget *source, std::unique_ptr<QMimeData> data)>;

    // The hold of a finger is timed by `clock`, which must outlive the source.
    PictureDragSource(Provider provider, GestureClock &clock, QObject *parent = nullptr);

    void watch(QWidget *widget);
    void setStarter(Starter starter) { m_starter = std::move(starter); }

    // The hold a finger needs before it may drag, in milliseconds.
    static int holdTime();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool start(QWidget *widget);

    Provider m_provider;
    GestureClock *m_clock;
    Starter m_starter;
    QPointer<QWidget> m_pressed;
    QPointF m_pressPoint;
    qint64 m_pressTime = 0;
    bool m_byFinger = false;
    bool m_declined = false; // this press moved before it could be a drag
    bool m_dragging = false; // this press started a drag: the rest of it is swallowed
};
