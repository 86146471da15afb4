#pragma once

#include "engine/Record.h"
#include "platform/Result.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <cstdint>

// Checks records that come from outside the running app (a restored backup) against the painting
// they are to be replayed on. A record whose numbers cannot describe a mark on this painting
// (not a number, infinite, a negative or huge size, a place far off the painting, a picture
// larger than the painting) would at best paint nothing and at worst overflow the replay's
// arithmetic or cover the painting, so it is dropped with a reason.
class RecordValidator {
public:
    struct Painting {
        QSize pixels;       // the layers' size in device pixels
        float scale = 1.0f; // device pixels per point
        qint64 pixelCount() const { return qint64(pixels.width()) * pixels.height(); }
    };

    // Empty when record can be replayed on painting, else why not.
    static QString check(const Record &record, const Painting &painting);

    struct Stack {
        RecordStack records; // the records that passed, in stack order
        QStringList dropped; // one reason for each record left out
    };

    // Reads a stack archive for painting. A picture larger than the painting leaves its record
    // out without being decoded; pixelBudget is reduced by the pictures decoded, and more than
    // it holds makes the whole archive unreadable, as does any damage to its structure.
    static Result<Stack> unarchiveStack(const QByteArray &data, const Painting &painting,
                                        std::int64_t *pixelBudget);
};
