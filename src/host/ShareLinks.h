#pragma once
// Sharing the project: the address that is shared, the donation page, and the share channels with
// the address each one opens. Every query value is percent-encoded the way web pages encode a URI
// component, so the services receive exactly the text given.

#include <QString>
#include <QUrl>

#include <array>
#include <optional>

namespace host {

inline constexpr const char* SHARE_ADDRESS = "https://vellora.app/projects/vellora/";
inline constexpr const char* DONATION_ADDRESS = "https://vellora.app/projects/vellora/support/";

struct ShareChannel
{
    const char* key;
    const char* label;  // the service's name (not translated)
    const char* colour; // the round button's fill
};

// In the order of the buttons; `copy` puts the share address on the clipboard.
inline constexpr std::array<ShareChannel, 8> SHARE_CHANNELS{{
    {"whatsapp", "WhatsApp", "#25D366"},
    {"x", "X", "#000000"},
    {"facebook", "Facebook", "#1877F2"},
    {"linkedin", "LinkedIn", "#0A66C2"},
    {"telegram", "Telegram", "#26A5E4"},
    {"reddit", "Reddit", "#FF4500"},
    {"email", "E-mail", "#5b6b85"},
    {"copy", "", "#5b6b85"},
}};

bool isShareChannel(const QString& key);

// encodeURIComponent: every byte of the UTF-8 text except A-Z a-z 0-9 - _ . ! ~ * ' ( ) as %XX.
QByteArray encodeUriComponent(const QString& text);

// The address a share button opens; nothing for `copy` or an unknown channel. `title` is the
// window title (the mail's subject).
std::optional<QUrl> shareTarget(const QString& channel, const QString& shareText, const QString& shareAddress,
                                const QString& title);

} // namespace host
