#pragma once
// The support panel: the donation link and the share buttons. A share button counts the share,
// then opens the service's share page in the system browser (or the mail program); "Copy link"
// puts the project's address on the clipboard and confirms it for 2 s. Facebook ignores prefilled
// text, so its button also copies the text for the user to paste.

#include <QString>

class QClipboard;

namespace ui {
class I18n;
class Shell;
} // namespace ui

namespace app {

class UsageCounter;

inline constexpr int SHARE_COPIED_MS = 2000;
inline constexpr int SHARE_TEXT_COPIED_MS = 6000;

class Support
{
  public:
    Support(const ui::I18n& i18n, UsageCounter& counter) : m_i18n(i18n), m_counter(counter) {}

    void attach(ui::Shell& shell) { m_shell = &shell; }

    void share(const QString& channel);
    void openDonation();

  private:
    bool copy(const QString& text);
    void showNotice(const QString& key, int ms);

    const ui::I18n& m_i18n;
    UsageCounter& m_counter;
    ui::Shell* m_shell = nullptr;
};

// The panel's buttons; the panel shows from now on.
void wireSupport(ui::Shell& shell, Support& support);

} // namespace app
