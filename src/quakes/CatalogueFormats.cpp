/*
 * Chooses a catalogue format for a file from its content, checks it against the suffix's promise
 * and the format's size limit, then dispatches to that format's reader; export goes through the
 * matching writer. importCatalogueFile checks the size on disk, peeks at the head to detect the
 * format, reads the whole file and hands it to readCatalogueBytes. That function runs the same
 * refusal checks again on the full bytes before parsing. Every refusal comes back as a
 * CatalogueImport whose result carries only an error naming the file.
 */
#include "quakes/CatalogueFormats.h"

#include "quakes/CsvCatalogue.h"
#include "quakes/FdsnText.h"
#include "quakes/GeoJsonWrite.h"
#include "quakes/QuakeMl.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace quakes {

namespace {

constexpr qint64 MB = qint64(1) << 20;
// Enough of a file to tell its format by (an XML prolog and comments come before the root).
constexpr qsizetype DETECT_BYTES = 64 * 1024;

QString sizeText(qint64 bytes)
{
    // 1 GB and above is shown in GB, else in MB, with one decimal: 1.5 × 2³⁰ bytes gives "1.5 GB",
    // and 300 × 2²⁰ gives "300.0 MB".
    return bytes >= 1024 * MB ? QStringLiteral("%1 GB").arg(double(bytes) / double(1024 * MB), 0, 'f', 1)
                              : QStringLiteral("%1 MB").arg(double(bytes) / double(MB), 0, 'f', 1);
}

QString shownName(const QString& fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    // A path with no file-name part (empty, or ending in a separator) is called "the file" in
    // messages.
    return name.isEmpty() ? QStringLiteral("the file") : name;
}

QString formatList(const std::vector<CatalogueFormat>& formats)
{
    QStringList names;
    for (const CatalogueFormat format : formats)
        names << catalogueFormatName(format);
    // {FdsnText, Csv} reads "FDSN text or CSV".
    return names.join(QStringLiteral(" or "));
}

CatalogueImport refused(QString error)
{
    CatalogueImport out;
    out.result.error = std::move(error);
    return out;
}

} // namespace

QString catalogueFormatName(CatalogueFormat format)
{
    switch (format) {
    case CatalogueFormat::QuakeMl:
        return QStringLiteral("QuakeML");
    case CatalogueFormat::FdsnText:
        return QStringLiteral("FDSN text");
    case CatalogueFormat::Csv:
        return QStringLiteral("CSV");
    case CatalogueFormat::GeoJson:
        return QStringLiteral("GeoJSON");
    }
    // Reached only by a value outside the enum.
    return {};
}

QString catalogueFileSuffix(CatalogueFormat format)
{
    switch (format) {
    case CatalogueFormat::QuakeMl:
        return QStringLiteral("xml");
    case CatalogueFormat::FdsnText:
        return QStringLiteral("txt");
    case CatalogueFormat::Csv:
        return QStringLiteral("csv");
    case CatalogueFormat::GeoJson:
        return QStringLiteral("geojson");
    }
    return {};
}

qint64 catalogueMaxBytes(CatalogueFormat format)
{
    switch (format) {
    case CatalogueFormat::QuakeMl:
        return 1024 * MB;
    case CatalogueFormat::GeoJson:
        return 768 * MB;
    case CatalogueFormat::FdsnText:
    case CatalogueFormat::Csv:
        return 256 * MB;
    }
    return 0;
}

qint64 catalogueMaxBytes()
{
    // The largest of the four limits: 1024 MB, the QuakeML one.
    qint64 most = 0;
    for (const CatalogueFormat format : CATALOGUE_FORMATS)
        most = std::max(most, catalogueMaxBytes(format));
    return most;
}

std::optional<CatalogueFormat> detectCatalogueFormat(QByteArrayView head)
{
    // Only the first 64 KiB are looked at, so a caller may pass the whole file.
    head = head.first(std::min(head.size(), DETECT_BYTES));
    if (head.contains('\0')) return std::nullopt; // binary data (or UTF-16, which no provider writes)
    // A UTF-8 byte-order mark is skipped before blanks are.
    if (head.startsWith("\xEF\xBB\xBF")) head = head.sliced(3);
    qsizetype start = 0;
    while (start < head.size() && QChar::isSpace(uchar(head[start])))
        ++start;
    head = head.sliced(start);
    if (head.isEmpty()) return std::nullopt;
    if (head.front() == '<') {
        // fromRawData wraps the bytes without copying for the search. The match is case-sensitive
        // and may fall anywhere in the head, so a prolog or comment may come first.
        if (QByteArray::fromRawData(head.data(), head.size()).contains("quakeml"))
            return CatalogueFormat::QuakeMl;
        return std::nullopt;
    }
    // An opening brace alone is taken as GeoJSON; its reader decides the rest.
    if (head.front() == '{') return CatalogueFormat::GeoJson;
    const qsizetype newline = head.indexOf('\n');
    const QByteArrayView firstLine = newline < 0 ? head : head.first(newline);
    // The bar is tested first, so a first line with both bars and commas is FDSN text.
    if (firstLine.contains('|')) return CatalogueFormat::FdsnText;
    if (firstLine.contains(',')) return CatalogueFormat::Csv;
    return std::nullopt;
}

