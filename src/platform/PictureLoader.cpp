#include "platform/PictureLoader.h"

#include "platform/RegularFileReader.h"

#include <QFileInfo>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace {

using Step = PictureLoader::Step;

Step failedStep(ImageDecoder::Failure failure, const QString &error)
{
    Step step;
    step.failure = failure;
    step.error = error;
    return step;
}

void decodeBeside(QPromise<Step> &promise, const QString &path)
{
    const Result<QByteArray, RegularFileReader::Status> file =
        RegularFileReader::read(path, ImageDecoder::MaxPixels * 4 + (1 << 20));
    if (file.kind() == RegularFileReader::Status::TooLarge) {
        promise.addResult(failedStep(ImageDecoder::Failure::TooLarge,
                                     QStringLiteral("%1 is too large to be a picture").arg(path)));
        return;
    }
    if (!file) {
        promise.addResult(failedStep(ImageDecoder::Failure::Unreadable, file.error()));
        return;
    }
    const std::optional<QSize> stated = ImageDecoder::statedSize(*file);
    if (stated && qint64(stated->width()) * stated->height() > PictureLoader::InlinePixels) {
        Result<QImage, ImageDecoder::Failure> quick =
            ImageDecoder::readScaled(*file, PictureLoader::PreviewSide);
        if (!quick) {
            // The whole decode would refuse it for the same reason.
            promise.addResult(failedStep(quick.kind(), quick.error()));
            return;
        }
        Step step;
        step.isPreview = true;
        step.image = PictureLoader::asStandIn(std::move(quick).value(), *stated);
        promise.addResult(std::move(step));
    }
    if (promise.isCanceled())
        return;
    Result<QImage, ImageDecoder::Failure> whole = ImageDecoder::read(*file);
    if (!whole) {
        promise.addResult(failedStep(whole.kind(), whole.error()));
        return;
    }
    Step step;
    step.image = std::move(whole).value();
    promise.addResult(std::move(step));
}

} // namespace

PictureLoader::PictureLoader(QObject *parent) : QObject(parent) {}

PictureLoader::~PictureLoader()
{
    forget();
}

void PictureLoader::forget()
{
    if (!m_watcher)
        return;
    m_watcher->disconnect(this);
    m_watcher->cancel();
    // The worker owns its copy of everything it reads; its pictures go with the watcher.
    m_watcher->deleteLater();
    m_watcher = nullptr;
    m_loading = false;
}

QImage PictureLoader::asStandIn(QImage preview, QSize stated)
{
    if (preview.isNull() || stated.isEmpty())
        return preview;
    // An orientation tag may have turned the picture a quarter: its sides then swap.
    if ((preview.width() > preview.height()) != (stated.width() > stated.height()))
        stated.transpose();
    preview.setDevicePixelRatio(qreal(preview.width()) / qreal(stated.width()));
    return preview;
}

Result<QImage, ImageDecoder::Failure> PictureLoader::load(const QString &path)
{
    forget();
    // A small file's header says at once whether decoding it is quick; a FIFO or a device is
    // no regular file, and the safe reader refuses it without waiting.
    const QFileInfo info(path);
    if (!info.isFile() || info.size() <= InlineBytes) {
        const Result<QByteArray, RegularFileReader::Status> file =
            RegularFileReader::read(path, InlineBytes);
        if (file.ok()) {
            // What the header refuses, or a small picture, is answered at once.
            const std::optional<QSize> stated = ImageDecoder::statedSize(*file);
            const qint64 pixels = stated ? qint64(stated->width()) * stated->height() : 0;
            if (pixels <= InlinePixels || pixels > ImageDecoder::MaxPixels)
                return ImageDecoder::read(*file);
        } else if (file.kind() != RegularFileReader::Status::TooLarge) {
            return fail(ImageDecoder::Failure::Unreadable, file.error());
        }
    }
    m_loading = true;
    m_wholeArrived = false;
    m_watcher = new QFutureWatcher<Step>(this);
    connect(m_watcher, &QFutureWatcher<Step>::resultReadyAt, this, &PictureLoader::stepReady);
    m_watcher->setFuture(QtConcurrent::run(decodeBeside, path));
    return QImage();
}

void PictureLoader::stepReady(int index)
{
    if (!m_watcher)
        return;
    const Step step = m_watcher->resultAt(index);
    if (step.isPreview) {
        if (!m_wholeArrived)
            emit preview(step.image);
        return;
    }
    m_wholeArrived = true;
    m_loading = false;
    if (step.failure != ImageDecoder::Failure::None)
        emit failed(step.failure, step.error);
    else
        emit loaded(step.image);
}
