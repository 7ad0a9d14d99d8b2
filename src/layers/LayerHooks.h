#pragma once
// How the layers report to the rest of the application; any hook left empty is skipped.

#include <QString>
#include <QVariantMap>
#include <functional>

namespace layers {

struct LayerHooks
{
    // The start-up console: a step done with its detail ("126 rings"), or failed.
    std::function<void(const QString& label, const QString& detail)> bootOk;
    std::function<void(const QString& label)> bootFail;
    // The loading counter; every beginLoad is paired with endLoad.
    std::function<void()> beginLoad;
    std::function<void()> endLoad;
    // The status line, by text key and placeholder values (status_coastlines {count}).
    std::function<void(const QString& key, const QVariantMap& vars)> setStatus;
    // The log ("Coastline load failed (/vendor/land-50m.json)").
    std::function<void(const QString& message)> warn;
    // Something in the scene changed outside a morph or camera move (a finer level arrived).
    std::function<void()> requestRedraw;
};

} // namespace layers
