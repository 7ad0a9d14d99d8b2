/*
 * Writes record texts into a shared store and reads page addresses back out of it. add appends
 * bytes and returns their span. texts() turns spans into a record's fields, storing a page address
 * either as a base in the store's prefix list followed by the id's own bytes, or as bytes of its
 * own. url() joins the two halves again. finish() trims spare capacity and belongs after the last
 * text.
 */
#include "quakes/RecordText.h"

#include <algorithm>
#include <limits>
#include <ostream>

namespace quakes {

std::string PageAddress::utf8() const
{
    std::string out;
    out.reserve(m_base.size() + m_rest.size());
    out.append(m_base);
    out.append(m_rest);
    return out;
}

PageAddress RecordTexts::url() const
{
    // Both zero means no address: an empty or oversized address leaves these fields at their
    // defaults.
    if (m_urlSize == 0 && m_urlPrefix == 0) return {};
    const std::string_view rest(m_store->bytes.constData() + m_urlOffset, m_urlSize);
    if (m_urlPrefix == 0) return PageAddress({}, rest);
    // m_urlPrefix is one-based so that 0 can mean the address was kept whole.
    const QByteArray& base = m_store->prefixes[m_urlPrefix - 1];
    return PageAddress(std::string_view(base.constData(), std::size_t(base.size())), rest);
}

void PrintTo(const RecordText& text, std::ostream* out)
{
    *out << '"' << text.utf8() << '"';
}

void PrintTo(const PageAddress& address, std::ostream* out)
{
    *out << '"' << address.utf8() << '"';
}

TextStoreWriter::TextStoreWriter() : m_store(new TextStore) {}

TextSpan TextStoreWriter::add(std::string_view utf8)
{
    const qsizetype offset = m_store->bytes.size();
    // Offsets and sizes are quint32, so bytes that would end past that range are refused. Like
    // empty input, they get the {0, 0} span, which reads as an empty text.
    if (utf8.empty() || utf8.size() > std::numeric_limits<quint32>::max() - std::size_t(offset)) return {};
    m_store->bytes.append(utf8.data(), qsizetype(utf8.size()));
    return {quint32(offset), quint32(utf8.size())};
}

TextSpan TextStoreWriter::add(QAnyStringView text)
{
    if (text.isEmpty()) return {};
    const QByteArray utf8 = text.toString().toUtf8();
    return add(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

RecordTexts TextStoreWriter::texts(TextSpan id, TextSpan place, std::string_view url)
{
    RecordTexts out;
    out.m_store = m_store;
    out.m_idOffset = id.offset;
    out.m_idSize = id.size;
    // A place too long for the 24-bit size field is left empty rather than truncated.
    if (place.size <= RecordTexts::MAX_SIZE) {
        out.m_placeOffset = place.offset;
        out.m_placeSize = place.size;
    }
    if (url.empty() || url.size() > RecordTexts::MAX_SIZE) return out;
    if (id.size > 0) {
        const std::string_view whole(m_store->bytes.constData() + id.offset, id.size);
        const std::size_t colon = whole.find(':');
        // First the whole id is tried, then the part after its first ':'. With no colon, the
        // second skip is the id's length and gives an empty tail, which is passed over. For
        // example, id "emsc:123" with url ".../123" matches on the second try with tail "123".
        for (const std::size_t skip :
             {std::size_t(0), colon == std::string_view::npos ? whole.size() : colon + 1}) {
            const std::string_view tail = whole.substr(skip);
            // Requiring the url to be longer than the tail keeps every stored base non-empty.
            if (tail.empty() || url.size() <= tail.size() || !url.ends_with(tail)) continue;
            const std::string_view base = url.substr(0, url.size() - tail.size());
            auto& prefixes = m_store->prefixes;
            // Searching from the back finds the most recently added base first, the likeliest to
            // repeat within one parse.
            auto it = std::find_if(prefixes.rbegin(), prefixes.rend(), [base](const QByteArray& p) {
                return std::string_view(p.constData(), std::size_t(p.size())) == base;
            });
            std::size_t index = std::size_t(prefixes.rend() - it) - 1;
            if (it == prefixes.rend()) {
                // The prefix index must fit in 8 bits after adding one, so once 255 bases exist a
                // new one falls through to storing the address whole.
                if (prefixes.size() >= 255) break; // bases beyond the first 255 are kept whole
                prefixes.emplace_back(base.data(), qsizetype(base.size()));
                index = prefixes.size() - 1;
            }
            // The address's own part points into the id's bytes, so no bytes are added for it.
            out.m_urlOffset = id.offset + quint32(skip);
            out.m_urlSize = quint32(tail.size());
            out.m_urlPrefix = quint32(index + 1);
            return out;
        }
    }
    const TextSpan whole = add(url);
    out.m_urlOffset = whole.offset;
    out.m_urlSize = whole.size;
    return out;
}

void TextStoreWriter::finish()
{
    m_store->bytes.squeeze();
}

} // namespace quakes
