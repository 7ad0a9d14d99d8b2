#pragma once
// The status line and the loading counter. The status line carries the key of its text, so a
// change of language retranslates it.

#include "ui/I18n.h"

#include <QObject>
#include <QVariantMap>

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
    QString text() const;
    QString key() const { return m_key; }
    QVariantMap vars() const { return m_vars; }

    // Paired around every network load; the indicator shows while any load runs.
    void beginLoad();
    void endLoad();
    bool loading() const { return m_loads > 0; }
    int loads() const { return m_loads; }

  signals:
    void textChanged();
    void loadingChanged();

  private:
    const I18n* m_i18n;
    QString m_key = QStringLiteral("status_default");
    QVariantMap m_vars;
    int m_loads = 0;
};

} // namespace ui
