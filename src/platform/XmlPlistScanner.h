#pragma once

#include "platform/Result.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>

// Checks the element structure of an XML property list before libplist parses it: libplist's
// XML reader recurses once per nested array or dictionary and overflows its stack on deeply
// nested input. The scan skips comments, processing instructions, CDATA sections and the
// DOCTYPE exactly where libplist's reader skips them, and refuses what it could misjudge (an
// internal DTD subset, other declarations, quoted '>'), so its count matches what libplist
// would build.
class XmlPlistScanner {
public:
    struct Limits {
        int maxDepth;          // nesting of arrays and dictionaries
        std::int64_t maxNodes; // elements other than keys
    };

    // Fails, saying where, when the structure is beyond the limits or cannot be judged.
    static Result<> check(QByteArrayView data, const Limits &limits);
};
