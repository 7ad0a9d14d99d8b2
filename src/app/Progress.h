#pragma once
// How features tell the user what they are doing: start-up steps on the console while it is
// up, and the status line with its loading indicator. Loads in the lower tiers report nothing
// themselves; the feature that started a load reports its outcome here.

#include "net/Failure.h"

#include <QString>
#include <QVariantMap>

#include <functional>

namespace app {

class Progress
{
  public:
    virtual ~Progress() = default;

    // A start-up step: begun, done with a detail ("126 rings"), or failed. Ignored once the
    // start-up console is gone.
    virtual void stepStarted(const QString& label) = 0;
    virtual void stepDone(const QString& label, const QString& detail = {}) = 0;
    virtual void stepFailed(const QString& label) = 0;
    // The status line, by text key and placeholder values (status_records {n}).
    virtual void status(const QString& key, const QVariantMap& vars = {}) = 0;
    // The loading indicator; every beginLoad is paired with endLoad.
    virtual void beginLoad() = 0;
    virtual void endLoad() = 0;
    // A load the user asked for failed (`status`: the HTTP status of a service error): the failure
    // card says why and offers `retry`. The next load that succeeds calls loadSucceeded.
    virtual void loadFailed(net::Failure failure, int status, std::function<void()> retry) = 0;
    virtual void loadSucceeded() = 0;
};

} // namespace app
