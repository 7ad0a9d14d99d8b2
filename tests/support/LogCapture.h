#pragma once
// Collects the developer log (qInfo, qWarning, ... go through Qt's message handler) while it lives.

#include <QStringList>
#include <QtGlobal>

class LogCapture
{
  public:
    LogCapture() { m_previous = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    static QStringList lines() { return store(); }
    static void clear() { store().clear(); }

  private:
    static QStringList& store()
    {
        static QStringList lines;
        return lines;
    }
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) { store() << message; }
    QtMessageHandler m_previous;
};
