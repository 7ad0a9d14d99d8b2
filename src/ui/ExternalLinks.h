#pragma once
// Every link in the panels opens outside the window: web and mail addresses go to the system
// browser or mail program through the host's link opener; anything else is refused.
// A QML singleton: `ExternalLinks.open(link)` from any panel.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace ui {

class ExternalLinks : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

  public:
    using QObject::QObject;
    // True when the address was handed to the system.
    Q_INVOKABLE bool open(const QString& address);
};

} // namespace ui
