#pragma once
// The persistent key-value store: a few text values kept between runs. Every access is guarded:
// a store that cannot be read or written behaves as an empty one, and a stored value outside its
// key's documented range reads as absent, so the caller's default applies. A file that cannot be
// parsed is moved aside (with a line in the developer log) and the store starts from the defaults.
// Stored values are read as text only: the file is INI as QSettings writes it, read by the store's
// own format, so a value in one of QSettings's typed forms ("@Variant(…)") is never rebuilt as the
// type it names; it reads as absent and is kept in the file as it was.

#include <QSettings>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>
#include <optional>

namespace ui {

inline constexpr QStringView KEY_LANG = u"quakeLang";
inline constexpr QStringView KEY_ONBOARDING_SEEN = u"vellora_onboarding_seen_v1";
inline constexpr QStringView KEY_UPDATE_DISMISSED = u"updateDismissed";
inline constexpr QStringView KEY_VR_HELP_SEEN = u"vlr_vr_help_seen";
inline constexpr QStringView KEY_VR_FB = u"vlr_vr_fb";
inline constexpr QStringView KEY_VR_VOLCANO = u"vlr_vr_volcano2";
inline constexpr QStringView KEY_VR_ENV = u"vlr_vr_env";
inline constexpr QStringView KEY_VR_LAYOUT_OBSOLETE = u"vlr_vr_layout2";
// The usage counter's collector (an http or https address); there is none unless the user sets one.
inline constexpr QStringView KEY_USAGE_COUNTER_URL = u"usageCounterUrl";

// The value when it is acceptable for the key; nothing for an unknown key or a value out of range.
std::optional<QString> validateStoredValue(QStringView key, const QString& value);

class SettingsStore
{
  public:
    // No backing store at all: every read is empty, every write is skipped.
    SettingsStore() = default;

    // The user's store (INI in the user's configuration directory, named after the application).
    static SettingsStore openDefault();
    // An INI file at the given path (tests, portable runs).
    static SettingsStore openFile(const QString& path);

    std::optional<QString> read(QStringView key) const;
    // False when the key or value is refused or the store cannot be written.
    bool write(QStringView key, const QString& value);
    void remove(QStringView key);
    // The file behind the store; empty when there is none.
    QString fileName() const;
    // Runs once, at the first write refused because the store cannot be written (not for a value
    // out of range), so the user hears of it when a setting is not kept.
    void setUnwritableHandler(std::function<void()> handler) { m_onUnwritable = std::move(handler); }

  private:
    explicit SettingsStore(std::unique_ptr<QSettings> settings);
    bool refuseUnwritable();

    bool readable() const;
    void recoverUnreadableFile();

    std::unique_ptr<QSettings> m_settings;
    std::function<void()> m_onUnwritable;
};

} // namespace ui
