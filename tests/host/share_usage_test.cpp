// Share addresses as the services receive them, and the usage counter's records and timing on a
// clock the test sets.
#include "QtPrint.h"
#include "host/ShareLinks.h"
#include "host/UsageReports.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Holds characters the encoder must escape: an ampersand, a percent sign, quotes, a slash, a
// question mark and a non-ASCII dash.
const QString TEXT = QStringLiteral("Earthquakes & depth: 100% \"real\" — 3D/globe?");
const QString ADDRESS = QStringLiteral("https://vellora.app/projects/vellora/");
const QString TITLE = QStringLiteral("Vellora – 3D");

// Builds one channel's share address from the fixed text, address and title, printed fully encoded
// so escapes compare literally; "(none)" stands for a channel without an address.
QString target(const char* channel)
{
    const auto url = host::shareTarget(QLatin1String(channel), TEXT, ADDRESS, TITLE);
    return url ? url->toString(QUrl::FullyEncoded) : QStringLiteral("(none)");
}

} // namespace

TEST(ShareLinks, EncodesEveryValueExactly)
{
    // Every character that could end or alter a query field is escaped, + and % included.
    EXPECT_EQ(host::encodeUriComponent("a b&c=d/e?f#g+h%i"), "a%20b%26c%3Dd%2Fe%3Ff%23g%2Bh%25i");
    // These marks stay unescaped, as encodeURIComponent leaves them.
    EXPECT_EQ(host::encodeUriComponent("-_.!~*'()"), "-_.!~*'()");
    // Non-ASCII text is escaped byte by byte as UTF-8: ü is the two bytes C3 BC, and the dash is
    // three bytes.
    EXPECT_EQ(host::encodeUriComponent(QStringLiteral("ü—中\n")), "%C3%BC%E2%80%94%E4%B8%AD%0A");

    const QString text = "Earthquakes%20%26%20depth%3A%20100%25%20%22real%22%20%E2%80%94%203D%2Fglobe%3F";
    const QString address = "https%3A%2F%2Fvellora.app%2Fprojects%2Fvellora%2F";
    // Channels with a single text field get the text and the address joined by an encoded space.
    // The email body instead separates them with two encoded line breaks and takes the title as
    // its subject.
    EXPECT_EQ(target("whatsapp"), "https://wa.me/?text=" + text + "%20" + address);
    EXPECT_EQ(target("x"), "https://x.com/intent/post?text=" + text + "&url=" + address);
    EXPECT_EQ(target("facebook"), "https://www.facebook.com/sharer/sharer.php?u=" + address);
    EXPECT_EQ(target("linkedin"), "https://www.linkedin.com/sharing/share-offsite/?url=" + address);
    EXPECT_EQ(target("telegram"), "https://t.me/share/url?url=" + address + "&text=" + text);
    EXPECT_EQ(target("reddit"), "https://www.reddit.com/submit?url=" + address + "&title=" + text);
    EXPECT_EQ(target("email"), "mailto:?subject=Vellora%20%E2%80%93%203D&body=" + text + "%0A%0A" + address);
    // Copying, and any unknown channel, yield no address to open.
    EXPECT_EQ(target("copy"), "(none)");
    EXPECT_EQ(target("myspace"), "(none)");
}

TEST(UsageReports, RecordsCarryTheirFields)
{
    // The record is parsed back from its JSON bytes, so the comparison does not depend on field
    // order.
    const QJsonObject open =
        QJsonDocument::fromJson(host::usageRecord("open", "linux", "0123456789abcdef", "pt-BR", "1.1.0"))
            .object();
    // Only the primary language subtag is kept: pt-BR is reported as pt.
    EXPECT_EQ(open.toVariantMap(), (QVariantMap{{"app", "vellora"},
                                                {"event", "open"},
                                                {"platform", "linux"},
                                                {"sid", "0123456789abcdef"},
                                                {"lang", "pt"},
                                                {"v", "1.1.0"}}));
    // An empty language is reported as "xx". A share record has platform "web" and no session id
    // or version.
    const QJsonObject share = QJsonDocument::fromJson(host::shareRecord("x", "")).object();
    EXPECT_EQ(
        share.toVariantMap(),
        (QVariantMap{
            {"app", "vellora"}, {"event", "share"}, {"platform", "web"}, {"lang", "xx"}, {"channel", "x"}}));

#if defined(Q_OS_LINUX)
    EXPECT_EQ(host::usagePlatform(), "linux");
#endif
    // Only the form is checked: 16 lowercase hex digits. Two ids drawn from the system generator
    // must differ.
    QRandomGenerator seeded(7);
    const QString sid = host::makeSessionId(seeded);
    EXPECT_EQ(sid.size(), 16);
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{16}$").match(sid).hasMatch()) << sid.toStdString();
    EXPECT_NE(host::makeSessionId(*QRandomGenerator::system()),
              host::makeSessionId(*QRandomGenerator::system()));

    EXPECT_TRUE(host::usageEndpoint("http://127.0.0.1:8080/collect"));
    EXPECT_TRUE(host::usageEndpoint("https://stats.example.org/c"));
    for (const char* bad :
         {"", "ftp://example.org/c", "file:///tmp/x", "https://", "not a url", "javascript:x"})
        EXPECT_FALSE(host::usageEndpoint(QLatin1String(bad))) << bad;
}

// A run on the test's own clock: (time, visible) -> the reports sent then.
TEST(UsageReports, OpenThenPingsWhileVisible)
{
    using E = host::UsageEvent;
    // One tick on the test's clock: the time, whether the window is visible then, and exactly the
    // events advanceUsage must return.
    struct Step
    {
        qint64 atMs;
        bool visible;
        std::vector<E> sent;
    };
    const qint64 t0 = 10000; // when the window finished loading
    // The open report is due 1500 ms after t0 and is sent once. Pings fall on t0 plus whole
    // minutes while visible, and hidden ticks send nothing. After any gap a single ping goes at
    // once and the grid is kept: the ping at t0+370000 is followed by t0+420000, and the one at
    // t0+1000000 by t0+1020000.
    const Step steps[] = {
        {t0 + 1499, true, {}},
        {t0 + 1500, true, {E::Open}},
        {t0 + 1500, true, {}},
        {t0 + 59999, true, {}},
        {t0 + 60000, true, {E::Ping}},
        {t0 + 70000, false, {}},  // minimised
        {t0 + 120000, false, {}}, // the ping falls due while minimised
        {t0 + 180000, false, {}},
        {t0 + 370000, true, {E::Ping}},  // shown again after five minutes:
                                         // one ping at once
        {t0 + 420000, true, {E::Ping}},  // and the minute's rhythm goes on
        {t0 + 1000000, true, {E::Ping}}, // a suspended machine wakes: one ping, not ten
        {t0 + 1020000, true, {E::Ping}},
        {t0 + 1079999, true, {}},
    };
    host::UsageSchedule schedule(t0);
    for (const Step& step : steps) {
        // After every tick the next due time must lie later than the tick itself, so a timer set
        // from it never fires for a moment already handled.
        EXPECT_EQ(host::advanceUsage(schedule, step.atMs, step.visible), step.sent) << step.atMs - t0;
        EXPECT_GT(host::nextUsageDueMs(schedule), step.atMs);
    }
}