std::vector<CatalogueFormat> formatsOfFileName(const QString& fileName)
{
    // Lowercased, so "events.TXT" promises FDSN text or CSV, like "events.txt".
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("xml") || suffix == QLatin1String("quakeml") ||
        suffix == QLatin1String("qml"))
        return {CatalogueFormat::QuakeMl};
    if (suffix == QLatin1String("csv")) return {CatalogueFormat::Csv};
    if (suffix == QLatin1String("txt") || suffix == QLatin1String("text"))
        return {CatalogueFormat::FdsnText, CatalogueFormat::Csv};
    if (suffix == QLatin1String("json") || suffix == QLatin1String("geojson"))
        return {CatalogueFormat::GeoJson};
    return {std::begin(CATALOGUE_FORMATS), std::end(CATALOGUE_FORMATS)};
}

ParseResult parseCatalogue(const QByteArray& bytes, CatalogueFormat format)
{
    switch (format) {
    case CatalogueFormat::QuakeMl:
        return parseQuakeMl(bytes);
    case CatalogueFormat::FdsnText:
        return parseFdsnText(bytes);
    case CatalogueFormat::Csv:
        return parseCatalogueCsv(bytes);
    case CatalogueFormat::GeoJson:
        return parseUsgsFeatures(bytes);
    }
    return {};
}

QByteArray writeCatalogue(std::span<const QuakeRecord> records, CatalogueFormat format)
{
    switch (format) {
    case CatalogueFormat::QuakeMl:
        return writeQuakeMl(records);
    case CatalogueFormat::FdsnText:
        return writeFdsnText(records);
    case CatalogueFormat::Csv:
        return writeCatalogueCsv(records);
    case CatalogueFormat::GeoJson:
        return writeGeoJson(records);
    }
    return {};
}

namespace {

// Why a file of `size` bytes whose content begins with `head` is refused before its reader runs;
// empty when it is not, with `format` set.
QString refusal(QByteArrayView head, qint64 size, const QString& fileName,
                std::optional<CatalogueFormat>& format)
{
    const QString name = shownName(fileName);
    // format is set here even when a later check refuses the file.
    format = detectCatalogueFormat(head);
    if (!format)
        return QStringLiteral("%1 is not an earthquake catalogue in QuakeML, FDSN text, CSV or GeoJSON")
            .arg(name);
    const std::vector<CatalogueFormat> promised = formatsOfFileName(fileName);
    // For example, quakes.csv whose content starts with '{' gives "quakes.csv is named as CSV but
    // holds GeoJSON".
    if (std::find(promised.begin(), promised.end(), *format) == promised.end())
        return QStringLiteral("%1 is named as %2 but holds %3")
            .arg(name, formatList(promised), catalogueFormatName(*format));
    // The limit is that of the detected format, not the widest one the suffix allows.
    if (size > catalogueMaxBytes(*format))
        return QStringLiteral("%1 is %2, more than the %3 a %4 file may have")
            .arg(name, sizeText(size), sizeText(catalogueMaxBytes(*format)), catalogueFormatName(*format));
    return {};
}

} // namespace

CatalogueImport readCatalogueBytes(const QByteArray& bytes, const QString& fileName)
{
    CatalogueImport out;
    QString error = refusal(bytes, bytes.size(), fileName, out.format);
    if (!error.isEmpty()) return refused(std::move(error));
    out.result = parseCatalogue(bytes, *out.format);
    // A reader error is prefixed with the shown name, as in "quakes.xml: " before the reader's
    // message.
    if (!out.result.ok()) out.result.error = shownName(fileName) + QStringLiteral(": ") + out.result.error;
    return out;
}

CatalogueImport importCatalogueFile(const QString& path)
{
    const QFileInfo info(path);
    const QString name = shownName(path);
    if (!info.isFile()) return refused(QStringLiteral("%1 is not a file that can be read").arg(name));
    // Nothing past the first bytes is read before the size is known to be within the limit of
    // the formats the name allows, and then of the format the content shows.
    qint64 limit = 0;
    // The suffix's widest limit: .csv allows 256 MB, and a name without a known suffix allows 1024
    // MB.
    for (const CatalogueFormat format : formatsOfFileName(path))
        limit = std::max(limit, catalogueMaxBytes(format));
    if (info.size() > limit)
        return refused(QStringLiteral("%1 is %2, more than the %3 a catalogue file may have")
                           .arg(name, sizeText(info.size()), sizeText(limit)));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refused(QStringLiteral("cannot read %1: %2").arg(name, file.errorString()));
    std::optional<CatalogueFormat> format;
    // peek leaves the read position at the start, so readAll below still gets the whole file.
    if (QString error = refusal(file.peek(DETECT_BYTES), info.size(), path, format); !error.isEmpty())
        return refused(std::move(error));
    const QByteArray bytes = file.readAll();
    // A size other than the one checked above, such as that of a file that changed in between, is
    // refused rather than parsed.
    if (file.error() != QFileDevice::NoError || bytes.size() != info.size())
        return refused(QStringLiteral("cannot read %1: %2").arg(name, file.errorString()));
    // The full bytes go through the refusal checks again, with their actual size.
    return readCatalogueBytes(bytes, path);
}

QString exportCatalogueFile(const QString& path, std::span<const QuakeRecord> records, CatalogueFormat format)
{
    QSaveFile file(path);
    // The whole document is built in memory before the file is opened; a short write or a failed
    // commit reports the save file's error.
    const QByteArray bytes = writeCatalogue(records, format);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return QStringLiteral("cannot write %1: %2").arg(shownName(path), file.errorString());
    return {};
}

} // namespace quakes
