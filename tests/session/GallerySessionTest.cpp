/*
 * Tests GallerySession's save path against a FakePainting whose gallery-save hook adds a 4×4 red
 * entry straight into the session's store. Each test calls savePainting or
 * savePaintingInBackground, then checks the returned Answer, the store's entries and the
 * paintingSaved and saveRefused signals together. The full-gallery checks reach capacity by
 * writing an index of five-digit names directly, so no picture files are needed. The background
 * test uses the painting's deferring flag and finish() to show that a pending save holds a place
 * until it ends.
 */
#include "session/GallerySession.h"

#include "FakePainting.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include <vector>

namespace {

class Saving : public ::testing::Test {
protected:
    // A painting that saves into the session's gallery, as the screen does.
    Saving()
    {
        // The same 4×4 picture serves as painting and thumbnail, with a null background, and a
        // failed addEntry passes its error on as the hook's failure.
        painting.onGallerySave = [this]() -> Result<> {
            QImage picture(4, 4, QImage::Format_ARGB32_Premultiplied);
            picture.fill(Qt::red);
            if (const Result<QString> added = session.store().addEntry(picture, QImage(), picture);
                !added)
                return fail(added.error());
            return {};
        };
    }

    // Declared before session because members are built in declaration order, so the folder exists
    // when session is built on its path.
    QTemporaryDir dir;
    GallerySession session{dir.path()};
    FakePainting painting;
    // The spies are set up after session, so they watch it from its construction on.
    QSignalSpy saved{&session, &GallerySession::paintingSaved};
    QSignalSpy refused{&session, &GallerySession::saveRefused};
};

} // namespace

TEST_F(Saving, AddsTheNewestEntryAndSaysSo)
{
    const GallerySession::Answer answer = session.savePainting(&painting);
    EXPECT_TRUE(answer.saved());
    EXPECT_EQ(answer.message, GallerySession::SavedMessage);
    EXPECT_EQ(session.store().entries().size(), 1);
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(refused.count(), 0);
}

TEST_F(Saving, AFullGalleryIsRefusedWithoutAskingThePaintingToSave)
{
    QStringList names;
    // Names from 10000 upward are valid entry names, so the written index alone makes the gallery
    // full.
    for (int i = 0; i < GalleryStore::Capacity; ++i)
        names << QString::number(10000 + i);
    ASSERT_TRUE(session.store().writeIndex(names).ok());

    const GallerySession::Answer answer = session.savePainting(&painting);
    EXPECT_EQ(answer.outcome, GallerySession::Outcome::Full);
    EXPECT_EQ(answer.message, GallerySession::FullMessage);
    // gallerySaves staying 0 shows that the capacity check comes before the painting is asked to
    // save.
    EXPECT_EQ(painting.gallerySaves, 0);
    EXPECT_EQ(session.store().entries(), names);
    ASSERT_EQ(refused.count(), 1);
    EXPECT_EQ(refused.at(0).at(0).toString(), GallerySession::FullMessage);
    EXPECT_EQ(saved.count(), 0);

    // One place short of full still saves.
    names.removeLast();
    ASSERT_TRUE(session.store().writeIndex(names).ok());
    EXPECT_TRUE(session.savePainting(&painting).saved());
}

TEST_F(Saving, AFailedSaveTellsTheUserInTheirWordsNotTheReason)
{
    painting.failure = QStringLiteral("disk full");
    const GallerySession::Answer answer = session.savePainting(&painting);
    EXPECT_EQ(answer.outcome, GallerySession::Outcome::Failed);
    EXPECT_EQ(answer.message, GalleryStore::SaveFailedMessage);
    EXPECT_FALSE(answer.message.contains(QStringLiteral("disk")));
    EXPECT_EQ(refused.count(), 1);
    EXPECT_EQ(saved.count(), 0);
}

TEST_F(Saving, NoPaintingIsNoSaveAndNoMessage)
{
    const GallerySession::Answer answer = session.savePainting(nullptr);
    EXPECT_FALSE(answer.saved());
    EXPECT_TRUE(answer.message.isEmpty());
    EXPECT_EQ(saved.count() + refused.count(), 0);
}

TEST_F(Saving, SavesStillBeingWrittenHoldTheirPlaces)
{
    QStringList names;
    // Capacity - 1 names leave exactly one free place.
    for (int i = 0; i < GalleryStore::Capacity - 1; ++i)
        names << QString::number(10000 + i);
    ASSERT_TRUE(session.store().writeIndex(names).ok());
    painting.deferring = true;
    std::vector<GallerySession::Answer> answers;
    const auto keep = [&](const GallerySession::Answer &answer) { answers.push_back(answer); };

    // Two saves begun on the last free place: the second is refused at once.
    session.savePaintingInBackground(&painting, keep);
    session.savePaintingInBackground(&painting, keep);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].outcome, GallerySession::Outcome::Full);
    EXPECT_EQ(session.savePainting(&painting).outcome, GallerySession::Outcome::Full)
        << "the save in place counts it too";
    ASSERT_EQ(painting.pending.size(), 1u);

    // Finishing the pending save writes the entry, which fills the gallery, and delivers its
    // answer through keep.
    painting.finish();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(answers[1].saved());
    EXPECT_EQ(session.store().entries().size(), GalleryStore::Capacity);

    // A save that fails gives its place back. (names lacks the entry just added.)
    names.removeLast();
    ASSERT_TRUE(session.store().writeIndex(names).ok());
    painting.failure = QStringLiteral("disk full");
    session.savePaintingInBackground(&painting, keep);
    painting.finish();
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[2].outcome, GallerySession::Outcome::Failed);
    painting.failure.clear();
    session.savePaintingInBackground(&painting, keep);
    session.savePaintingInBackground(&painting, keep);
    EXPECT_EQ(painting.pending.size(), 2u) << "both free places can be taken";
    painting.finish();
    painting.finish();
    EXPECT_EQ(session.store().entries().size(), GalleryStore::Capacity);
}
