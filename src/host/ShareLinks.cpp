/*
 * Builds the address each share button opens. withQuery joins a base address and key=value pairs,
 * each value encoded by encodeUriComponent, and parses the result strictly; shareTarget picks the
 * base and pairs per channel key, and isShareChannel looks a key up in SHARE_CHANNELS.
 */
#include "host/ShareLinks.h"

#include <initializer_list>
#include <utility>

namespace host {

namespace {

using Query = std::initializer_list<std::pair<const char*, QString>>;

QUrl withQuery(const char* base, Query query)
{
    QByteArray address(base);
    // The first pair follows '?', each later one '&'; keys are appended unencoded, so they must be
    // plain ASCII words.
    char separator = '?';
    for (const auto& [key, value] : query) {
        address += separator;
        address += key;
        address += '=';
        address += encodeUriComponent(value);
        separator = '&';
    }
    return QUrl::fromEncoded(address, QUrl::StrictMode);
}

} // namespace

bool isShareChannel(const QString& key)
{
    for (const ShareChannel& channel : SHARE_CHANNELS)
        if (key == QLatin1String(channel.key)) return true;
    return false;
}

QByteArray encodeUriComponent(const QString& text)
{
    // toPercentEncoding keeps A-Z a-z 0-9 - . _ ~ and the listed marks, so "a b&c" becomes
    // a%20b%26c.
    return text.toUtf8().toPercentEncoding("!~*'()");
}

std::optional<QUrl> shareTarget(const QString& channel, const QString& shareText, const QString& shareAddress,
                                const QString& title)
{
    // A key matching no branch, such as copy, gets nothing.
    if (channel == u"whatsapp")
        return withQuery("https://wa.me/", {{"text", shareText + u' ' + shareAddress}});
    if (channel == u"x")
        return withQuery("https://x.com/intent/post", {{"text", shareText}, {"url", shareAddress}});
    if (channel == u"facebook")
        return withQuery("https://www.facebook.com/sharer/sharer.php", {{"u", shareAddress}});
    if (channel == u"linkedin")
        return withQuery("https://www.linkedin.com/sharing/share-offsite/", {{"url", shareAddress}});
    if (channel == u"telegram")
        return withQuery("https://t.me/share/url", {{"url", shareAddress}, {"text", shareText}});
    if (channel == u"reddit")
        return withQuery("https://www.reddit.com/submit", {{"url", shareAddress}, {"title", shareText}});
    if (channel == u"email")
        return withQuery("mailto:",
                         {{"subject", title}, {"body", shareText + QStringLiteral("\n\n") + shareAddress}});
    return std::nullopt;
}

} // namespace host
