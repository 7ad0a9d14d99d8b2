#pragma once
// The settings panel's updates section: the "check for updates" button and the installed version,
// offered only by builds that update themselves.

#include "ui/I18n.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace ui {

class UpdateSettings : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the shell")

    Q_PROPERTY(bool updateCheckOffered READ updateCheckOffered NOTIFY updateCheckChanged)
    Q_PROPERTY(QString appVersionHint READ appVersionHint NOTIFY updateCheckChanged)
    // A check asked for from the panel is running; the button stays disabled until it ends.
    Q_PROPERTY(bool updateCheckBusy READ updateCheckBusy NOTIFY updateCheckBusyChanged)

  public:
    explicit UpdateSettings(const I18n* i18n, QObject* parent = nullptr);

    bool updateCheckOffered() const { return m_updateCheckOffered; }
    QString appVersionHint() const;
    bool updateCheckBusy() const { return m_updateCheckBusy; }

    // As the button does.
    Q_INVOKABLE void requestCheck() { emit updateCheckRequested(); }

    // Application state the section follows.
    void setUpdateCheck(bool offered, const QString& installedVersion);
    void setUpdateCheckBusy(bool busy);

  signals:
    void updateCheckChanged();
    void updateCheckRequested();
    void updateCheckBusyChanged();

  private:
    const I18n* m_i18n;
    bool m_updateCheckOffered = false;
    bool m_updateCheckBusy = false;
    QString m_installedVersion;
};

} // namespace ui
