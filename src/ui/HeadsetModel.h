#pragma once
// The headset button and the foot line of the headset notice as the overlay binds to them. A
// press asks the application to start or end a session; the application says whether one runs.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace ui {

class HeadsetModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application")
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
    Q_PROPERTY(QString errorLine READ errorLine NOTIFY errorLineChanged)
  public:
    explicit HeadsetModel(QObject* parent = nullptr) : QObject(parent) {}

    bool active() const { return m_active; }
    // Empty when there is no error; else "XR start error: " (a granted session broke) or "XR: ",
    // then the error's text.
    QString errorLine() const { return m_errorLine; }

    void setActive(bool on);
    void setError(const QString& error, bool failed);
    Q_INVOKABLE void press() { emit pressed(); }

  signals:
    void activeChanged();
    void errorLineChanged();
    void pressed();

  private:
    bool m_active = false;
    QString m_errorLine;
};

} // namespace ui
