/*
 * Turns the updater's JSON release manifest into a Release. parseManifest walks the root object
 * once with simdjson's on-demand parser, collecting the version, notes, publication date, a
 * top-level url and signature, and an optional platforms table. Validation then runs in a fixed
 * order: version, publication date, the entry for the first listed target found (or the top-level
 * fields), an https url, and the Base64 signature file text. Errors about the response's shape
 * carry the no-release prefix through noRelease; missing-url, missing-signature and date errors
 * use their own texts.
 */
#include "host/update/ReleaseManifest.h"

#include "net/JsonRead.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

#include <simdjson.h>

namespace host::update {

namespace {

using simdjson::ondemand::json_type;

// Both fields are optional, so a missing member and one that is not a text both end as nullopt.
struct Entry
{
    std::optional<QString> url;
    std::optional<QString> signature;
};

QString noRelease(const QString& reason)
{
    return QString::fromLatin1(ERROR_NO_RELEASE) + QStringLiteral(": ") + reason;
}

// Outside text quoted in an error: one line, bounded.
QString quoted(QString text)
{
    text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    // Line breaks become spaces so an error stays one line; a 200-character text is cut to its
    // first 80 characters plus an ellipsis.
    return text.size() > 80 ? text.left(80) + QStringLiteral("…") : text;
}

std::optional<QString> stringOf(simdjson::ondemand::value value)
{
    if (auto s = net::json::text(value)) return QString::fromUtf8(s->data(), qsizetype(s->size()));
    return std::nullopt;
}

// The value's JSON text, for an error message about it.
QString rawOf(simdjson::ondemand::value value)
{
    const std::string_view raw = value.raw_json_token();
    return QString::fromUtf8(raw.data(), qsizetype(raw.size())).trimmed();
}

// `url` and `signature` of an object; other members are ignored. False when it is not an object.
bool readEntry(simdjson::ondemand::value value, Entry& entry)
{
    simdjson::ondemand::object object;
    // simdjson's get() returns an error code that is non-zero on failure.
    if (value.get_object().get(object)) return false;
    for (auto field : object) {
        std::string_view key;
        simdjson::ondemand::value member;
        if (field.unescaped_key().get(key) || field.value().get(member)) return false;
        // Each match assigns, so a repeated key keeps its last value, and a value that is not a
        // text resets the field to nullopt.
        if (key == "url")
            entry.url = stringOf(member);
        else if (key == "signature")
            entry.signature = stringOf(member);
    }
    return true;
}

std::optional<QDateTime> parseDateTime(const QString& text)
{
    // RFC 3339: a date, a time and an offset ("Z" or "+hh:mm").
    static const QRegularExpression shape(
        QStringLiteral(R"(^\d{4}-\d{2}-\d{2}[Tt ]\d{2}:\d{2}:\d{2}(\.\d{1,9})?([Zz]|[+-]\d{2}:\d{2})$)"));
    // The pattern admits only full RFC 3339 timestamps; Qt's ISO reader is reached only for text
    // of that shape.
    if (!shape.match(text).hasMatch()) return std::nullopt;
    QString iso = text;
    // The date part is always 10 characters, so index 10 is the separator, and "YYYY-MM-DD
    // hh:mm:ssz" becomes "YYYY-MM-DDThh:mm:ssZ".
    iso[10] = QLatin1Char('T');
    if (iso.endsWith(QLatin1Char('z'))) iso.back() = QLatin1Char('Z');
    const QDateTime when = QDateTime::fromString(iso, Qt::ISODateWithMs);
    // Text of the right shape with impossible values, such as month 13, fails here.
    if (!when.isValid()) return std::nullopt;
    return when;
}

} // namespace

QStringList platformTargets()
{
#if defined(Q_OS_WIN)
    // Targets are listed by preference; the first one is the name the not-found error shows.
    return {QStringLiteral("windows-x86_64-nsis"), QStringLiteral("windows-x86_64")};
#else
    return {QStringLiteral("linux-x86_64")};
#endif
}

base::Result<Release> parseManifest(const QByteArray& body, const QStringList& targets)
{
    // The size is checked before any parsing is done.
    if (body.size() > MAX_MANIFEST_BYTES)
        return base::fail(noRelease(QStringLiteral("the response is too large")));
    simdjson::ondemand::parser parser;
    // padded_string copies the body into a buffer with the trailing padding simdjson needs.
    const simdjson::padded_string padded(body.constData(), std::size_t(body.size()));
    simdjson::ondemand::document doc;
    simdjson::ondemand::object root;
    if (auto error = parser.iterate(padded).get(doc))
        return base::fail(noRelease(net::json::errorText(error)));
    if (doc.get_object().get(root))
        return base::fail(noRelease(QStringLiteral("the response is not a JSON object")));

    std::optional<QString> versionText, notes, pubDateText;
    bool badPubDate = false;
    QString badPubDateValue;
    Entry top;
    std::optional<QHash<QString, Entry>> platforms;
    QString badPlatform;

    for (auto field : root) {
        std::string_view key;
        simdjson::ondemand::value value;
        if (auto error = field.unescaped_key().get(key))
            return base::fail(noRelease(net::json::errorText(error)));
        if (auto error = field.value().get(value)) return base::fail(noRelease(net::json::errorText(error)));
        if (key == "version") {
            versionText = stringOf(value);
            // A `version` that is not a text fails at once, while `notes` that is not a text just
            // becomes empty later.
            if (!versionText)
                return base::fail(noRelease(QStringLiteral("the `version` field is not a text")));
        } else if (key == "notes") {
            notes = stringOf(value);
        } else if (key == "pub_date") {
            json_type type;
            if (value.type().get(type)) return base::fail(noRelease(QStringLiteral("unreadable `pub_date`")));
            // A null `pub_date` counts the same as a missing one.
            if (type == json_type::null) continue;
            pubDateText = stringOf(value);
            if (!pubDateText) {
                // A `pub_date` that is not a text is only noted here and reported after the
                // version checks, so a bad version is always reported first.
                badPubDate = true;
                badPubDateValue = rawOf(value);
            }
        } else if (key == "url") {
            top.url = stringOf(value);
        } else if (key == "signature") {
            top.signature = stringOf(value);
        } else if (key == "platforms") {
            simdjson::ondemand::object object;
            if (value.get_object().get(object))
                return base::fail(noRelease(QStringLiteral("the `platforms` field is not an object")));
            // emplace starts an empty table, so a repeated `platforms` key keeps only the entries
            // of its last occurrence.
            platforms.emplace();
            for (auto platform : object) {
                std::string_view name;
                simdjson::ondemand::value entryValue;
                if (platform.unescaped_key().get(name) || platform.value().get(entryValue))
                    return base::fail(noRelease(QStringLiteral("unreadable `platforms` entry")));
                Entry entry;
                if (!readEntry(entryValue, entry))
                    return base::fail(noRelease(QStringLiteral("a `platforms` entry is not an object")));
                // insert replaces an earlier entry with the same name.
                platforms->insert(QString::fromUtf8(name.data(), qsizetype(name.size())), entry);
            }
        }
    }

    if (!versionText) return base::fail(noRelease(QStringLiteral("the `version` field is missing")));
    const auto version = SemVer::parse(*versionText);
    if (!version)
        return base::fail(noRelease(QStringLiteral("the `version` field is not a semantic version: ") +
                                    quoted(*versionText)));

    Release release;
    release.version = *version;
    release.notes = notes.value_or(QString());
    if (badPubDate) return base::fail(QString::fromLatin1(ERROR_PUB_DATE) + quoted(badPubDateValue));
    if (pubDateText) {
        release.pubDate = parseDateTime(*pubDateText);
        if (!release.pubDate) return base::fail(QString::fromLatin1(ERROR_PUB_DATE) + quoted(*pubDateText));
    }

    // When a platforms table is present, its entry fully replaces the top-level fields: with
    // targets "windows-x86_64-nsis" and "windows-x86_64" and a table holding only
    // "windows-x86_64", that entry is chosen, and its missing url is not filled from the top
    // level.
    Entry chosen = top;
    if (platforms) {
        const QString* found = nullptr;
        for (const QString& target : targets)
            if (platforms->contains(target)) {
                found = &target;
                break;
            }
        if (!found)
            return base::fail(
                QStringLiteral("the platform `%1` was not found in the response `platforms` object")
                    .arg(targets.value(0)));
        chosen = platforms->value(*found);
    }
    if (!chosen.url || chosen.url->isEmpty()) return base::fail(QString::fromLatin1(ERROR_NO_URL));
    if (!chosen.signature || chosen.signature->isEmpty())
        return base::fail(QString::fromLatin1(ERROR_NO_SIGNATURE));

    const QUrl url(*chosen.url, QUrl::StrictMode);
    // Only https addresses with a host are accepted; other schemes and relative addresses are
    // refused.
    if (!url.isValid() || url.scheme().toLower() != QLatin1String("https") || url.host().isEmpty())
        return base::fail(
            QStringLiteral("the `url` field of the updater response is not an https address: ") +
            quoted(*chosen.url));
    release.url = url;

    // The length is checked before decoding.
    if (chosen.signature->size() > MAX_SIGNATURE_TEXT_BYTES)
        return base::fail(QStringLiteral("the `signature` field of the updater response is too long"));
    const auto decoded = QByteArray::fromBase64Encoding(chosen.signature->trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // Any character above ASCII is refused, whatever toLatin1 made of it.
    bool ascii = std::all_of(chosen.signature->begin(), chosen.signature->end(),
                             [](QChar c) { return c.unicode() < 128; });
    if (!decoded || !ascii)
        return base::fail(
            QStringLiteral("the signature could not be decoded: it is not a valid Base64 text"));
    // The decoded bytes are the signature file's text, kept as they are.
    release.signatureFile = *decoded;
    return release;
}

} // namespace host::update
