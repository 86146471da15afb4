/*
 * Walks the raw bytes of an XML property list once, without building anything, so that
 * XmlPlistScanner::check can refuse input beyond the limits before libplist parses it. scan()
 * finds each '<' in turn and either skips a comment, CDATA section, processing instruction or
 * DOCTYPE to its terminator, or hands the markup to tag(). tag() pushes and pops element names on
 * a stack and counts open containers and values. The first refusal stores its message through
 * setError, and false travels back up to run(), which turns that message into a failed Result.
 */
#include "platform/XmlPlistScanner.h"

#include <vector>

namespace {

// Elements of a property list nest a few levels below the containers: plist, key, leaves.
constexpr int ExtraElementDepth = 4;

bool isSpace(char c)
{
    // Only these four bytes end a tag name; any other byte, non-ASCII ones included, belongs to
    // the name.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

class Scanner {
public:
    Scanner(QByteArrayView data, const XmlPlistScanner::Limits &limits)
        : m_data(data), m_limits(limits)
    {
    }

    Result<> run()
    {
        // scan() sets no message on success, so m_error is read only after a refusal.
        if (!scan())
            return fail(m_error);
        return {};
    }

private:
    // Returns false so that a check can refuse and stop in one statement, as in return
    // setError(...).
    bool setError(const QString &message)
    {
        m_error = message;
        return false;
    }

    bool startsWith(qsizetype pos, QByteArrayView prefix) const
    {
        // pos must lie within the data; callers pass the index of a '<' they found.
        return m_data.sliced(pos).startsWith(prefix);
    }

    // Moves past the first terminator at or after from; false when there is none.
    bool skipPast(qsizetype from, QByteArrayView terminator, qsizetype *pos) const
    {
        // On failure *pos is left as it was.
        const qsizetype at = m_data.indexOf(terminator, from);
        if (at < 0)
            return false;
        *pos = at + terminator.size();
        return true;
    }

    // libplist skips double-quoted text when it looks for the end of a tag, a declaration or a
    // processing instruction, but not in comments or text. Markup whose end depends on that
    // (an odd number of quotes before the first '>') is refused rather than second-guessed.
    bool quotesBalanced(qsizetype from, qsizetype to) const
    {
        // For <?xml version="1.0"?> the four quotes are even and pass; in <a b="x>"> the span up
        // to the first '>' holds one quote and is refused.
        return m_data.sliced(from, to - from).count('"') % 2 == 0;
    }

    bool scan()
    {
        // XML has no NUL character, and libplist asserts on a key that holds one.
        if (m_data.contains('\0'))
            return setError(QStringLiteral("XML property list contains a NUL byte"));
        qsizetype pos = 0;
        // Text between markup is never looked at: only a '<' starts anything, and the loop ends
        // when no '<' is left at or after pos.
        while (true) {
            const qsizetype lt = m_data.indexOf('<', pos);
            if (lt < 0)
                break;
            if (startsWith(lt, "<!--")) {
                // In these two the closing dashes overlap the opening ones; rather than decide
                // where such a comment ends, it is refused.
                if (startsWith(lt, "<!-->") || startsWith(lt, "<!--->"))
                    return setError(QStringLiteral("malformed XML comment"));
                if (!skipPast(lt + 4, "-->", &pos))
                    return setError(QStringLiteral("XML comment is not closed"));
            } else if (startsWith(lt, "<![CDATA[")) {
                if (!skipPast(lt + 9, "]]>", &pos))
                    return setError(QStringLiteral("XML CDATA section is not closed"));
            } else if (startsWith(lt, "<?")) {
                // The search for "?>" starts after "<?", so "<?>" would run on to a later "?>"; it
                // is refused instead.
                if (startsWith(lt, "<?>") || !skipPast(lt + 2, "?>", &pos))
                    return setError(QStringLiteral("XML processing instruction is not closed"));
                if (!quotesBalanced(lt, pos))
                    return setError(QStringLiteral("unbalanced quotes in an XML processing "
                                                   "instruction"));
            } else if (startsWith(lt, "<!DOCTYPE")) {
                qsizetype end = lt + 9;
                // Stops at the first '>' or '['; a '[' opens an internal subset, which is refused
                // below.
                while (end < m_data.size() && m_data[end] != '>' && m_data[end] != '[')
                    ++end;
                if (end >= m_data.size())
                    return setError(QStringLiteral("XML DOCTYPE is not closed"));
                if (m_data[end] == '[')
                    return setError(QStringLiteral("XML DOCTYPE with an internal subset is not "
                                                   "accepted"));
                if (!quotesBalanced(lt, end))
                    return setError(QStringLiteral("unbalanced quotes in the XML DOCTYPE"));
                pos = end + 1;
            } else if (startsWith(lt, "<!")) {
                return setError(QStringLiteral("unexpected XML declaration"));
            } else if (!tag(lt, &pos)) {
                return false;
            }
        }
        // Elements still open at the end of the data are refused, naming the innermost one.
        if (!m_stack.empty())
            return setError(QStringLiteral("XML element <%1> is not closed")
                                .arg(QString::fromUtf8(m_stack.back())));
        return true;
    }

    bool tag(qsizetype lt, qsizetype *pos)
    {
        const bool closing = startsWith(lt, "</");
        // For "<dict>" the name starts at lt+1, for "</dict>" at lt+2; it runs to a space, '>',
        // '/' or '<'.
        qsizetype nameStart = lt + (closing ? 2 : 1);
        qsizetype nameEnd = nameStart;
        while (nameEnd < m_data.size() && !isSpace(m_data[nameEnd]) && m_data[nameEnd] != '>' &&
               m_data[nameEnd] != '/' && m_data[nameEnd] != '<')
            ++nameEnd;
        const QByteArrayView name = m_data.sliced(nameStart, nameEnd - nameStart);
        if (name.isEmpty())
            return setError(QStringLiteral("XML tag without a name"));
        qsizetype gt = nameEnd;
        // The tag ends at the first '>'; a '<' before it, or the end of the data, means it never
        // closes.
        while (gt < m_data.size() && m_data[gt] != '>' && m_data[gt] != '<')
            ++gt;
        if (gt >= m_data.size() || m_data[gt] != '>')
            return setError(QStringLiteral("XML tag <%1 is not closed")
                                .arg(QString::fromUtf8(name)));
        if (!quotesBalanced(nameEnd, gt))
            return setError(QStringLiteral("unbalanced quotes in XML tag <%1>")
                                .arg(QString::fromUtf8(name)));
        *pos = gt + 1;
        const bool container = name == "array" || name == "dict";

        if (closing) {
            // A closing tag must match the innermost open element; a stray or crossed one such as
            // </array> inside <dict> is refused.
            if (m_stack.empty() || m_stack.back() != name)
                return setError(QStringLiteral("XML closing tag </%1> does not match")
                                    .arg(QString::fromUtf8(name)));
            m_stack.pop_back();
            if (container)
                --m_containers;
            return true;
        }

        // Every opening or empty element except key and plist counts as a value, before the empty
        // case returns, so <true/> counts; closing tags count nothing.
        if (name != "key" && name != "plist" && ++m_nodes > m_limits.maxNodes)
            return setError(QStringLiteral("property list has more than %1 values")
                                .arg(m_limits.maxNodes));
        // A '/' right before '>' marks an empty element: it is counted but never pushed, so an
        // empty <array/> adds no depth and needs no closing tag.
        if (m_data[gt - 1] == '/')
            return true; // empty element
        m_stack.push_back(name);
        // Only open arrays and dicts count toward maxDepth: with a maxDepth of 3, the fourth
        // nested open container is refused.
        if (container && ++m_containers > m_limits.maxDepth)
            return setError(QStringLiteral("property list is nested more than %1 levels deep")
                                .arg(m_limits.maxDepth));
        if (m_stack.size() > static_cast<size_t>(m_limits.maxDepth + ExtraElementDepth))
            return setError(QStringLiteral("XML elements are nested too deeply"));
        return true;
    }

    QByteArrayView m_data;
    XmlPlistScanner::Limits m_limits;
    // Views into m_data, so the data must outlive the scanner; back() is the innermost open
    // element.
    std::vector<QByteArrayView> m_stack;
    // Open arrays and dicts only, raised on their opening tag and lowered on their closing tag.
    int m_containers = 0;
    std::int64_t m_nodes = 0;
    QString m_error;
};

} // namespace

Result<> XmlPlistScanner::check(QByteArrayView data, const Limits &limits)
{
    // A new Scanner for each call, so counts and the stack never carry over from one check to the
    // next.
    return Scanner(data, limits).run();
}
