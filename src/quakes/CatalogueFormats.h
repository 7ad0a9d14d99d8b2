#pragma once
// The earthquake catalogue formats read from files and from FDSN event services, and written on
// export. One reader and one writer per format, each over QuakeRecord:
//
//   QuakeML 1.2     parseQuakeMl / writeQuakeMl             (QuakeMl.h)
//   FDSN text       parseFdsnText / writeFdsnText           (FdsnText.h)
//   CSV             parseCatalogueCsv / writeCatalogueCsv   (CsvCatalogue.h)
//   GeoJSON         parseUsgsFeatures / writeGeoJson        (QuakeParse.h, GeoJsonWrite.h)
//
// How the application uses it:
//   const auto imported = quakes::importCatalogueFile(path);   // detected from the content
//   if (!imported.result.ok()) show(imported.result.error);     // names the file, line or element
//   else use(imported.result.records, imported.result.skipped);
//   const QString error = quakes::exportCatalogueFile(path, records, quakes::CatalogueFormat::Csv);
// Imported records keep RecordSource::Main. Reading and writing are pure and may run on a worker
// thread; the file functions block while they read or write.

#include "quakes/QuakeParse.h"
#include "quakes/QuakeRecord.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <span>

namespace quakes {

enum class CatalogueFormat : quint8 { QuakeMl, FdsnText, Csv, GeoJson };
inline constexpr CatalogueFormat CATALOGUE_FORMATS[] = {CatalogueFormat::QuakeMl, CatalogueFormat::FdsnText,
                                                        CatalogueFormat::Csv, CatalogueFormat::GeoJson};

// "QuakeML", "FDSN text", "CSV", "GeoJSON": as messages name the format.
QString catalogueFormatName(CatalogueFormat format);
// The file suffix an export is given: "xml", "txt", "csv", "geojson".
QString catalogueFileSuffix(CatalogueFormat format);

// The largest file read in each format. A million events (the most the globe is built to show)
// take about 1 GB of QuakeML as the providers write it, 700 MB of GeoJSON and under 200 MB of CSV
// or FDSN text; a larger file is refused before it is read rather than held in memory whole.
qint64 catalogueMaxBytes(CatalogueFormat format);
// The most bytes a file of any format may have.
qint64 catalogueMaxBytes();

// The format the bytes are written in, from their first bytes (a byte-order mark and blanks
// skipped): '<' and a quakeml element, '{', a '|'-separated first line, a ','-separated first line.
// Nothing for anything else (binary data, other XML, prose).
std::optional<CatalogueFormat> detectCatalogueFormat(QByteArrayView head);

// The formats a file name's suffix promises: .xml/.quakeml/.qml QuakeML, .csv CSV, .txt/.text FDSN
// text or CSV, .json/.geojson GeoJSON; every format for another or no suffix.
std::vector<CatalogueFormat> formatsOfFileName(const QString& fileName);

// The records of a document in `format`.
ParseResult parseCatalogue(const QByteArray& bytes, CatalogueFormat format);
QByteArray writeCatalogue(std::span<const QuakeRecord> records, CatalogueFormat format);

struct CatalogueImport
{
    ParseResult result; // the records, the skip count, or the error and no records at all
    std::optional<CatalogueFormat> format;
};

// The bytes of a file named `fileName` (only its suffix is used), in the format its content shows.
// Refused with a message: content of no catalogue format, content another format than the suffix
// says, more than that format's size limit, and any error of its reader.
CatalogueImport readCatalogueBytes(const QByteArray& bytes, const QString& fileName);

// The same for a file on disk; its size is checked before anything is read.
CatalogueImport importCatalogueFile(const QString& path);

// Writes the records to `path` in `format` in one atomic step (a failed write leaves any earlier
// file as it was); the reason on failure, empty on success.
QString exportCatalogueFile(const QString& path, std::span<const QuakeRecord> records,
                            CatalogueFormat format);

} // namespace quakes
