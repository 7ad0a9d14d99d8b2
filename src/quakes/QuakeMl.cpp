#include "quakes/QuakeMl.h"

#include "quakes/CatalogueText.h"

#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace quakes {

namespace {

using namespace catalogue;

constexpr QLatin1StringView BED_RT_NAMESPACE("http://quakeml.org/xmlns/bed-rt/1.2");

// A writer's own resource identifiers: "smi:local/<kind>/<id, percent-encoded>".
constexpr const char* ID_PREFIX = "smi:local/";

struct OriginRead
{
    QString publicId;
    std::optional<qint64> timeMs;
    std::optional<double> lat, lon, depthKm;
};

struct MagnitudeRead
{
    QString publicId;
    std::optional<double> mag;
};

// The descriptions' kinds in the order a place is taken from them.
int placeRank(const QString& type)
{
    if (type == QLatin1String("region name")) return 0;
    if (type == QLatin1String("earthquake name")) return 1;
    if (type == QLatin1String("Flinn-Engdahl region")) return 2;
    return 3;
}

// The record id in an event's publicID: the value of its `eventid` query item when it has one
// (INGV's "…/query?eventId=37281111", USGS's "…/query?eventid=us7000lm5m&format=quakeml"), else
// its last path segment (EMSC, GEOFON, this writer); percent-decoded.
QByteArray idOfPublicId(QStringView publicId)
{
    publicId = publicId.trimmed();
    const qsizetype question = publicId.indexOf(QLatin1Char('?'));
    if (question >= 0) {
        for (const QStringView item : publicId.sliced(question + 1).split(QLatin1Char('&'))) {
            const qsizetype equals = item.indexOf(QLatin1Char('='));
            if (equals > 0 && item.first(equals).compare(u"eventid", Qt::CaseInsensitive) == 0)
                return QByteArray::fromPercentEncoding(item.sliced(equals + 1).toUtf8());
        }
        publicId = publicId.first(question);
    }
    return QByteArray::fromPercentEncoding(
        publicId.sliced(publicId.lastIndexOf(QLatin1Char('/')) + 1).toUtf8());
}

class Reader
{
  public:
    explicit Reader(const QByteArray& document) : m_xml(document)
    {
        // Entities declared in a DTD are never expanded, not even while the DTD itself is read
        // (an attribute's default value may name one): the document is refused at its first.
        m_xml.setEntityExpansionLimit(0);
    }

    ParseResult read()
    {
        if (readRoot()) {
            while (m_xml.readNextStartElement()) {
                if (isBed() && m_xml.name() == u"eventParameters")
                    readEventParameters();
                else
                    m_xml.skipCurrentElement();
            }
        }
        if (m_xml.hasError()) {
            m_result.records.clear();
            m_result.error = QStringLiteral("QuakeML line %1, column %2: %3")
                                 .arg(m_xml.lineNumber())
                                 .arg(m_xml.columnNumber())
                                 .arg(m_xml.errorString());
        }
        m_texts.finish();
        return std::move(m_result);
    }

  private:
    bool isBed() const
    {
        const QStringView ns = m_xml.namespaceUri();
        return ns == QLatin1StringView(QUAKEML_BED_NAMESPACE) || ns == BED_RT_NAMESPACE;
    }

    // Up to the root element; a DTD (where entities would be declared) is refused before it.
    bool readRoot()
    {
        while (!m_xml.atEnd()) {
            switch (m_xml.readNext()) {
            case QXmlStreamReader::DTD:
                m_xml.raiseError(QStringLiteral("a document type declaration is not accepted (entities are "
                                                "never expanded)"));
                return false;
            case QXmlStreamReader::EntityReference:
                m_xml.raiseError(QStringLiteral("an entity reference is not accepted"));
                return false;
            case QXmlStreamReader::StartElement:
                if (m_xml.name() != u"quakeml" ||
                    m_xml.namespaceUri() != QLatin1StringView(QUAKEML_NAMESPACE)) {
                    m_xml.raiseError(
                        QStringLiteral("the root element is <%1> (namespace \"%2\"), not QuakeML "
                                       "1.2's <quakeml>")
                            .arg(m_xml.qualifiedName(), m_xml.namespaceUri()));
                    return false;
                }
                return true;
            default:
                break;
            }
        }
        if (!m_xml.hasError()) m_xml.raiseError(QStringLiteral("no root element"));
        return false;
    }

