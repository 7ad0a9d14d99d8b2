/*
 * Generates large, repeatable GeoJSON feature collections for the benchmarks, one for USGS and one
 * for EMSC. Both builders draw coordinates, depths and magnitudes from a seeded generator and take
 * every other field from the event index, writing each feature with snprintf into a stack buffer
 * and appending it to a growing body. The same count and seed always give the same bytes.
 */
#pragma once
// Large USGS-shaped bodies for the benchmarks, generated in the real shape of the summary feeds.

#include <QByteArray>

#include <cstdio>
#include <random>

// Event i of a body happened at USGS_BODY_FIRST_MS + i * USGS_BODY_STEP_MS.
inline constexpr long long USGS_BODY_FIRST_MS = 1704067200000LL;
// Events are evenly spaced in time by this step, so the timestamps rise with the index and no two
// coincide.
inline constexpr long long USGS_BODY_STEP_MS = 259200LL;

inline QByteArray makeUsgsBody(int events, unsigned seed = 42)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> lon(-180.0, 180.0), lat(-70.0, 70.0), depth(0.0, 650.0),
        mag(-0.5, 7.5);
    QByteArray body;
    // About 950 bytes a feature plus room for the header and the closing bbox, so the body seldom
    // reallocates.
    body.reserve(qsizetype(events) * 950 + 512);
    body +=
        R"({"type":"FeatureCollection","metadata":{"generated":1704067200000,"url":"https://earthquake.usgs.gov/earthquakes/feed/v1.0/summary/all_month.geojson","title":"USGS All Earthquakes, Past Month","status":200,"api":"1.10.3","count":)";
    body += QByteArray::number(events);
    body += R"(},"features":[)";
    char buffer[1400];
    // Only the first feature has no leading comma, which keeps the array valid JSON; for example,
    // i = 91 gives place distance 91 % 90 + 1 = 2 km and id digits 00091.
    for (int i = 0; i < events; ++i) {
        const long long time = USGS_BODY_FIRST_MS + (long long)i * USGS_BODY_STEP_MS;
        const double m = mag(rng);
        const int n = std::snprintf(
            buffer, sizeof buffer,
            R"(%s{"type":"Feature","properties":{"mag":%.2f,"place":"%d km NW of Sample Town, Region","time":%lld,"updated":%lld,"tz":null,"url":"https://earthquake.usgs.gov/earthquakes/eventpage/us7000%05d","detail":"https://earthquake.usgs.gov/earthquakes/feed/v1.0/detail/us7000%05d.geojson","felt":null,"cdi":null,"mmi":null,"alert":null,"status":"reviewed","tsunami":0,"sig":%d,"net":"us","code":"7000%05d","ids":",us7000%05d,","sources":",us,","types":",origin,phase-data,","nst":%d,"dmin":%.3f,"rms":%.2f,"gap":%d,"magType":"mb","type":"earthquake","title":"M %.1f - %d km NW of Sample Town, Region"},"geometry":{"type":"Point","coordinates":[%.4f,%.4f,%.2f]},"id":"us7000%05d"})",
            i == 0 ? "" : ",", m, i % 90 + 1, time, time + 600000, i, i, int(m * 100), i, i, 20 + i % 80,
            (i % 100) / 37.0, (i % 50) / 47.0, i % 300, m, i % 90 + 1, lon(rng), lat(rng), depth(rng), i);
        // Exactly the n bytes snprintf reports are appended, never the whole buffer.
        body.append(buffer, n);
    }
    body += R"(],"bbox":[-179.9,-69.9,0.1,179.9,69.9,650.0]})";
    return body;
}

// An EMSC-shaped body with `events` records.
inline QByteArray makeEmscBody(int events, unsigned seed = 7)
{
    // A separate seed and a narrower box, so the EMSC events do not repeat the USGS ones.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> lon(-20.0, 45.0), lat(30.0, 60.0), depth(0.0, 60.0), mag(0.5, 5.0);
    QByteArray body = R"({"type":"FeatureCollection","metadata":{"count":)" + QByteArray::number(events) +
                      R"(},"features":[)";
    char buffer[900];
    for (int i = 0; i < events; ++i) {
        // The three values are drawn into locals because each appears twice, in the coordinates
        // and in the properties, and both places must match; drawing them first also fixes their
        // order.
        const double x = lon(rng), y = lat(rng), z = depth(rng);
        const int n = std::snprintf(
            buffer, sizeof buffer,
            R"(%s{"geometry":{"type":"Point","coordinates":[%.3f,%.3f,%.1f]},"type":"Feature","id":"20240101_%07d","properties":{"lastupdate":"2024-01-01T00:10:00.0Z","magtype":"ml","evtype":"ke","lon":%.3f,"auth":"EMSC","lat":%.3f,"depth":%.1f,"unid":"20240101_%07d","mag":%.1f,"time":"2024-01-%02dT%02d:%02d:%02d.%dZ","source_id":"%d","source_catalog":"EMSC-RTS","flynn_region":"SAMPLE REGION"}})",
            i == 0 ? "" : ",", x, y, -z, i, x, y, z, i, mag(rng), 1 + i % 28, i % 24, i % 60, (i * 7) % 60,
            i % 10, 1600000 + i);
        body.append(buffer, n);
    }
    // Closes the features array and the collection; unlike the USGS body, there is no bbox.
    body += "]}";
    return body;
}
