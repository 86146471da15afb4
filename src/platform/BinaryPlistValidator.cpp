/*
 * Checks a binary property list without building it. The 32-byte trailer gives the integer widths,
 * the object count, the root and the offset table, and Walker then follows references depth-first
 * from the root. Each object must fit in the bytes before the offset table. Each container adds up
 * the values, payload bytes and nesting height of what it holds, saturating one past each limit. A
 * three-state mark on every object catches references back into the current path, and a finished
 * object's measure is reused wherever that object is referenced again. The first failure's message
 * becomes the result's error.
 */
#include "platform/BinaryPlistValidator.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

// The "bplist00" magic comes before any object, and the fixed-size trailer sits at the very end of
// the data.
constexpr std::uint64_t HeaderSize = 8;
constexpr std::uint64_t TrailerSize = 32;

// Reads size bytes, most significant first; callers pass 1 to 8, so the value fits. Bytes 00 01 02
// with size 3 give 258.
std::uint64_t readBigEndian(const unsigned char *p, std::uint64_t size)
{
    std::uint64_t value = 0;
    for (std::uint64_t i = 0; i < size; ++i)
        value = (value << 8) | p[i];
    return value;
}

// Never returns more than cap. With cap 11, 7 + 3 gives 10, while 7 + 4 and 9 + 5 both give 11.
// Testing b against cap - a avoids forming an overflowing a + b.
std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b, std::uint64_t cap)
{
    return a >= cap || b >= cap - a ? cap : a + b;
}

class Walker {
public:
    Walker(QByteArrayView data, const BinaryPlistValidator::Limits &limits)
        : m_data(reinterpret_cast<const unsigned char *>(data.data())),
          m_size(static_cast<std::uint64_t>(data.size())), m_limits(limits)
    {
    }

    // The marks are sized only after readTrailer() has accepted the object count. The root is
    // walked from depth 0, and its measure matters only for the checks made along the way.
    Result<> run()
    {
        if (!readTrailer())
            return fail(m_error);
        m_objects.resize(m_objectCount);
        Measure root;
        if (!visit(m_rootObject, 0, &root))
            return fail(m_error);
        return {};
    }

private:
    // Active while the object's children are being walked, so meeting it again means a cycle. Done
    // once its measure is known.
    enum class State : unsigned char { Unvisited, Active, Done };

    // What libplist will build for one object, saturated at the limits.
    struct Measure {
        std::uint64_t nodes = 0;
        std::uint64_t bytes = 0;
        int height = 0; // containers on the longest path down, this one included
    };

    struct Object {
        State state = State::Unvisited;
        Measure measure;
    };

    // Returns false so that callers can end with return setError(...). A later call overwrites the
    // message.
    bool setError(const QString &message)
    {
        m_error = message;
        return false;
    }

