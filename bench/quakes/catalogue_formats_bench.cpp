// Import and export of 100,000 events in each catalogue format, through real files: export writes
// the records and saves the file, import reads the file back and parses it (format told from the
// content). The records are shaped like a year of worldwide events: ids, places, page addresses,
// every magnitude and depth, some of each missing.

#include "quakes/CatalogueFormats.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <random>

namespace {

using quakes::CatalogueFormat;

// Both benchmarks check imports against this count, so it also sets the expected record total.
constexpr int EVENTS = 100000;

// Builds the records once with a fixed seed: 100,000 steps of 315,360 ms span 365 days,
// coordinates are rounded to four decimals and depth and magnitude to two, every 50th record has
// no depth and every 40th no magnitude, so each format also meets missing values.
std::vector<quakes::QuakeRecord> yearOfRecords()
{
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> lon(-180.0, 180.0), lat(-70.0, 70.0), depth(0.0, 650.0),
        mag(-0.5, 7.5);
    std::vector<quakes::QuakeRecord> records(EVENTS);
    for (int i = 0; i < EVENTS; ++i) {
        quakes::QuakeRecord& r = records[std::size_t(i)];
        const QString id = QStringLiteral("us7000%1").arg(i, 5, 10, QLatin1Char('0'));
        r.setTexts(id, QStringLiteral("%1 km NW of Sample Town, Region").arg(i % 90 + 1),
                   QStringLiteral("https://earthquake.usgs.gov/earthquakes/eventpage/") + id);
        r.timeMs = qint64(1704067200000) + qint64(i) * 315360;
        r.updatedMs = *r.timeMs + 600000;
        r.lon = std::round(lon(rng) * 1e4) / 1e4;
        r.lat = std::round(lat(rng) * 1e4) / 1e4;
        if (i % 50 != 0) r.depthKm = std::round(depth(rng) * 100) / 100;
        if (i % 40 != 0) r.mag = std::round(mag(rng) * 100) / 100;
    }
    // Called once, after every record has its texts.
    quakes::packTexts(records);
    return records;
}

const std::vector<quakes::QuakeRecord>& records()
{
    // A function-local static, so the records are built on first use outside any timed loop and
    // shared by every format and both benchmarks.
    static const std::vector<quakes::QuakeRecord> made = yearOfRecords();
    return made;
}

// Each format gets its own suffix, so within a run every export overwrites the same file.
QString filePath(const QTemporaryDir& dir, CatalogueFormat format)
{
    return dir.filePath(QStringLiteral("events.") + quakes::catalogueFileSuffix(format));
}

void BM_Export(benchmark::State& state)
{
    const auto format = CatalogueFormat(state.range(0));
    // The directory and the files in it go when the benchmark function returns.
    QTemporaryDir dir;
    for (auto _ : state) {
        const QString error = quakes::exportCatalogueFile(filePath(dir, format), records(), format);
        if (!error.isEmpty()) state.SkipWithError(error.toStdString().c_str());
    }
    state.SetLabel(quakes::catalogueFormatName(format).toStdString());
    // Read after the loop, so this is the size of the last file written.
    state.counters["fileMB"] = double(QFileInfo(filePath(dir, format)).size()) / 1e6;
}

void BM_Import(benchmark::State& state)
{
    const auto format = CatalogueFormat(state.range(0));
    QTemporaryDir dir;
    // The file is written once before timing, so the loop measures only reading and parsing.
    if (!quakes::exportCatalogueFile(filePath(dir, format), records(), format).isEmpty())
        state.SkipWithError("export failed");
    for (auto _ : state) {
        const auto imported = quakes::importCatalogueFile(filePath(dir, format));
        // A parse that succeeds but returns a different count from EVENTS also counts as a
        // failure.
        if (!imported.result.ok() || imported.result.records.size() != std::size_t(EVENTS))
            state.SkipWithError("import failed");
        benchmark::DoNotOptimize(imported);
    }
    state.SetLabel(quakes::catalogueFormatName(format).toStdString());
    state.counters["fileMB"] = double(QFileInfo(filePath(dir, format)).size()) / 1e6;
}

// Registers one run per entry in CATALOGUE_FORMATS, with the format's integer value as the
// argument.
void eachFormat(benchmark::internal::Benchmark* b)
{
    for (const CatalogueFormat format : quakes::CATALOGUE_FORMATS)
        b->Arg(int(format));
}

// Wall time is used because most of the cost is file I/O, which CPU time would not count.
BENCHMARK(BM_Export)->Apply(eachFormat)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Import)->Apply(eachFormat)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
