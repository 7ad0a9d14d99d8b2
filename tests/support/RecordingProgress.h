#pragma once
// A Progress that writes what it is told into `events`, one line each ("step usgs feed · all_week",
// "ok emsc euro-med · 3 events", "fail coastlines", "status status_records n=7"), and tracks the
// loading indicator.

#include "app/Progress.h"

#include <QStringList>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

class RecordingProgress : public app::Progress
{
  public:
    QStringList events;
    int pendingLoads = 0;
    int maxPendingLoads = 0;
    // The failure card: raised with its reason and status, the retry it offers; cleared by a success.
    std::optional<std::pair<net::Failure, int>> failure;
    std::function<void()> retry;

    void stepStarted(const QString& label) override { events << QStringLiteral("step ") + label; }
    void stepDone(const QString& label, const QString& detail = {}) override
    {
        events << QStringLiteral("ok %1 · %2").arg(label, detail);
    }
    void stepFailed(const QString& label) override { events << QStringLiteral("fail ") + label; }
    void status(const QString& key, const QVariantMap& vars = {}) override
    {
        QString line = QStringLiteral("status ") + key;
        for (auto it = vars.cbegin(); it != vars.cend(); ++it)
            line += QStringLiteral(" %1=%2").arg(it.key(), it.value().toString());
        events << line;
    }
    void beginLoad() override { maxPendingLoads = std::max(maxPendingLoads, ++pendingLoads); }
    void endLoad() override { --pendingLoads; }
    void loadFailed(net::Failure kind, int status, std::function<void()> again) override
    {
        failure = std::pair(kind, status);
        retry = std::move(again);
    }
    void loadSucceeded() override
    {
        failure.reset();
        retry = {};
    }
};
