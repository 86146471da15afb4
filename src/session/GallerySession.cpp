#include "session/GallerySession.h"

#include "session/PaintingDelegate.h"

GallerySession::GallerySession(const QString &folder, QObject *parent)
    : QObject(parent), m_folder(folder)
{
}

GallerySession::Answer GallerySession::savePainting(PaintingDelegate *painting)
{
    if (!painting)
        return {Outcome::Failed, QString()};
    if (store().isFull()) {
        emit saveRefused(FullMessage);
        return {Outcome::Full, FullMessage};
    }
    if (const Result<> saved = painting->saveToGallery(); !saved) {
        qWarning("cannot save the painting into the gallery: %s", qPrintable(saved.error()));
        emit saveRefused(GalleryStore::SaveFailedMessage);
        return {Outcome::Failed, GalleryStore::SaveFailedMessage};
    }
    emit paintingSaved();
    return {Outcome::Saved, SavedMessage};
}
