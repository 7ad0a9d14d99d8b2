#pragma once
// The texts of a quake record (id, place, page address), kept as UTF-8 in a TextStore that many
// records share. A parse writes the texts of all its records one after another into one store, so
// a record's texts cost their own bytes and one pointer to the store, and no heap string each; a
// QString is made only when a text is shown or compared with one.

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
// page bases its page addresses start with, each once.
class TextStore : public QSharedData
{
  public:
    QByteArray bytes;
    std::vector<QByteArray> prefixes;
};
using TextStorePtr = QExplicitlySharedDataPointer<TextStore>;

// One text of a record, read in place: valid while the record it came from (or a copy of it) is.
class RecordText
{
  public:
    RecordText() = default;
    explicit RecordText(std::string_view utf8) : m_utf8(utf8) {}

    bool isEmpty() const { return m_utf8.empty(); }
    std::string_view utf8() const { return m_utf8; }
    QUtf8StringView view() const { return QUtf8StringView(m_utf8.data(), qsizetype(m_utf8.size())); }
    QString toString() const { return view().toString(); }
    operator QString() const { return toString(); } // NOLINT: shown wherever a QString is taken

    bool contains(QAnyStringView needle, Qt::CaseSensitivity cs = Qt::CaseSensitive) const
    {
        return toString().contains(needle.toString(), cs);
    }

    friend bool operator==(const RecordText& a, const RecordText& b) { return a.m_utf8 == b.m_utf8; }
    friend bool operator==(const RecordText& a, const QString& b)
    {
        return QAnyStringView::equal(a.view(), b);
    }
    friend bool operator==(const RecordText& a, const char* b)
    {
        return a.m_utf8 == std::string_view(b ? b : "");
    }
    friend bool operator==(const RecordText& a, QLatin1StringView b)
    {
        return QAnyStringView::equal(a.view(), b);
    }

  private:
    std::string_view m_utf8;
};

// The address of an event's page at its catalogue, read in place like a RecordText. Almost every
// address is the catalogue's page base followed by the event's id (or the part of it after a
// "source:" tag), so the store keeps each base once and the address reuses the id's own bytes: an
// address costs no text of its own. Any other address is kept whole.
class PageAddress
{
  public:
    PageAddress() = default;
    PageAddress(std::string_view base, std::string_view rest) : m_base(base), m_rest(rest) {}

    bool isEmpty() const { return m_base.empty() && m_rest.empty(); }
    std::string utf8() const;
    QString toString() const { return QString::fromStdString(utf8()); }
    operator QString() const { return toString(); } // NOLINT: shown wherever a QString is taken

    friend bool operator==(const PageAddress& a, const PageAddress& b) { return a.utf8() == b.utf8(); }
    friend bool operator==(const PageAddress& a, const QString& b) { return a.toString() == b; }
    friend bool operator==(const PageAddress& a, const char* b)
    {
        return a.utf8() == std::string_view(b ? b : "");
    }

  private:
    std::string_view m_base, m_rest;
};

// Shown as its text by test failure messages.
void PrintTo(const RecordText& text, std::ostream* out);
void PrintTo(const PageAddress& address, std::ostream* out);

// Where a text lies in its store.
struct TextSpan
{
    quint32 offset = 0;
    quint32 size = 0;
};

// The texts of one record: spans of one store (32 bytes). The byte left over beside the place's
// size is the record's own (QuakeRecord keeps its source there).
class RecordTexts
{
  public:
    RecordText id() const { return text(m_idOffset, m_idSize); }
    RecordText place() const { return text(m_placeOffset, m_placeSize); }
    PageAddress url() const;
    const TextStore* store() const { return m_store.data(); }

    quint8 spareByte() const { return quint8(m_spare); }
    void setSpareByte(quint8 value) { m_spare = value; }

  private:
    friend class TextStoreWriter;
    static constexpr quint32 MAX_SIZE = (1u << 24) - 1; // of a place or a page address

    RecordText text(quint32 offset, quint32 size) const
    {
        return size == 0 ? RecordText()
                         : RecordText(std::string_view(m_store->bytes.constData() + offset, size));
    }

    TextStorePtr m_store;
    quint32 m_idOffset = 0;
    quint32 m_idSize = 0;
    quint32 m_placeOffset = 0;
    quint32 m_placeSize : 24 = 0;
    quint32 m_spare : 8 = 0;
    quint32 m_urlOffset = 0;
    quint32 m_urlSize : 24 = 0;  // bytes after the base
    quint32 m_urlPrefix : 8 = 0; // 1 + the base's index in the store's prefixes; 0: none
};

// Writes texts one after another into one store and hands out the spans of records' texts in it.
class TextStoreWriter
{
  public:
    TextStoreWriter();
    // Where `utf8` now lies; an empty span for empty input, and once the store has reached 4 GB.
    TextSpan add(std::string_view utf8);
    TextSpan add(QAnyStringView text);
    // The texts of one record: `id` and `place` as added, `url` as a page address. When the
    // address ends with the id, or with the part of it after its first ':', it reuses those bytes
    // after a base kept once in the store. A place or address of 16 MB or more is left empty.
    RecordTexts texts(TextSpan id, TextSpan place, std::string_view url);
    // Drops the spare capacity; call once all texts are written.
    void finish();

  private:
    TextStorePtr m_store;
};

} // namespace quakes
