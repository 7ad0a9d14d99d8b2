/*
 * Checks that openExternalLink hands a URL to the desktop only for web, mail and telephone
 * addresses with something to open, and that its return value says whether it did. Each scheme
 * under test is routed to a LinkSink slot, so a hand-over shows up as a recorded URL and no
 * browser opens.
 */
#include "host/LinkOpener.h"

#include <QDesktopServices>
#include <QObject>
#include <gtest/gtest.h>

namespace {

// Receives what the link opener hands to the system, in place of the real browser.
class LinkSink : public QObject
{
    Q_OBJECT
  public:
    // Every URL delivered through the slot, in arrival order; each case clears it first.
    QList<QUrl> opened;
  public slots:
    void open(const QUrl& url) { opened.append(url); }
};

} // namespace

TEST(LinkOpener, OnlyWebMailAndTelephoneAreHandedOver)
{
    LinkSink sink;
    // Refused schemes are routed to the sink too, so a link passed on by mistake is recorded
    // instead of reaching the real system.
    for (const char* scheme : {"http", "https", "mailto", "tel", "file", "javascript", "ftp", "vellora"})
        QDesktopServices::setUrlHandler(scheme, &sink, "open");

    struct Case
    {
        const char* url;
        bool opened;
    };
    // An upper-case scheme still counts as https. A scheme with nothing after it is refused, while
    // a mailto with only query fields is accepted.
    const Case cases[] = {
        {"https://earthquake.usgs.gov/earthquakes/eventpage/us7000abcd", true},
        {"http://example.org/a?b=c", true},
        {"HTTPS://EXAMPLE.ORG/", true},
        {"mailto:hello@example.org", true},
        {"tel:+905551112233", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org/x", false},
        {"vellora:?days=30", false},
        {"https://", false},
        {"mailto:", false},
        {"mailto:?subject=Vellora&body=Hello", true},
        {"not a url at all", false},
    };
    for (const Case& c : cases) {
        sink.opened.clear();
        EXPECT_EQ(host::openExternalLink(QUrl(c.url)), c.opened) << c.url;
        // The count must match the return value: one hand-over when accepted, none when refused.
        EXPECT_EQ(sink.opened.size(), c.opened ? 1 : 0) << c.url;
    }
    // Removes the routing so later tests get the desktop's own handlers again.
    for (const char* scheme : {"http", "https", "mailto", "tel", "file", "javascript", "ftp", "vellora"})
        QDesktopServices::unsetUrlHandler(scheme);
}

#include "link_opener_test.moc"
