#pragma once
// Any FDSN event service (fdsnws-event 1): the address a user may give for one, the query asked
// of it, and how its answer is read. A provider answers in whichever of its formats it offers
// (QuakeML from every provider, FDSN text, GeoJSON or CSV from some); its own event limit and its
// 204 and 400/413 answers come back as a FetchResult the way the USGS range query's do, so that a
// range refused or cut short is asked for again in halves as fetchRangeFeaturesSingle does.
//
//   const auto base = quakes::parseProviderAddress(userText);          // nothing: refused
//   const QUrl url = quakes::fdsnEventQueryUrl(*base, query);
//   data.http.get(url, [query](const net::HttpResponse& r) {
//       const quakes::FetchResult result = quakes::readFdsnAnswer(r, query.format, query.limit);
//       if (result.overLimit) ... ask for each half of the range
//   }, options);

#include "net/HttpClient.h"
#include "quakes/CatalogueFormats.h"
#include "quakes/QuakeData.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace quakes {

inline constexpr const char* FDSN_EVENT_QUERY_PATH = "/fdsnws/event/1/query";

// A provider's address as the user writes it ("https://webservices.ingv.it", or with the service
// path "…/fdsnws/event/1"): https with a host, or plain http only to this machine (localhost,
// 127.0.0.0/8, ::1), where nothing on the way can read or change the answer. An address with a
// user name or password is refused (it would be stored and sent in the clear). Query and fragment
// are dropped.
std::optional<QUrl> parseProviderAddress(const QString& text);

struct FdsnEventQuery
{
    QString start; // "YYYY-MM-DD" or an ISO date-time in UTC, as the services take them
    QString end;
    std::optional<double> minMag;
    std::optional<int> limit; // at most this many events; also the provider's own limit
    CatalogueFormat format = CatalogueFormat::QuakeMl;
    bool oldestFirst = false; // orderby=time-asc rather than newest first (time)
};

// The service's `format` value for a catalogue format: xml, text, csv, geojson.
QString fdsnFormatName(CatalogueFormat format);

// The provider's event query: starttime, endtime, minmagnitude (when set), limit (when set),
// format and orderby, on the base's own path followed by FDSN_EVENT_QUERY_PATH (a base that already
// ends with the service path keeps it).
QUrl fdsnEventQueryUrl(const QUrl& providerBase, const FdsnEventQuery& query);

enum class FdsnAnswer {
    Events,   // 200: a document of events
    NoEvents, // 204: nothing matches (the services' way of saying so)
    TooMany,  // 413, or 400 saying a limit was exceeded: ask for a shorter range
    Failed,   // any other status, or no answer
};

// What a status (and the start of an error body) means.
FdsnAnswer classifyFdsnAnswer(int status, QByteArrayView errorBody);

// The answer as a FetchResult: records; none for 204; overLimit (with an error) for too many, or
// when the answer holds `limit` events, since then the range may hold more; an error for a failed
// request and for a body that is not in the format asked for.
FetchResult readFdsnAnswer(const net::HttpResponse& response, CatalogueFormat format,
                           std::optional<int> limit);

} // namespace quakes