    // The text of the current element, which must hold no element of its own, trimmed; valid
    // until the next one is read (it lies in one buffer reused for every value, as a year of
    // events holds millions of them).
    QStringView text()
    {
        m_text.resize(0);
        while (!m_xml.atEnd()) {
            switch (m_xml.readNext()) {
            case QXmlStreamReader::Characters:
                m_text.append(m_xml.text());
                break;
            case QXmlStreamReader::EndElement:
                return QStringView(m_text).trimmed();
            case QXmlStreamReader::StartElement:
                m_xml.raiseError(QStringLiteral("<%1> inside a text value").arg(m_xml.qualifiedName()));
                return {};
            case QXmlStreamReader::EntityReference:
                m_xml.raiseError(QStringLiteral("an entity reference is not accepted"));
                return {};
            default: // comments and processing instructions
                break;
            }
        }
        return {};
    }

    // The text of the <value> of a RealQuantity or TimeQuantity, as ASCII (other text is no
    // number or time: it is left empty).
    std::string_view quantityValue()
    {
        m_ascii.clear();
        while (m_xml.readNextStartElement()) {
            if (!isBed() || m_xml.name() != u"value") {
                m_xml.skipCurrentElement();
                continue;
            }
            const QStringView value = text();
            m_ascii.clear();
            for (const QChar c : value) {
                if (c.unicode() >= 128) {
                    m_ascii.clear();
                    break;
                }
                m_ascii.push_back(char(c.unicode()));
            }
        }
        return m_ascii;
    }

    void readEventParameters()
    {
        while (m_xml.readNextStartElement()) {
            if (isBed() && m_xml.name() == u"event")
                readEvent();
            else
                m_xml.skipCurrentElement();
        }
    }

    OriginRead readOrigin()
    {
        OriginRead origin;
        origin.publicId = m_xml.attributes().value(QLatin1String("publicID")).toString().trimmed();
        while (m_xml.readNextStartElement()) {
            if (!isBed()) {
                m_xml.skipCurrentElement();
                continue;
            }
            const QStringView name = m_xml.name();
            if (name == u"time")
                origin.timeMs = readTimeMs(quantityValue());
            else if (name == u"latitude")
                origin.lat = readNumber(quantityValue());
            else if (name == u"longitude")
                origin.lon = readNumber(quantityValue());
            else if (name == u"depth")
                origin.depthKm = readMetresAsKm(quantityValue());
            else
                m_xml.skipCurrentElement();
        }
        return origin;
    }

    MagnitudeRead readMagnitude()
    {
        MagnitudeRead magnitude;
        magnitude.publicId = m_xml.attributes().value(QLatin1String("publicID")).toString().trimmed();
        while (m_xml.readNextStartElement()) {
            if (isBed() && m_xml.name() == u"mag")
                magnitude.mag = readNumber(quantityValue());
            else
                m_xml.skipCurrentElement();
        }
        return magnitude;
    }

