#pragma once
// RecordText: a text of a quake record (id, place) kept as UTF-8 in a TextStore that
// many records share. A parse writes the texts of all its records one after another into one
// store, so a record's texts cost their own bytes and no heap string each; a QString is made only
// when a text is shown or compared with one.

#include <QAnyStringView>
#include <QByteArray>
#include <QExplicitlySharedDataPointer>
#include <QLatin1StringView>
#include <QSharedData>
#include <QString>
#include <QtGlobal>

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace quakes {

// Bytes of many texts written one after another. Texts refer to it by offset, so it may grow
// while it is being filled; once handed out with its texts it is only read. `prefixes` holds the
// page bases its PageAddresses start with, each once.
class TextStore : public QSharedData
{
  public:
    QByteArray bytes;
    std::vector<QByteArray> prefixes;
};
using TextStorePtr = QExplicitlySharedDataPointer<TextStore>;

class RecordText
{
  public:
    RecordText() = default;
    RecordText(QAnyStringView text); // NOLINT: any Qt text or a UTF-8 literal becomes a record text
    RecordText(const QString& text) : RecordText(QAnyStringView(text)) {}
    RecordText(const char* utf8) : RecordText(QAnyStringView(QUtf8StringView(utf8))) {}

    // `size` bytes of `store` from `offset` (the caller has checked that they lie inside it).
    RecordText(TextStorePtr store, quint32 offset, quint32 size)
        : m_store(std::move(store)), m_offset(offset), m_size(size)
    {
    }

    bool isEmpty() const { return m_size == 0; }
    std::string_view utf8() const
    {
        return m_size == 0 ? std::string_view()
                           : std::string_view(m_store->bytes.constData() + m_offset, m_size);
    }
    QUtf8StringView view() const { return QUtf8StringView(utf8().data(), qsizetype(m_size)); }
    QString toString() const { return view().toString(); }
    operator QString() const { return toString(); } // NOLINT: shown wherever a QString is taken

    bool contains(QAnyStringView needle, Qt::CaseSensitivity cs = Qt::CaseSensitive) const
    {
        return toString().contains(needle.toString(), cs);
    }

    friend bool operator==(const RecordText& a, const RecordText& b) { return a.utf8() == b.utf8(); }
    friend bool operator==(const RecordText& a, const QString& b)
    {
        return QAnyStringView::equal(a.view(), b);
    }
    friend bool operator==(const RecordText& a, const char* b)
    {
        return a.utf8() == std::string_view(b ? b : "");
    }
    friend bool operator==(const RecordText& a, QLatin1StringView b)
    {
        return QAnyStringView::equal(a.view(), b);
    }

    const TextStore* store() const { return m_store.data(); }

  private:
    friend class TextStoreWriter;
    TextStorePtr m_store;
    quint32 m_offset = 0;
    quint32 m_size = 0;
};

// The address of an event's page at its catalogue. Almost every address is the catalogue's page
// base followed by the event's id (or the part of it after a "source:" tag), so the store keeps
// each base once and the address reuses the id's own bytes: an address costs no text of its own.
// Any other address is kept whole.
class PageAddress
{
  public:
    PageAddress() = default;
    PageAddress(QAnyStringView text); // NOLINT: any Qt text or a UTF-8 literal becomes an address
    PageAddress(const QString& text) : PageAddress(QAnyStringView(text)) {}
    PageAddress(const char* utf8) : PageAddress(QAnyStringView(QUtf8StringView(utf8))) {}

    bool isEmpty() const { return m_size == 0 && m_prefix == 0; }
    std::string utf8() const;
    QString toString() const { return QString::fromStdString(utf8()); }
    operator QString() const { return toString(); } // NOLINT: shown wherever a QString is taken

    friend bool operator==(const PageAddress& a, const PageAddress& b) { return a.utf8() == b.utf8(); }
    friend bool operator==(const PageAddress& a, const QString& b) { return a.toString() == b; }
    friend bool operator==(const PageAddress& a, const char* b)
    {
        return a.utf8() == std::string_view(b ? b : "");
    }

    const TextStore* store() const { return m_store.data(); }

  private:
    friend class TextStoreWriter;
    static constexpr quint32 MAX_SIZE = (1u << 24) - 1;
    TextStorePtr m_store;
    quint32 m_offset = 0;
    quint32 m_size : 24 = 0;  // bytes after the base
    quint32 m_prefix : 8 = 0; // 1 + the base's index in the store's prefixes; 0: none
};

// Shown as its text by test failure messages.
void PrintTo(const RecordText& text, std::ostream* out);
void PrintTo(const PageAddress& address, std::ostream* out);

// Writes texts one after another into one store and hands out RecordTexts into it.
class TextStoreWriter
{
  public:
    TextStoreWriter();
    // An empty text for empty input; an empty text too once the store has reached 4 GB.
    RecordText add(std::string_view utf8);
    RecordText add(QAnyStringView text);
    // `url` as a page address; when it ends with `id` (a text of this store), or with the part of
    // `id` after its first ':', it reuses those bytes after a base kept once in the store.
    PageAddress addPage(std::string_view url, const RecordText& id);
    // Drops the spare capacity; call once all texts are written.
    void finish();

  private:
    TextStorePtr m_store;
};

} // namespace quakes
