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
    return QStringLiteral("vellora-test-") + QUuid::createUuid().toString(QUuid::Id128).left(16);
}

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
    auto result =
        std::async(std::launch::async, [name, link] { return host::SingleInstance(name).handOff(link); });
    pumpUntil([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    return result.get();
}

} // namespace

TEST(SingleInstance, ALaterStartHandsItsLinkToTheFirst)
{
    const QString name = uniqueName();
    // Nobody listens yet: the start runs on its own.
    EXPECT_FALSE(host::SingleInstance(name).handOff("?days=30"));

    host::SingleInstance first(name);
    ASSERT_TRUE(first.listen());
    QStringList received;
    QObject::connect(&first, &host::SingleInstance::linkReceived,
                     [&](const QString& link) { received << link; });

    EXPECT_TRUE(handOffFromAnotherStart(name, "?days=30&layers=plates"));
    ASSERT_TRUE(pumpUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received[0], "?days=30&layers=plates");

    // A start without a link only brings the first to the front; a line break cannot split a link.
    EXPECT_TRUE(handOffFromAnotherStart(name, ""));
    EXPECT_TRUE(handOffFromAnotherStart(name, "?days=7\n?flat=1"));
    ASSERT_TRUE(pumpUntil([&] { return received.size() == 3; }));
    EXPECT_EQ(received[1], "");
    EXPECT_EQ(received[2], "?days=7 ?flat=1");
}

TEST(SingleInstance, UnfinishedOrOversizedMessagesAreDropped)
{
    const QString name = uniqueName();
    host::SingleInstance first(name);
    ASSERT_TRUE(first.listen());
    int received = 0;
    QObject::connect(&first, &host::SingleInstance::linkReceived, [&] { ++received; });

    QLocalSocket oversized;
    oversized.connectToServer(name);
    ASSERT_TRUE(pumpUntil([&] { return oversized.state() == QLocalSocket::ConnectedState; }));
    oversized.write(QByteArray(host::SingleInstance::MAX_MESSAGE_BYTES + 100, 'a'));
    EXPECT_TRUE(pumpUntil([&] { return oversized.state() == QLocalSocket::UnconnectedState; }));

    QLocalSocket silent;
    silent.connectToServer(name);
    silent.write("?days=3"); // never ends its line: dropped at the time-out
    EXPECT_TRUE(pumpUntil([&] { return silent.state() == QLocalSocket::UnconnectedState; },
                          host::SingleInstance::HAND_OFF_ANSWER_TIMEOUT_MS + 5000));
    EXPECT_EQ(received, 0);

    // The instance still serves later starts.
    EXPECT_TRUE(handOffFromAnotherStart(name, "?days=3"));
    EXPECT_TRUE(pumpUntil([&] { return received == 1; }));
}