    void readEvent()
    {
        const QString publicId = m_xml.attributes().value(QLatin1String("publicID")).toString();
        QString preferredOrigin, preferredMagnitude, place, creationTime;
        int placeRankSeen = 4;
        m_origins.clear();
        m_magnitudes.clear();
        while (m_xml.readNextStartElement()) {
            if (!isBed()) {
                m_xml.skipCurrentElement();
                continue;
            }
            const QStringView name = m_xml.name();
            if (name == u"origin") {
                m_origins.push_back(readOrigin());
            } else if (name == u"magnitude") {
                m_magnitudes.push_back(readMagnitude());
            } else if (name == u"preferredOriginID") {
                preferredOrigin = text().toString();
            } else if (name == u"preferredMagnitudeID") {
                preferredMagnitude = text().toString();
            } else if (name == u"description") {
                QString descriptionText, type;
                while (m_xml.readNextStartElement()) {
                    if (isBed() && m_xml.name() == u"text")
                        descriptionText = text().toString();
                    else if (isBed() && m_xml.name() == u"type")
                        type = text().toString();
                    else
                        m_xml.skipCurrentElement();
                }
                const int rank = placeRank(type);
                if (rank < placeRankSeen && !descriptionText.isEmpty()) {
                    place = descriptionText;
                    placeRankSeen = rank;
                }
            } else if (name == u"creationInfo") {
                while (m_xml.readNextStartElement()) {
                    if (isBed() && m_xml.name() == u"creationTime")
                        creationTime = text().toString();
                    else
                        m_xml.skipCurrentElement();
                }
            } else {
                m_xml.skipCurrentElement();
            }
        }
        if (m_xml.hasError()) return;

        const OriginRead* origin = preferred(m_origins, preferredOrigin);
        if (!origin || !isPosition(origin->lon, origin->lat)) {
            ++m_result.skipped;
            return;
        }
        const MagnitudeRead* magnitude = preferred(m_magnitudes, preferredMagnitude);
        QuakeRecord record;
        record.lon = *origin->lon;
        record.lat = *origin->lat;
        record.timeMs = origin->timeMs;
        record.depthKm = origin->depthKm;
        if (magnitude) record.mag = magnitude->mag;
        record.updatedMs = readTimeMs(creationTime.toStdString());
        const QByteArray id = idOfPublicId(publicId);
        const QByteArray placeUtf8 = place.toUtf8();
        const TextSpan idSpan = addText(m_texts, std::string_view(id.constData(), std::size_t(id.size())));
        const TextSpan placeSpan =
            m_texts.add(std::string_view(placeUtf8.constData(), std::size_t(placeUtf8.size())));
        record.setTexts(m_texts.texts(idSpan, placeSpan, {}));
        m_result.records.push_back(std::move(record));
    }

    // The item whose publicID is `id`, else the first; null when there is none.
    template <class T> static const T* preferred(const std::vector<T>& items, const QString& id)
    {
        if (items.empty()) return nullptr;
        for (const T& item : items)
            if (!id.isEmpty() && item.publicId == id) return &item;
        return &items.front();
    }

