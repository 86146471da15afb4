#pragma once

#include "platform/Result.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>

// Checks the structure of a binary property list ("bplist00") before libplist parses it.
// libplist follows object references recursively and copies a shared object once per
// reference, so a small hostile file can exhaust its stack (deep nesting, a cycle) or memory
// (a subtree referenced many times). This walks the references once, with memoisation, and
// measures the tree libplist would build.
class BinaryPlistValidator {
public:
    struct Limits {
        int maxDepth;                  // nesting of arrays and dictionaries
        std::int64_t maxNodes;         // values and keys of the expanded tree
        std::int64_t maxExpandedBytes; // string and data bytes of the expanded tree
    };

    // Succeeds when data is a well-formed binary property list within the limits; otherwise
    // the error says what is wrong.
    static Result<> validate(QByteArrayView data, const Limits &limits);
};
