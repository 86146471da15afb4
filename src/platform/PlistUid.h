#pragma once

#include <QMetaType>

#include <cstdint>

// A reference from one object of a keyed archive to another: an index into its "$objects".
// Property lists keep it as a type of its own (a dictionary {"CF$UID": n} in XML).
struct PlistUid {
    std::uint64_t value = 0;

    bool operator==(const PlistUid &) const = default;
};

Q_DECLARE_METATYPE(PlistUid)