    QXmlStreamReader m_xml;
    ParseResult m_result;
    TextStoreWriter m_texts;
    std::vector<OriginRead> m_origins;
    std::vector<MagnitudeRead> m_magnitudes;
    QString m_text;
    std::string m_ascii;
};

// A large document is read in pieces on several threads at once (the XML reader is the cost of an
// import: some 50 MB/s). Each piece is the document's head (up to the <eventParameters> start tag),
// a run of whole events and the document's tail (from the </eventParameters> end tag), so it is a
// QuakeML document of its own with the same namespaces. The pieces are cut after an event's end
// tag found in the bytes; a cut in the wrong place (inside a comment or CDATA, after a foreign
// element also named event) makes a piece fail to read, and then the document is read whole.
constexpr std::size_t PIECE_MIN_BYTES = std::size_t(8) << 20;
constexpr std::size_t MAX_PIECES = 8;

struct Pieces
{
    std::string_view head, tail;
    std::vector<std::string_view> bodies;
};

bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

// Where the tag whose local name starts at `at` begins ("<name", "</name", "<prefix:name",
// "</prefix:name"); npos when `at` is not a tag's name. `end` asks for an end tag.
std::size_t tagStart(std::string_view doc, std::size_t at, bool end)
{
    std::size_t p = at;
    if (p > 0 && doc[p - 1] == ':') {
        --p;
        while (p > 0 && isNameChar(doc[p - 1]))
            --p;
        if (p == at - 1) return std::string_view::npos;
    }
    if (end) {
        if (p < 2 || doc[p - 1] != '/' || doc[p - 2] != '<') return std::string_view::npos;
        return p - 2;
    }
    if (p < 1 || doc[p - 1] != '<') return std::string_view::npos;
    return p - 1;
}

std::optional<Pieces> splitAtEvents(std::string_view doc, std::size_t count)
{
    constexpr std::string_view PARAMETERS = "eventParameters";
    const std::size_t open = doc.find(PARAMETERS);
    if (open == std::string_view::npos || tagStart(doc, open, false) == std::string_view::npos)
        return std::nullopt;
    const std::size_t headEnd = doc.find('>', open);
    if (headEnd == std::string_view::npos || doc[headEnd - 1] == '/') return std::nullopt;
    const std::size_t close = doc.rfind("eventParameters>");
    const std::size_t tailStart = close == std::string_view::npos ? close : tagStart(doc, close, true);
    if (tailStart == std::string_view::npos || tailStart <= headEnd) return std::nullopt;

    Pieces pieces;
    pieces.head = doc.substr(0, headEnd + 1);
    pieces.tail = doc.substr(tailStart);
    const std::string_view body = doc.substr(headEnd + 1, tailStart - headEnd - 1);
    std::size_t from = 0;
    for (std::size_t k = 1; k < count; ++k) {
        std::size_t at = std::max(from, body.size() / count * k);
        while ((at = body.find("event>", at)) != std::string_view::npos &&
               tagStart(body, at, true) == body.npos)
            at += 6;
        if (at == std::string_view::npos) break;
        const std::size_t cut = at + 6;
        pieces.bodies.push_back(body.substr(from, cut - from));
        from = cut;
    }
    pieces.bodies.push_back(body.substr(from));
    if (pieces.bodies.size() < 2) return std::nullopt;
    return pieces;
}

ParseResult readPiece(const Pieces& pieces, std::size_t index)
{
    const std::string_view body = pieces.bodies[index];
    QByteArray document;
    document.reserve(qsizetype(pieces.head.size() + body.size() + pieces.tail.size()));
    for (const std::string_view part : {pieces.head, body, pieces.tail})
        document.append(part.data(), qsizetype(part.size()));
    return Reader(document).read();
}

// Every piece read, on a thread each (the first on this one); each thread reads only its own piece
// and writes only its own result, and all are joined before this returns.
std::vector<ParseResult> readPieces(const Pieces& pieces)
{
    std::vector<ParseResult> results(pieces.bodies.size());
    std::vector<std::thread> workers;
    std::vector<std::size_t> here{0};
    for (std::size_t i = 1; i < pieces.bodies.size(); ++i) {
        try {
            workers.emplace_back([&pieces, &results, i] { results[i] = readPiece(pieces, i); });
        } catch (const std::system_error&) { // no thread to be had: read it here
            here.push_back(i);
        }
    }
    for (const std::size_t i : here)
        results[i] = readPiece(pieces, i);
    for (std::thread& worker : workers)
        worker.join();
    return results;
}

// XML character data: the five markup characters escaped, and the control characters XML 1.0
// cannot carry at all left out. Runs of plain bytes are appended whole.
void appendEscaped(QByteArray& out, std::string_view text)
{
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char* replacement = nullptr;
        switch (c) {
        case '&':
            replacement = "&amp;";
            break;
        case '<':
            replacement = "&lt;";
            break;
        case '>':
            replacement = "&gt;";
            break;
        case '"':
            replacement = "&quot;";
            break;
        default:
            if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r') continue;
            replacement = "";
        }
        out.append(text.data() + plain, qsizetype(i - plain)).append(replacement);
        plain = i + 1;
    }
    out.append(text.data() + plain, qsizetype(text.size() - plain));
}

