#include "ui/SettingsStore.h"

#include "host/UsageReports.h"
#include "ui/I18n.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <algorithm>

namespace ui {

namespace {

Q_LOGGING_CATEGORY(lcStore, "vellora.settings")

constexpr qsizetype MAX_VALUE_CHARS = 64;
constexpr qsizetype MAX_ADDRESS_CHARS = 2048;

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

// The headset's frame-buffer scale: a number from 1 to 1.5.
bool isFbScale(const QString& v)
{
    bool ok = false;
    const double scale = v.toDouble(&ok);
    return ok && scale >= 1.0 && scale <= 1.5;
}

bool isEnvMode(const QString& v)
{
    return v == u"room" || v == u"dim" || v == u"space";
}

} // namespace

std::optional<QString> validateStoredValue(QStringView key, const QString& value)
{
    if (key == KEY_USAGE_COUNTER_URL) {
        if (value.size() > MAX_ADDRESS_CHARS || !host::usageEndpoint(value)) return std::nullopt;
        return value;
    }
    if (value.size() > MAX_VALUE_CHARS) return std::nullopt;
    bool ok = false;
    if (key == KEY_LANG)
        ok = isLanguage(value);
    else if (key == KEY_ONBOARDING_SEEN || key == KEY_VR_HELP_SEEN)
        ok = isFlag(value);
    else if (key == KEY_UPDATE_DISMISSED)
        ok = isVersion(value);
    else if (key == KEY_VR_FB)
        ok = isFbScale(value);
    else if (key == KEY_VR_VOLCANO)
        ok = isBoolText(value);
    else if (key == KEY_VR_ENV)
        ok = isEnvMode(value);
    if (!ok) return std::nullopt;
    return value;
}

SettingsStore::SettingsStore(std::unique_ptr<QSettings> settings) : m_settings(std::move(settings))
{
    recoverUnreadableFile();
}

void SettingsStore::recoverUnreadableFile()
{
    if (!m_settings || m_settings->status() != QSettings::FormatError) return;
    // A file that cannot be parsed would refuse every later write: keep it for the user under
    // another name and start again from the defaults.
    const QString path = m_settings->fileName();
    const QSettings::Format format = m_settings->format();
    m_settings.reset();
    const QString aside = path + QStringLiteral(".unreadable-") +
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (QFile::rename(path, aside)) {
        qCWarning(lcStore).noquote() << "the settings file" << path << "could not be read; it was moved to"
                                     << aside << "and the settings start from their defaults";
    } else if (QFile::remove(path)) {
        qCWarning(lcStore).noquote()
            << "the settings file" << path
            << "could not be read and was removed; the settings start from their defaults";
    } else {
        qCWarning(lcStore).noquote() << "the settings file" << path
                                     << "can neither be read nor replaced; settings will not be kept";
        return;
    }
    m_settings = std::make_unique<QSettings>(path, format);
}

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
