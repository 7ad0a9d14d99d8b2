#include "ui/SettingsStore.h"

#include "ui/I18n.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>

namespace ui {

namespace {

constexpr qsizetype MAX_VALUE_CHARS = 64;

bool isLanguage(const QString& v)
{
    return std::any_of(SUPPORTED_LANGS.begin(), SUPPORTED_LANGS.end(), [&](QStringView l) { return l == v; });
}

bool isVersion(const QString& v)
{
    static const QRegularExpression pattern(QStringLiteral("^\\d{1,5}(\\.\\d{1,5}){0,3}$"));
    return pattern.match(v).hasMatch();
}

bool isFlag(const QString& v)
{
    return v == u"1";
}

bool isBoolText(const QString& v)
{
    return v == u"0" || v == u"1";
}

bool isEnvMode(const QString& v)
{
    return v == u"room" || v == u"dim" || v == u"space";
}

} // namespace

std::optional<QString> validateStoredValue(QStringView key, const QString& value)
{
    if (value.size() > MAX_VALUE_CHARS) return std::nullopt;
    bool ok = false;
    if (key == KEY_LANG)
        ok = isLanguage(value);
    else if (key == KEY_ONBOARDING_SEEN || key == KEY_VR_HELP_SEEN)
        ok = isFlag(value);
    else if (key == KEY_UPDATE_DISMISSED)
        ok = isVersion(value);
    else if (key == KEY_VR_FB || key == KEY_VR_VOLCANO)
        ok = isBoolText(value);
    else if (key == KEY_VR_ENV)
        ok = isEnvMode(value);
    if (!ok) return std::nullopt;
    return value;
}

SettingsStore::SettingsStore(std::unique_ptr<QSettings> settings) : m_settings(std::move(settings)) {}

SettingsStore SettingsStore::openDefault()
{
    return SettingsStore(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                     QCoreApplication::organizationName(),
                                                     QCoreApplication::applicationName()));
}

SettingsStore SettingsStore::openFile(const QString& path)
{
    return SettingsStore(std::make_unique<QSettings>(path, QSettings::IniFormat));
}

bool SettingsStore::readable() const
{
    return m_settings && m_settings->status() == QSettings::NoError;
}

std::optional<QString> SettingsStore::read(QStringView key) const
{
    if (!readable()) return std::nullopt;
    const QVariant v = m_settings->value(key.toString());
    if (v.typeId() != QMetaType::QString) return std::nullopt;
    return validateStoredValue(key, v.toString());
}

bool SettingsStore::write(QStringView key, const QString& value)
{
    if (!readable() || !m_settings->isWritable() || !validateStoredValue(key, value)) return false;
    m_settings->setValue(key.toString(), value);
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

void SettingsStore::remove(QStringView key)
{
    if (!readable() || !m_settings->isWritable()) return;
    m_settings->remove(key.toString());
    m_settings->sync();
}

} // namespace ui
