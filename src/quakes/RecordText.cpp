#include "quakes/RecordText.h"

#include <algorithm>
#include <limits>
#include <ostream>

namespace quakes {

RecordText::RecordText(QAnyStringView text)
{
    if (text.isEmpty()) return;
    TextStoreWriter writer;
    *this = writer.add(text);
    writer.finish();
}

PageAddress::PageAddress(QAnyStringView text)
{
    if (text.isEmpty()) return;
    TextStoreWriter writer;
    const QByteArray utf8 = text.toString().toUtf8();
    *this = writer.addPage(std::string_view(utf8.constData(), std::size_t(utf8.size())), RecordText());
    writer.finish();
}

std::string PageAddress::utf8() const
{
    if (isEmpty()) return {};
    std::string out;
    if (m_prefix > 0) {
        const QByteArray& base = m_store->prefixes[m_prefix - 1];
        out.assign(base.constData(), std::size_t(base.size()));
    }
    out.append(m_store->bytes.constData() + m_offset, m_size);
    return out;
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

RecordText TextStoreWriter::add(std::string_view utf8)
{
    const qsizetype offset = m_store->bytes.size();
    if (utf8.empty() || utf8.size() > std::numeric_limits<quint32>::max() - std::size_t(offset)) return {};
    m_store->bytes.append(utf8.data(), qsizetype(utf8.size()));
    return RecordText(m_store, quint32(offset), quint32(utf8.size()));
}

RecordText TextStoreWriter::add(QAnyStringView text)
{
    if (text.isEmpty()) return {};
    const QByteArray utf8 = text.toString().toUtf8();
    return add(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

PageAddress TextStoreWriter::addPage(std::string_view url, const RecordText& id)
{
    PageAddress page;
    if (url.empty() || url.size() > PageAddress::MAX_SIZE) return page;
    page.m_store = m_store;
    if (!id.isEmpty() && id.m_store == m_store) {
        const std::string_view whole = id.utf8();
        const std::size_t colon = whole.find(':');
        for (const std::size_t skip :
             {std::size_t(0), colon == std::string_view::npos ? whole.size() : colon + 1}) {
            const std::string_view tail = whole.substr(skip);
            if (tail.empty() || url.size() <= tail.size() || !url.ends_with(tail)) continue;
            const std::string_view base = url.substr(0, url.size() - tail.size());
            auto& prefixes = m_store->prefixes;
            auto it = std::find_if(prefixes.rbegin(), prefixes.rend(), [base](const QByteArray& p) {
                return std::string_view(p.constData(), std::size_t(p.size())) == base;
            });
            std::size_t index = std::size_t(prefixes.rend() - it) - 1;
            if (it == prefixes.rend()) {
                if (prefixes.size() >= 255) break; // bases beyond the first 255 are kept whole
                prefixes.emplace_back(base.data(), qsizetype(base.size()));
                index = prefixes.size() - 1;
            }
            page.m_offset = id.m_offset + quint32(skip);
            page.m_size = quint32(tail.size());
            page.m_prefix = quint32(index + 1);
            return page;
        }
    }
    const RecordText whole = add(url);
    if (whole.isEmpty()) return {};
    page.m_offset = whole.m_offset;
    page.m_size = whole.m_size;
    return page;
}

void TextStoreWriter::finish()
{
    m_store->bytes.squeeze();
}

} // namespace quakes
