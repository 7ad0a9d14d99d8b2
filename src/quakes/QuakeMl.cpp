#include "quakes/QuakeMl.h"

#include "quakes/CatalogueText.h"

#include <QUrl>
#include <QXmlStreamReader>

#include <optional>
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

std::string latin1(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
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
    return QByteArray::fromPercentEncoding(publicId.sliced(publicId.lastIndexOf(QLatin1Char('/')) + 1).toUtf8());
}

class Reader
{
  public:
    explicit Reader(const QByteArray& document) : m_xml(document) {}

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
                if (m_xml.name() != u"quakeml" || m_xml.namespaceUri() != QLatin1StringView(QUAKEML_NAMESPACE)) {
                    m_xml.raiseError(QStringLiteral("the root element is <%1> (namespace \"%2\"), not QuakeML "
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

    // The text of the current element, which must hold no element of its own.
    QString text()
    {
        const QString value = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        return value.trimmed();
    }

    // The <value> of a RealQuantity or TimeQuantity, as its text.
    QString quantityValue()
    {
        QString value;
        while (m_xml.readNextStartElement()) {
            if (isBed() && m_xml.name() == u"value")
                value = text();
            else
                m_xml.skipCurrentElement();
        }
        return value;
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
                origin.timeMs = readTimeMs(latin1(quantityValue()));
            else if (name == u"latitude")
                origin.lat = readNumber(latin1(quantityValue()));
            else if (name == u"longitude")
                origin.lon = readNumber(latin1(quantityValue()));
            else if (name == u"depth")
                origin.depthKm = readMetresAsKm(latin1(quantityValue()));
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
                magnitude.mag = readNumber(latin1(quantityValue()));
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
                preferredOrigin = text();
            } else if (name == u"preferredMagnitudeID") {
                preferredMagnitude = text();
            } else if (name == u"description") {
                QString descriptionText, type;
                while (m_xml.readNextStartElement()) {
                    if (isBed() && m_xml.name() == u"text")
                        descriptionText = text();
                    else if (isBed() && m_xml.name() == u"type")
                        type = text();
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
                        creationTime = text();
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
        record.updatedMs = readTimeMs(latin1(creationTime));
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
};

// XML character data: the five markup characters escaped, and the control characters XML 1.0
// cannot carry at all left out.
void appendEscaped(QByteArray& out, std::string_view text)
{
    for (const char c : text) {
        switch (c) {
        case '&':
            out.append("&amp;");
            break;
        case '<':
            out.append("&lt;");
            break;
        case '>':
            out.append("&gt;");
            break;
        case '"':
            out.append("&quot;");
            break;
        default:
            if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r') out.append(c);
        }
    }
}

void appendPublicId(QByteArray& out, const char* kind, const QByteArray& encodedId)
{
    out.append(ID_PREFIX).append(kind).append('/').append(encodedId);
}

} // namespace

ParseResult parseQuakeMl(const QByteArray& document)
{
    return Reader(document).read();
}

QByteArray writeQuakeMl(std::span<const QuakeRecord> records)
{
    QByteArray out;
    out.reserve(qsizetype(records.size()) * 720 + 512);
    out.append(R"(<?xml version="1.0" encoding="UTF-8"?>)"
               "\n<q:quakeml xmlns:q=\"")
        .append(QUAKEML_NAMESPACE)
        .append("\" xmlns=\"")
        .append(QUAKEML_BED_NAMESPACE)
        .append("\">\n <eventParameters publicID=\"smi:local/eventParameters\">\n");
    for (const QuakeRecord& r : records) {
        const std::string_view id = r.id().utf8();
        const QByteArray encoded = QUrl::toPercentEncoding(QByteArray(id.data(), qsizetype(id.size())));
        out.append("  <event publicID=\"");
        appendPublicId(out, "event", encoded);
        out.append("\">\n");
        if (!r.place().isEmpty()) {
            out.append("   <description><text>");
            appendEscaped(out, r.place().utf8());
            out.append("</text><type>region name</type></description>\n");
        }
        out.append("   <preferredOriginID>");
        appendPublicId(out, "origin", encoded);
        out.append("</preferredOriginID>\n");
        if (r.mag) {
            out.append("   <preferredMagnitudeID>");
            appendPublicId(out, "magnitude", encoded);
            out.append("</preferredMagnitudeID>\n");
        }
        out.append("   <type>earthquake</type>\n");
        if (r.updatedMs) {
            out.append("   <creationInfo><creationTime>");
            appendTimeMs(out, *r.updatedMs);
            out.append("</creationTime></creationInfo>\n");
        }
        out.append("   <origin publicID=\"");
        appendPublicId(out, "origin", encoded);
        out.append("\">\n");
        if (r.timeMs) {
            out.append("    <time><value>");
            appendTimeMs(out, *r.timeMs);
            out.append("</value></time>\n");
        }
        out.append("    <latitude><value>");
        appendNumber(out, r.lat);
        out.append("</value></latitude>\n    <longitude><value>");
        appendNumber(out, r.lon);
        out.append("</value></longitude>\n");
        if (r.depthKm) {
            out.append("    <depth><value>");
            appendKmAsMetres(out, *r.depthKm);
            out.append("</value></depth>\n");
        }
        out.append("   </origin>\n");
        if (r.mag) {
            out.append("   <magnitude publicID=\"");
            appendPublicId(out, "magnitude", encoded);
            out.append("\">\n    <mag><value>");
            appendNumber(out, *r.mag);
            out.append("</value></mag>\n    <originID>");
            appendPublicId(out, "origin", encoded);
            out.append("</originID>\n   </magnitude>\n");
        }
        out.append("  </event>\n");
    }
    out.append(" </eventParameters>\n</q:quakeml>\n");
    return out;
}

} // namespace quakes