void appendPublicId(QByteArray& out, const char* kind, const QByteArray& encodedId)
{
    out.append(ID_PREFIX).append(kind).append('/').append(encodedId);
}

} // namespace

ParseResult parseQuakeMl(const QByteArray& document)
{
    const std::string_view whole(document.constData(), std::size_t(document.size()));
    const std::size_t threads = std::min<std::size_t>(MAX_PIECES, std::thread::hardware_concurrency());
    const std::size_t count = std::min<std::size_t>(threads, whole.size() / PIECE_MIN_BYTES);
    if (count >= 2) {
        if (const auto pieces = splitAtEvents(whole, count)) {
            std::vector<ParseResult> results = readPieces(*pieces);
            if (std::all_of(results.begin(), results.end(), [](const ParseResult& r) { return r.ok(); })) {
                ParseResult joined;
                std::size_t total = 0;
                for (const ParseResult& r : results)
                    total += r.records.size();
                joined.records.reserve(total);
                for (ParseResult& r : results) {
                    std::move(r.records.begin(), r.records.end(), std::back_inserter(joined.records));
                    joined.skipped += r.skipped;
                }
                return joined;
            }
        }
    }
    // Small, or not cut into pieces that each read cleanly: read whole, so that any error names
    // its true line.
    return Reader(document).read();
}

QByteArray writeQuakeMl(std::span<const QuakeRecord> records)
{
    // One event a line, without indentation: a year of events is some 60 MB of QuakeML, and
    // every byte of it is read again on import.
    QByteArray out;
    out.reserve(qsizetype(records.size()) * 760 + 512);
    out.append(R"(<?xml version="1.0" encoding="UTF-8"?>)"
               "\n<q:quakeml xmlns:q=\"")
        .append(QUAKEML_NAMESPACE)
        .append("\" xmlns=\"")
        .append(QUAKEML_BED_NAMESPACE)
        .append("\">\n<eventParameters publicID=\"smi:local/eventParameters\">\n");
    for (const QuakeRecord& r : records) {
        const std::string_view id = r.id().utf8();
        const QByteArray encoded = QUrl::toPercentEncoding(QByteArray(id.data(), qsizetype(id.size())));
        out.append("<event publicID=\"");
        appendPublicId(out, "event", encoded);
        out.append("\">");
        if (!r.place().isEmpty()) {
            out.append("<description><text>");
            appendEscaped(out, r.place().utf8());
            out.append("</text><type>region name</type></description>");
        }
        out.append("<preferredOriginID>");
        appendPublicId(out, "origin", encoded);
        out.append("</preferredOriginID>");
        if (r.mag) {
            out.append("<preferredMagnitudeID>");
            appendPublicId(out, "magnitude", encoded);
            out.append("</preferredMagnitudeID>");
        }
        if (r.updatedMs) {
            out.append("<creationInfo><creationTime>");
            appendTimeMs(out, *r.updatedMs);
            out.append("</creationTime></creationInfo>");
        }
        out.append("<origin publicID=\"");
        appendPublicId(out, "origin", encoded);
        out.append("\">");
        if (r.timeMs) {
            out.append("<time><value>");
            appendTimeMs(out, *r.timeMs);
            out.append("</value></time>");
        }
        out.append("<latitude><value>");
        appendNumber(out, r.lat);
        out.append("</value></latitude><longitude><value>");
        appendNumber(out, r.lon);
        out.append("</value></longitude>");
        if (r.depthKm) {
            out.append("<depth><value>");
            appendKmAsMetres(out, *r.depthKm);
            out.append("</value></depth>");
        }
        out.append("</origin>");
        if (r.mag) {
            out.append("<magnitude publicID=\"");
            appendPublicId(out, "magnitude", encoded);
            out.append("\"><mag><value>");
            appendNumber(out, *r.mag);
            out.append("</value></mag></magnitude>");
        }
        out.append("</event>\n");
    }
    out.append("</eventParameters>\n</q:quakeml>\n");
    return out;
}

} // namespace quakes
