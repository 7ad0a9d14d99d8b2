#pragma once
// One running Vellora per settings store: a second start hands its link (or an empty text) to the
// first over a local socket and ends; the first applies the link and comes to the front.
//
//   host::SingleInstance instance(host::SingleInstance::defaultServerName());
//   if (instance.handOff(link)) return 0;            // another instance took it
//   instance.listen();                               // we are the first
//   connect(&instance, &SingleInstance::linkReceived, ...);
//
// A message is one line of UTF-8 text ending in a newline, at most MAX_MESSAGE_BYTES with the
// newline; anything longer (ended or not) or not ending in a newline within the time-out is dropped.

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>

class QLocalServer;

namespace host {

// The receiving end of one hand-off: fed the bytes as they arrive, it decides once, and the same
// way however the bytes were split into reads.
class HandOffMessage
{
  public:
    enum class State { Waiting, Complete, Refused };

    // Takes the next bytes read; what follows a decision is ignored.
    State feed(QByteArrayView bytes);
    State state() const { return m_state; }
    // The line without its newline, trimmed; empty until Complete.
    QString link() const { return m_link; }

  private:
    QByteArray m_line; // the bytes of the line so far, never more than MAX_MESSAGE_BYTES
    QString m_link;
    State m_state = State::Waiting;
};

class SingleInstance : public QObject
{
    Q_OBJECT
  public:
    static constexpr int MAX_MESSAGE_BYTES = 8192;
    static constexpr int HAND_OFF_TIMEOUT_MS = 1500;
    // A busy first instance (a large load being drawn) may take a while to read the line.
    static constexpr int HAND_OFF_ANSWER_TIMEOUT_MS = 10000;

    explicit SingleInstance(QString serverName, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The user's own name for the settings store in use (a hash of its location), so two
    // programs sharing one store are one instance.
    static QString defaultServerName();

    // Sends `link` to a running instance; true when one received it.
    bool handOff(const QString& link) const;
    // Starts receiving hand-offs; false when the socket cannot be made (the program runs alone).
    bool listen();
    QString serverName() const { return m_serverName; }

  signals:
    // A second start's link text (empty when it gave none).
    void linkReceived(const QString& link);

  private:
    void onConnection();

    QString m_serverName;
    QLocalServer* m_server = nullptr;
};

} // namespace host
