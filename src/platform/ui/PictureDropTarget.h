#pragma once

#include "platform/ClipboardPicture.h"

#include <QObject>
#include <QPointF>
#include <QPointer>

#include <functional>

class QDropEvent;
class QWidget;

// Takes pictures dropped onto a window: picture data, or picture files from a file manager. Qt
// hands a drag to the innermost widget that takes drops (a graphics view, a text field), so the
// target watches the whole application and answers for every widget of its window while
// `active` says so; otherwise those widgets keep their own drops (a text field in a dialog).
//
// Where a drop may land is asked of `accepts` with the point in the window's coordinates, as the
// drag moves; the drop's data is taken only when it lands, and handed to `dropped` with that
// point, to be decoded (through the same decoder and bounds as every outside picture) at once
// or beside the window. A drop is always a copy: a file
// manager offering to move the file keeps it.
class PictureDropTarget : public QObject {
    Q_OBJECT
public:
    using Active = std::function<bool()>;
    using Accepts = std::function<bool(QPointF)>;
    using Dropped = std::function<void(const ClipboardPicture::Held &, QPointF)>;

    PictureDropTarget(QWidget *window, Active active, Accepts accepts, Dropped dropped,
                      QObject *parent = nullptr);
    ~PictureDropTarget() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The drop's point in the window's coordinates, if it is aimed at a widget of the window.
    bool windowPoint(QObject *watched, const QDropEvent *event, QPointF *point) const;

    QPointer<QWidget> m_window;
    Active m_active;
    Accepts m_accepts;
    Dropped m_dropped;
};
