#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

class Button;
class GalleryViewDelegate;
class PictureDragSource;

// One row of the gallery list: a thumbnail button for each of its entry names, at most
// `columns` of them; tapping one asks the delegate to open that entry.
class PaintingCell : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 113;
    static constexpr int kThumbWidth = 72;
    static constexpr int kThumbHeight = 108;
    static constexpr int kThumbStep = 78;
    static constexpr int kThumbLeft = 7;
    static constexpr int kThumbTop = 5;
    static inline const QString kIdentifier = QStringLiteral("GalleryViewIdentifier");

    // The thumbnails come from the gallery in documentsPath.
    explicit PaintingCell(const QString &documentsPath, QWidget *parent = nullptr);

    QStringList paintings() const { return m_paintings; }
    void setPaintings(const QStringList &names) { m_paintings = names; }
    int columns() const { return m_columns; }
    void setColumns(int columns) { m_columns = columns; }
    int screenWidth() const { return m_screenWidth; }
    void setScreenWidth(int width) { m_screenWidth = width; }
    void setGalleryViewDelegate(GalleryViewDelegate *delegate) { m_delegate = delegate; }
    // Lets each thumbnail be dragged out of the app (not owned).
    void setDragSource(PictureDragSource *source) { m_dragSource = source; }

    // When loadRow() decodes the thumbnails: at once; in a short slice of its own on the event
    // loop, before the window is next drawn; or beside the window, each shown when it is ready.
    enum class Thumbnails { Now, Soon, Beside };
    void setThumbnails(Thumbnails when) { m_thumbnails = when; }

    // Makes the row's buttons again from paintings.
    void loadRow();
    QList<Button *> buttons() const;

private:
    void buttonAction(Button *button);

    QString m_documentsPath;
    QStringList m_paintings;
    int m_columns = 4;
    int m_screenWidth = 320;
    Thumbnails m_thumbnails = Thumbnails::Now;
    GalleryViewDelegate *m_delegate = nullptr;
    QPointer<PictureDragSource> m_dragSource;
    QWidget *m_contentView = nullptr;
};
