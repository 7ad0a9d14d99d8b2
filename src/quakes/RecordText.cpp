#include "quakes/RecordText.h"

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

void PrintTo(const RecordText& text, std::ostream* out)
{
    *out << '"' << text.utf8() << '"';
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

void TextStoreWriter::finish()
{
    m_store->bytes.squeeze();
}

} // namespace quakes
