#pragma once

#include <QtGlobal>

#include <algorithm>

// The bytes that a series of decodes may unpack between them, such as the pictures of one
// restore: every picture is bounded on its own, but a file that names the same large picture
// many times, or many pictures, would still cost memory and time without end. A decode takes
// its picture's unpacked size from the budget before it starts, and is refused when the budget
// cannot cover it.
class DecodeBudget {
public:
    explicit DecodeBudget(qint64 bytes) : m_remaining(std::max<qint64>(bytes, 0)) {}

    // Takes bytes from the budget; false, taking nothing, when it holds fewer.
    bool take(qint64 bytes)
    {
        if (bytes < 0 || bytes > m_remaining)
            return false;
        m_remaining -= bytes;
        return true;
    }

    qint64 remaining() const { return m_remaining; }

private:
    qint64 m_remaining;
};
