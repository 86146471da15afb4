#pragma once

#include "session/GalleryStore.h"

#include <QObject>
#include <QString>

#include <functional>

class PaintingDelegate;

// Saving the painting in progress into the gallery: the one route every way of saving takes (the
// More panel's row, the keyboard), so the gallery's capacity is checked in one place and the user
// is told the same thing whichever way they saved. What to show is the caller's: the session
// answers with the outcome and the words for it, and says so by signal to whoever keeps a list.
class GallerySession : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Saved,
        Full,
        Failed,
    };
    struct Answer {
        Outcome outcome;
        // What the user is told, in the screens' words.
        QString message;
        bool saved() const { return outcome == Outcome::Saved; }
    };

    static inline const QString SavedMessage = QStringLiteral("沃拉已成功保存至沃拉画库!");
    static inline const QString FullMessage =
        QStringLiteral("沃拉画库已满!请先删除再保存新的沃拉。");

    // folder: where the gallery lives (the documents folder).
    explicit GallerySession(const QString &folder, QObject *parent = nullptr);

    QString folder() const { return m_folder; }
    GalleryStore store() const { return GalleryStore(m_folder); }

    // Saves what painting shows as the gallery's newest entry, unless the gallery is full (with
    // the saves still under way counted in).
    // No painting: nothing happens and the answer is a failure with no message.
    Answer savePainting(PaintingDelegate *painting);
    // The same, with the painting's encoding and writing beside the window; done is called on the
    // window's thread with the answer (at once when the gallery is full or there is no painting).
    // The session must outlive the save.
    using Done = std::function<void(const Answer &)>;
    void savePaintingInBackground(PaintingDelegate *painting, Done done);

signals:
    // A new entry was added.
    void paintingSaved();
    // Nothing was added; message says why, for the user.
    void saveRefused(const QString &message);

private:
    bool hasRoom() const;
    Answer answerFor(const Result<> &saved);

    QString m_folder;
    // Saves handed to the painting whose entry is not in the index yet.
    int m_savesUnderWay = 0;
};