    bool readTrailer()
    {
        // The data needs at least 41 bytes: the header, one object byte and the trailer.
        if (m_size < HeaderSize + 1 + TrailerSize || std::string_view(
                reinterpret_cast<const char *>(m_data), HeaderSize) != "bplist00")
            return setError(QStringLiteral("binary property list is truncated or has no header"));
        const unsigned char *t = m_data + m_size - TrailerSize;
        m_offsetSize = t[6];
        m_refSize = t[7];
        m_objectCount = readBigEndian(t + 8, 8);
        m_rootObject = readBigEndian(t + 16, 8);
        m_tableOffset = readBigEndian(t + 24, 8);
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8)
            return setError(QStringLiteral("binary property list has invalid integer sizes"));
        if (m_objectCount == 0)
            return setError(QStringLiteral("binary property list has no objects"));
        if (m_objectCount > static_cast<std::uint64_t>(m_limits.maxNodes))
            return setError(QStringLiteral("binary property list declares %1 objects (limit %2)")
                                .arg(m_objectCount)
                                .arg(m_limits.maxNodes));
        if (m_rootObject >= m_objectCount)
            return setError(QStringLiteral("binary property list's root object is out of range"));
        const std::uint64_t tableEnd = m_size - TrailerSize;
        // The table runs from tableOffset up to the trailer, with at least one byte after the
        // header before it. Objects must end before tableOffset, which need() and readCount()
        // enforce.
        if (m_tableOffset < HeaderSize + 1 || m_tableOffset > tableEnd ||
            m_objectCount * m_offsetSize > tableEnd - m_tableOffset)
            return setError(QStringLiteral("binary property list's offset table is out of bounds"));
        return true;
    }

    // Reads a count stored in the marker's low nibble, or after it as an integer object.
    bool readCount(std::uint64_t *pos, unsigned info, std::uint64_t *count)
    {
        // A nibble below 0xF is the count itself. 0xF means an integer marker from 0x10 to 0x13
        // follows, with 1, 2, 4 or 8 big-endian bytes: 0x11 00 2A gives 42 and moves pos three
        // bytes on.
        if (info != 0xF) {
            *count = info;
            return true;
        }
        if (*pos >= m_tableOffset)
            return setError(QStringLiteral("binary property list object is truncated"));
        const unsigned char marker = m_data[(*pos)++];
        if ((marker & 0xF0) != 0x10 || (marker & 0x0F) > 3)
            return setError(QStringLiteral("binary property list has an invalid length field"));
        const std::uint64_t size = 1u << (marker & 0x0F);
        if (size > m_tableOffset - *pos)
            return setError(QStringLiteral("binary property list object is truncated"));
        *count = readBigEndian(m_data + *pos, size);
        *pos += size;
        return true;
    }

    bool need(std::uint64_t pos, std::uint64_t bytes)
    {
        // pos is compared first so that the subtraction cannot wrap.
        if (pos > m_tableOffset || bytes > m_tableOffset - pos)
            return setError(QStringLiteral("binary property list object extends past its data"));
        return true;
    }

    // depth is the level of the container that refers to the object, 0 for the root.
    bool visit(std::uint64_t index, int depth, Measure *out)
    {
        Object &object = m_objects[index];
        // An Active object is an ancestor on the current path, so following the reference would
        // never end.
        if (object.state == State::Active)
            return setError(QStringLiteral("binary property list refers to itself (object %1)")
                                .arg(index));
        // A finished object's counts are handed out again in full, so each extra reference adds
        // all of its nodes and bytes once more. With maxDepth 4, an array of height 2 met at depth
        // 1 passes, but met again at depth 3 it fails, since 3 + 2 > 4.
        if (object.state == State::Done) {
            // A shared object is expanded again at this place, as deep as it reaches.
            if (object.measure.height > 0 && depth + object.measure.height > m_limits.maxDepth)
                return tooDeep();
            *out = object.measure;
            return true;
        }
        object.state = State::Active;
        Measure measure;
        if (!measureObject(index, depth, &measure))
            return false;
        object.state = State::Done; // the table never grows, so the reference still holds
        object.measure = measure;
        *out = measure;
        return true;
    }

    bool tooDeep()
    {
        return setError(QStringLiteral("binary property list is nested more than %1 levels deep")
                            .arg(m_limits.maxDepth));
    }

    bool measureObject(std::uint64_t index, int depth, Measure *measure)
    {
        // The object's offset is read from its table entry. It must point past the header and
        // before the table.
        const std::uint64_t offsetPos = m_tableOffset + index * m_offsetSize;
        std::uint64_t pos = readBigEndian(m_data + offsetPos, m_offsetSize);
        if (pos < HeaderSize || pos >= m_tableOffset)
            return setError(QStringLiteral("binary property list object %1 lies out of bounds")
                                .arg(index));
        const unsigned char marker = m_data[pos++];
        const unsigned type = marker >> 4;
        const unsigned info = marker & 0x0F;
        // Every object is one value. Only strings, data and containers add bytes.
        measure->nodes = 1;
        switch (type) {
        case 0x0: // only booleans: libplist has no null or fill object
            if (info == 0x8 || info == 0x9)
                return true;
            break;
        case 0x1: // integer of 1, 2, 4, 8 or 16 bytes
            // info 0 to 4 gives 1 to 16 bytes, so marker 0x13 is an 8-byte integer.
            if (info <= 4)
                return need(pos, std::uint64_t(1) << info);
            break;
        case 0x2: // real of 4 or 8 bytes
            if (info == 2 || info == 3)
                return need(pos, std::uint64_t(1) << info);
            break;
        case 0x3: // date
            if (info == 3)
                return need(pos, 8);
            break;
        case 0x4:   // data
        case 0x5:   // ASCII string
        case 0x6: { // UTF-16 string
            std::uint64_t count = 0;
            if (!readCount(&pos, info, &count))
                return false;
            // A count larger than the file cannot fit. need() with m_size + 1 always fails here
            // with its usual message, and a huge UTF-16 count is never doubled.
            if (count > m_size)
                return need(pos, m_size + 1);
            // UTF-16 counts two-byte units, so a count of 5 needs 10 bytes.
            const std::uint64_t bytes = type == 0x6 ? count * 2 : count;
            if (!need(pos, bytes))
                return false;
            measure->bytes = bytes;
            return true;
        }
        case 0x8: // UID of 1, 2, 4 or 8 bytes
            // The width is stored as info + 1, giving 1, 2, 4 or 8 bytes.
            if (info == 0 || info == 1 || info == 3 || info == 7)
                return need(pos, info + 1);
            break;
        case 0xA:   // array
        case 0xD: { // dictionary: keys, then values
            std::uint64_t count = 0;
            if (!readCount(&pos, info, &count))
                return false;
            // A dictionary of 3 pairs holds 6 references, and the first 3 are keys.
            const std::uint64_t refs = type == 0xD ? count * 2 : count;
            // Bounding count by the file size first keeps refs * m_refSize from overflowing.
            if (count > m_size || !need(pos, refs * m_refSize))
                return setError(
                    QStringLiteral("binary property list container %1 extends past its data")
                        .arg(index));
            // A container reached at depth d sits at level d + 1, and its children are visited
            // with that level as their depth.
            const int here = depth + 1;
            if (here > m_limits.maxDepth)
                return tooDeep();
            // With caps one above the limits, a saturated sum that reaches its cap means "more
            // than the limit" exactly.
            const auto nodeCap = static_cast<std::uint64_t>(m_limits.maxNodes) + 1;
            const auto byteCap = static_cast<std::uint64_t>(m_limits.maxExpandedBytes) + 1;
            // A container alone has height 1; holding an array of height 1 makes it 2.
            measure->height = 1;
            for (std::uint64_t i = 0; i < refs; ++i) {
                const std::uint64_t ref = readBigEndian(m_data + pos + i * m_refSize, m_refSize);
                if (ref >= m_objectCount)
                    return setError(
                        QStringLiteral("binary property list refers to object %1 of %2")
                            .arg(ref)
                            .arg(m_objectCount));
                // Keys are checked before they are visited, so an unusable key is reported as a
                // key problem.
                if (type == 0xD && i < count && !isUsableKey(ref))
                    return setError(QStringLiteral("binary property list has a dictionary key "
                                                   "that is not a string without NUL"));
                Measure child;
                if (!visit(ref, here, &child))
                    return false;
                measure->nodes = saturatingAdd(measure->nodes, child.nodes, nodeCap);
                measure->bytes = saturatingAdd(measure->bytes, child.bytes, byteCap);
                measure->height = std::max(measure->height, child.height + 1);
                // Checked after each child, so a wide container fails as soon as a sum reaches its
                // cap.
                if (measure->nodes >= nodeCap)
                    return setError(QStringLiteral("binary property list expands to more than "
                                                   "%1 values")
                                        .arg(m_limits.maxNodes));
                if (measure->bytes >= byteCap)
                    return setError(QStringLiteral("binary property list expands to more than "
                                                   "%1 bytes")
                                        .arg(m_limits.maxExpandedBytes));
            }
            return true;
        }
        default:
            break;
        }
        // Unknown high nibbles, and low nibbles a known type does not allow, end here. The marker
        // is shown as two hex digits.
        return setError(QStringLiteral("binary property list object %1 has unsupported type 0x%2")
                            .arg(index)
                            .arg(marker, 2, 16, QLatin1Char('0')));
    }

    // Dictionary keys must be strings without a NUL character: libplist asserts that a key's
    // length equals its C string length when it hands the key out.
    bool isUsableKey(std::uint64_t index)
    {
        // Repeats measureObject's location checks without marking the object, and returns false
        // rather than reporting. readCount() and need() may still set m_error, which the caller's
        // message then replaces.
        std::uint64_t pos =
            readBigEndian(m_data + m_tableOffset + index * m_offsetSize, m_offsetSize);
        if (pos < HeaderSize || pos >= m_tableOffset)
            return false;
        const unsigned type = m_data[pos] >> 4;
        const unsigned info = m_data[pos] & 0x0F;
        ++pos;
        std::uint64_t count = 0;
        if ((type != 0x5 && type != 0x6) || !readCount(&pos, info, &count) || count > m_size)
            return false;
        const std::uint64_t width = type == 0x6 ? 2 : 1;
        if (!need(pos, count * width))
            return false;
        for (std::uint64_t i = 0; i < count; ++i) {
            const unsigned char *c = m_data + pos + i * width;
            // A UTF-16 unit is NUL only when both of its bytes are zero.
            if (c[0] == 0 && (width == 1 || c[1] == 0))
                return false;
        }
        return true;
    }

    // The walker reads the bytes in place, so they must outlive it, as they do within validate().
    const unsigned char *m_data;
    std::uint64_t m_size;
    BinaryPlistValidator::Limits m_limits;
    unsigned m_offsetSize = 0;
    unsigned m_refSize = 0;
    std::uint64_t m_objectCount = 0;
    std::uint64_t m_rootObject = 0;
    std::uint64_t m_tableOffset = 0;
    // One mark per declared object, indexed by object number.
    std::vector<Object> m_objects;
    QString m_error;
};

} // namespace

// A fresh Walker for each call, so separate validations share no state.
Result<> BinaryPlistValidator::validate(QByteArrayView data, const Limits &limits)
{
    return Walker(data, limits).run();
}
