/*
 * Tests the single-instance hand-off: the first start listens on a local socket name, and a later
 * start sends its link as one text line that the first emits as linkReceived. Each test uses a
 * fresh random name so runs never meet. The server only works while this thread processes Qt
 * events, so every wait goes through pumpUntil and each later start runs on another thread. Raw
 * QLocalSocket clients and a HandOffMessage fed directly cover the line framing: the size limit,
 * split reads and the answer time-out.
 */
#include "host/SingleInstance.h"

#include "QtPrint.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QUuid>
#include <gtest/gtest.h>

#include <future>

namespace {

QString uniqueName()
{
    // Takes 16 hex digits of a random UUID, so each call gives a different socket name.
    return QStringLiteral("vellora-test-") + QUuid::createUuid().toString(QUuid::Id128).left(16);
}

// Runs the event loop in slices of at most 10 ms until done holds or timeoutMs has passed. It then
// checks done once more, so a condition met during the last slice still counts.
template <class Predicate> bool pumpUntil(Predicate done, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// A later start runs in its own thread, as it would in its own process, while this thread serves.
bool handOffFromAnotherStart(const QString& name, const QString& link)
{
    // handOff blocks until it is answered, so it runs on a separate thread while this thread pumps
    // the events the listening side needs to answer.
    auto result =
        std::async(std::launch::async, [name, link] { return host::SingleInstance(name).handOff(link); });
    // A zero-length wait only polls the future, so events keep flowing between polls.
    pumpUntil([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    // True when a listening instance took the link.
    return result.get();
}

} // namespace

TEST(SingleInstance, ALaterStartHandsItsLinkToTheFirst)
{
    const QString name = uniqueName();
    // Nobody listens yet: the start runs on its own.
    EXPECT_FALSE(host::SingleInstance(name).handOff("?days=30"));

    // The instance that keeps listening for the rest of the test.
    host::SingleInstance first(name);
    ASSERT_TRUE(first.listen());
    // Links in the order the signals arrive.
    QStringList received;
    QObject::connect(&first, &host::SingleInstance::linkReceived,
                     [&](const QString& link) { received << link; });

    // The text after the question mark is passed through unchanged.
    EXPECT_TRUE(handOffFromAnotherStart(name, "?days=30&layers=plates"));
    ASSERT_TRUE(pumpUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received[0], "?days=30&layers=plates");

    // A start without a link only brings the first to the front; a line break cannot split a link.
    EXPECT_TRUE(handOffFromAnotherStart(name, ""));
    EXPECT_TRUE(handOffFromAnotherStart(name, "?days=7\n?flat=1"));
    ASSERT_TRUE(pumpUntil([&] { return received.size() == 3; }));
    EXPECT_EQ(received[1], "");
    // The line break inside the link arrives as a space, so the link stays one line and is taken
    // as one link.
    EXPECT_EQ(received[2], "?days=7 ?flat=1");
}

TEST(SingleInstance, UnfinishedOrOversizedMessagesAreDropped)
{
    const QString name = uniqueName();
    host::SingleInstance first(name);
    ASSERT_TRUE(first.listen());
    int received = 0;
    QObject::connect(&first, &host::SingleInstance::linkReceived, [&] { ++received; });

    // A client that writes more than MAX_MESSAGE_BYTES without a line end is disconnected without
    // any signal.
    QLocalSocket oversized;
    oversized.connectToServer(name);
    ASSERT_TRUE(pumpUntil([&] { return oversized.state() == QLocalSocket::ConnectedState; }));
    oversized.write(QByteArray(host::SingleInstance::MAX_MESSAGE_BYTES + 100, 'a'));
    EXPECT_TRUE(pumpUntil([&] { return oversized.state() == QLocalSocket::UnconnectedState; }));

    QLocalSocket silent;
    silent.connectToServer(name);
    silent.write("?days=3"); // never ends its line: dropped at the time-out
    // The wait runs past HAND_OFF_ANSWER_TIMEOUT_MS, because the server drops a half-written line
    // only once that time-out is over.
    EXPECT_TRUE(pumpUntil([&] { return silent.state() == QLocalSocket::UnconnectedState; },
                          host::SingleInstance::HAND_OFF_ANSWER_TIMEOUT_MS + 5000));
    // Neither dropped client may have produced a link.
    EXPECT_EQ(received, 0);

    // The instance still serves later starts.
    EXPECT_TRUE(handOffFromAnotherStart(name, "?days=3"));
    EXPECT_TRUE(pumpUntil([&] { return received == 1; }));
}

// A line is taken whole or not at all, whatever reads it arrived in; a longer line is dropped even
// once its newline has come, never cut to the first MAX_MESSAGE_BYTES.
TEST(SingleInstance, AMessageIsOneWholeLineOfAtMostTheLimit)
{
    using State = host::HandOffMessage::State;
    // The limit counts the newline: max - 1 payload bytes plus '\n' is the longest line taken.
    constexpr int max = host::SingleInstance::MAX_MESSAGE_BYTES;
    struct Case
    {
        const char* what;
        QByteArray bytes;
        State state;
        QString link;
    };
    // Waiting means no newline yet and no more than max bytes held. Refused means the line went
    // past max, with or without its newline. So max bytes without a newline still wait, max + 1
    // are refused, and with a newline max - 1 payload bytes pass while max do not. Leading and
    // trailing spaces and a carriage return are trimmed.
    const Case cases[] = {
        {"a link", "?days=30\n", State::Complete, "?days=30"},
        {"an empty line (a start without a link)", "\n", State::Complete, ""},
        {"what follows the newline is not part of the link", "?days=3\n?flat=1\n", State::Complete,
         "?days=3"},
        {"spaces and a carriage return trimmed", "  ?flat=1 \r\n", State::Complete, "?flat=1"},
        {"no newline yet", "?days=3", State::Waiting, ""},
        {"the longest line, newline included", QByteArray(max - 1, 'a') + '\n', State::Complete,
         QString(max - 1, 'a')},
        {"one byte longer, newline present", QByteArray(max, 'a') + '\n', State::Refused, ""},
        {"far longer, newline present", QByteArray(max + 1, 'a') + "\n", State::Refused, ""},
        {"the limit reached without a newline", QByteArray(max, 'a'), State::Waiting, ""},
        {"past the limit without a newline", QByteArray(max + 1, 'a'), State::Refused, ""},
    };
    for (const Case& c : cases)
        for (const qsizetype chunk : {qsizetype(1), qsizetype(7), qsizetype(4096), c.bytes.size()}) {
            host::HandOffMessage message;
            for (qsizetype at = 0; at < c.bytes.size(); at += chunk)
                message.feed(QByteArrayView(c.bytes).sliced(at, std::min(chunk, c.bytes.size() - at)));
            EXPECT_EQ(message.state(), c.state) << c.what << " in reads of " << chunk;
            EXPECT_EQ(message.link(), c.link) << c.what << " in reads of " << chunk;
        }
}

// The line is over the limit but arrives in a single write together with its newline. The server
// must still refuse it whole and disconnect, instead of keeping its first bytes.
TEST(SingleInstance, ALongLineArrivingWholeIsDropped)
{
    const QString name = uniqueName();
    host::SingleInstance first(name);
    ASSERT_TRUE(first.listen());
    QStringList received;
    QObject::connect(&first, &host::SingleInstance::linkReceived,
                     [&](const QString& link) { received << link; });

    QLocalSocket sender;
    sender.connectToServer(name);
    ASSERT_TRUE(pumpUntil([&] { return sender.state() == QLocalSocket::ConnectedState; }));
    sender.write(QByteArray(host::SingleInstance::MAX_MESSAGE_BYTES + 1, 'a') + '\n');
    EXPECT_TRUE(pumpUntil([&] { return sender.state() == QLocalSocket::UnconnectedState; }));
    EXPECT_TRUE(received.isEmpty()) << "a cut line was taken as a link";

    // The connection refused before does not stop a later start from being served.
    EXPECT_TRUE(handOffFromAnotherStart(name, "?days=3"));
    ASSERT_TRUE(pumpUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received[0], "?days=3");
}
