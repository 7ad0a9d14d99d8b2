#pragma once
// USGS GeoJSON answers for window tests: one event as a feature, features as a collection.

#include <QByteArray>
#include <QList>

namespace apptest {

inline QByteArray feature(const char* id, double mag, qint64 timeMs, const char* place, double lon,
                          double lat)
{
    return QByteArray("{\"type\":\"Feature\",\"id\":\"") + id +
           "\",\"properties\":{\"mag\":" + QByteArray::number(mag) + ",\"place\":\"" + place +
           "\",\"time\":" + QByteArray::number(timeMs) +
           "},\"geometry\":{\"type\":\"Point\",\"coordinates\":[" + QByteArray::number(lon) + "," +
           QByteArray::number(lat) + ",12]}}";
}

inline QByteArray collection(const QList<QByteArray>& features)
{
    return "{\"type\":\"FeatureCollection\",\"features\":[" + features.join(',') + "]}";
}

} // namespace apptest
