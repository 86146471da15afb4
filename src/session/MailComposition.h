#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// What a painting mailed from the app is made of, whichever screen sends it: the subject, the
// link to the app in the body, the picture as a JPEG attachment.
class MailComposition {
public:
    static inline const QString kMailSubject = QStringLiteral("我的沃拉画");
    static inline const QString kAppLink = QStringLiteral("https://vorla.example.org/app");
    static inline const QString kAttachmentName = QStringLiteral("vorla.jpg");
    static inline const QString kAttachmentType = QStringLiteral("image/jpg");

    // The body sent with the painting in progress, and the one sent from the gallery.
    static QString paintingBody();
    static QString galleryBody();
    // The picture as the attachment: opaque JPEG of quality 95; empty for a null picture.
    static QByteArray attachment(QImage picture);
};
