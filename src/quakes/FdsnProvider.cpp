/*
 * Checks a provider address, builds an FDSN event query URL, and turns the HTTP answer into a
 * FetchResult. classifyFdsnAnswer sorts the answer by status first. readFdsnAnswer then checks
 * that the detected body format matches the one asked for before parsing. It reports overLimit
 * both for refusals and for answers that reach the requested limit, so the caller can split the
 * range.
 */
#include "quakes/FdsnProvider.h"

#include "net/Endpoints.h"
#include "quakes/Feeds.h"

#include <QHostAddress>
#include <QUrlQuery>

namespace quakes {

namespace {

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    // A host name other than localhost gives a null QHostAddress, so only literal loopback
    // addresses pass.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

std::optional<QUrl> parseProviderAddress(const QString& text)
{
    auto url = net::parseBaseUrl(text);
    if (!url || !url->userInfo().isEmpty()) return std::nullopt;
    const QString scheme = url->scheme().toLower();
    // Any scheme other than https is accepted only for a loopback host.
    if (scheme != QLatin1String("https") && !isLoopbackHost(url->host())) return std::nullopt;
    return url;
}

QString fdsnFormatName(CatalogueFormat format)
{
    switch (format) {
    case CatalogueFormat::QuakeMl:
        return QStringLiteral("xml");
    case CatalogueFormat::FdsnText:
        return QStringLiteral("text");
    case CatalogueFormat::Csv:
        return QStringLiteral("csv");
    case CatalogueFormat::GeoJson:
        return QStringLiteral("geojson");
    }
    // Reached only for a value outside the enumerators; the result is then an empty format name.
    return {};
}

QUrl fdsnEventQueryUrl(const QUrl& providerBase, const FdsnEventQuery& query)
{
    QUrlQuery items;
    items.addQueryItem(QStringLiteral("starttime"), query.start);
    items.addQueryItem(QStringLiteral("endtime"), query.end);
    if (query.minMag) items.addQueryItem(QStringLiteral("minmagnitude"), magnitudeText(*query.minMag));
    if (query.limit) items.addQueryItem(QStringLiteral("limit"), QString::number(*query.limit));
    items.addQueryItem(QStringLiteral("format"), fdsnFormatName(query.format));
    items.addQueryItem(QStringLiteral("orderby"),
                       query.oldestFirst ? QStringLiteral("time-asc") : QStringLiteral("time"));

    const QString servicePath = QString::fromLatin1(FDSN_EVENT_QUERY_PATH);
    QUrl base = providerBase;
    QString path = base.path();
    // Trailing slashes are removed first so that the suffix checks below can match.
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    // "/x/fdsnws/event/1/query" and "/x/fdsnws/event/1" both reduce to "/x". chopped(6) removes
    // "/query" from the service path for the second comparison, and serviceUrl then appends the
    // full service path.
    if (path.endsWith(servicePath))
        path.chop(servicePath.size());
    else if (path.endsWith(QStringView(servicePath).chopped(6))) // ".../fdsnws/event/1"
        path.chop(servicePath.size() - 6);
    base.setPath(path);
    return net::serviceUrl(base, servicePath, items);
}

FdsnAnswer classifyFdsnAnswer(int status, QByteArrayView errorBody)
{
    if (status == 200) return FdsnAnswer::Events;
    if (status == 204) return FdsnAnswer::NoEvents;
    if (status == 413) return FdsnAnswer::TooMany;
    if (status == 400) {
        // A 400 is also the answer to a malformed query; only one that names a limit means the
        // range holds too many events.
        const QByteArray body = errorBody.toByteArray().toLower();
        // Matched against the lowercased body, so the wording of the provider's message decides
        // the case.
        for (const char* sign : {"limit", "too many", "too large", "exceed"})
            if (body.contains(sign)) return FdsnAnswer::TooMany;
    }
    return FdsnAnswer::Failed;
}

FetchResult readFdsnAnswer(const net::HttpResponse& response, CatalogueFormat format,
                           std::optional<int> limit)
{
    const auto tooMany = [] {
        FetchResult result{emptyFeatureList(),
                           QStringLiteral("the provider holds more events in this range than "
                                          "it answers at once")};
        result.overLimit = true;
        return result;
    };
    switch (classifyFdsnAnswer(response.status, response.errorBody)) {
    case FdsnAnswer::NoEvents:
        return FetchResult{};
    case FdsnAnswer::TooMany:
        return tooMany();
    case FdsnAnswer::Failed:
        return FetchResult{emptyFeatureList(), response.error.isEmpty()
                                                   ? QStringLiteral("HTTP %1").arg(response.status)
                                                   : response.error};
    case FdsnAnswer::Events:
        break;
    }
    if (!response.error.isEmpty()) return FetchResult{emptyFeatureList(), response.error};
    // A body that is empty after trimming counts as no events rather than a format error.
    if (response.body.trimmed().isEmpty()) return FetchResult{}; // some providers answer 200 with nothing
    if (detectCatalogueFormat(response.body) != format)
        return FetchResult{emptyFeatureList(),
                           QStringLiteral("the answer is not %1").arg(catalogueFormatName(format))};
    ParseResult parsed = parseCatalogue(response.body, format);
    if (!parsed.ok()) return FetchResult{emptyFeatureList(), parsed.error};
    // For example, with limit 20000 an answer of 20000 records is treated as too many, and the
    // parsed records are dropped.
    if (limit && qsizetype(parsed.records.size()) >= *limit) return tooMany();
    return FetchResult{makeFeatureList(std::move(parsed.records)), {}};
}

} // namespace quakes
