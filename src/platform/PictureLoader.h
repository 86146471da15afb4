#pragma once

#include "platform/ImageDecoder.h"

#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QString>

// Opens a picture file that the user chose without holding up the window. A small picture is
// decoded at once, as before; a large one (a camera's photo) is read and decoded on a worker
// thread, first scaled while it decodes, so that a screen-sized version can be shown quickly,
// then whole. Every check of ImageDecoder applies to both.
//
// One load at a time: starting another, or the loader's end, forgets the one in flight (its
// worker finishes on its own and its pictures are dropped).
class PictureLoader : public QObject {
    Q_OBJECT
public:
    // Pictures up to this many pixels decode at once: a few milliseconds.
    static constexpr qint64 InlinePixels = 2'000'000;
    // Files up to this size are read at once to look at their header.
    static constexpr qint64 InlineBytes = 1 << 20;
    // The long side of the quick version: more than the tallest screen in device pixels.
    static constexpr int PreviewSide = 1280;

    explicit PictureLoader(QObject *parent = nullptr);
    ~PictureLoader() override;

    // The picture when it was decoded at once; a null picture when it is on its way (preview()
    // and loaded(), or failed(), follow); a failure when it was refused at once.
    Result<QImage, ImageDecoder::Failure> load(const QString &path);

    bool isLoading() const { return m_loading; }

    // The quick version of a large picture, as the whole one's stand-in: its devicePixelRatio
    // is below one, so that its size in points is the whole picture's size in pixels.
    static QImage asStandIn(QImage preview, QSize stated);

signals:
    void preview(const QImage &standIn);
    void loaded(const QImage &picture);
    void failed(ImageDecoder::Failure failure, const QString &error);

public:
    // What the worker hands back, a step at a time (the preview, then the whole picture or why
    // not).
    struct Step {
        QImage image;
        bool isPreview = false;
        ImageDecoder::Failure failure = ImageDecoder::Failure::None;
        QString error;
    };

private:
    void stepReady(int index);
    void forget();

    QFutureWatcher<Step> *m_watcher = nullptr;
    bool m_loading = false;
    bool m_wholeArrived = false;
};
