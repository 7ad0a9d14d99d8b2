#pragma once
// The status line and the loading counter. The status line carries the key of its text, so a
// change of language retranslates it.
//
// A view that puts its own content on the globe (the historical catalogue) covers the line with
// its own status: what the loads report meanwhile is kept underneath and shows again, as it
// stands, when the cover is lifted.
//
// A load the user asked for that failed also raises the failure card: why it failed and a way to
// try again. The next load that succeeds takes the card away.

#include "net/Failure.h"
#include "ui/I18n.h"

#include <QObject>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace ui {

class StatusLine : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(QString key READ key NOTIFY textChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)

  public:
    explicit StatusLine(const I18n* i18n, QObject* parent = nullptr);

    void setStatus(const QString& key, const QVariantMap& vars = {});
    // What is shown: the cover while there is one.
    QString text() const;
    QString key() const { return shown().key; }
    QVariantMap vars() const { return shown().vars; }

    void cover(const QString& key, const QVariantMap& vars = {});
    void uncover();
    bool covered() const { return m_cover.has_value(); }

    // Paired around every network load; the indicator shows while any load runs.
    void beginLoad();
    void endLoad();
    bool loading() const { return m_loads > 0; }
    int loads() const { return m_loads; }

    // `status` is the HTTP status of a service error; `retry` asks for the same load again.
    void setFailure(net::Failure failure, int status, std::function<void()> retry);
    void clearFailure();
    bool failed() const { return m_failure != net::Failure::None; }
    // Why the load failed, in the current language; empty without a failure.
    QString failureText() const;
    // Takes the card away and runs the failed load again.
    void retry();

  signals:
    void textChanged();
    void loadingChanged();
    void failureChanged();

  private:
    struct Entry
    {
        QString key;
        QVariantMap vars;
    };
    const Entry& shown() const { return m_cover ? *m_cover : m_line; }

    const I18n* m_i18n;
    Entry m_line{QStringLiteral("status_default"), {}};
    std::optional<Entry> m_cover;
    int m_loads = 0;
    net::Failure m_failure = net::Failure::None;
    int m_failureStatus = 0;
    std::function<void()> m_retry;
};

} // namespace ui
