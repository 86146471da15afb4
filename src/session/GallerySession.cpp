/*
 * Sends every gallery save through one capacity check and turns the painting's result into an
 * Answer and a signal. A full gallery emits saveRefused before the painting is asked to save; a
 * null painting fails with no signal.
 */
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
    if (!hasRoom()) {
        emit saveRefused(FullMessage);
        return {Outcome::Full, FullMessage};
    }
    return answerFor(painting->saveToGallery());
}

void GallerySession::savePaintingInBackground(PaintingDelegate *painting, Done done)
{
    if (!painting) {
        done({Outcome::Failed, QString()});
        return;
    }
    if (!hasRoom()) {
        emit saveRefused(FullMessage);
        done({Outcome::Full, FullMessage});
        return;
    }
    // Counted before the painting is called, so a save begun before this one finishes sees its
    // place taken.
    ++m_savesUnderWay;
    painting->saveToGalleryInBackground([this, done = std::move(done)](const Result<> &saved) {
        --m_savesUnderWay;
        done(answerFor(saved));
    });
}

// With 99 entries and one background save under way, 99 + 1 is not below the Capacity of 100, so
// the next save is refused as Full.
bool GallerySession::hasRoom() const
{
    // A save still being written holds its place: two saves begun on the last free place would
    // both pass a look at the index alone.
    return store().entries().size() + m_savesUnderWay < GalleryStore::Capacity;
}

GallerySession::Answer GallerySession::answerFor(const Result<> &saved)
{
    // The detailed reason goes only to the log; the user gets the store's general message.
    if (!saved) {
        qWarning("cannot save the painting into the gallery: %s", qPrintable(saved.error()));
        emit saveRefused(GalleryStore::SaveFailedMessage);
        return {Outcome::Failed, GalleryStore::SaveFailedMessage};
    }
    emit paintingSaved();
    return {Outcome::Saved, SavedMessage};
}
