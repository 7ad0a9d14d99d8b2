#include "ui/SettingsStore.h"

#include "host/UsageReports.h"
#include "ui/I18n.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QIODevice>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <algorithm>
#include <utility>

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

// The store's file, read as text only.
//
// The file is INI as QSettings writes it, but read here rather than by QSettings's own INI reader:
// that one rebuilds any value written as "@Variant(…)" (and a few other typed forms) as the type it
// names, through the type's own deserialiser, before anything can check that a text was meant.
// This reader takes each value as text, with the quoting and escapes QSettings writes, so every
// file QSettings has written reads the same. A value that is not text (a list, or any typed form)
// is kept as the bytes it was written as: it reads as absent, and is written back untouched.

bool isBlankByte(char c)
{
    return c == ' ' || c == '\t';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One logical line of the file: `start` (after blank space) to `end`, with its first '=' outside
// quotes at `equals` (-1: none). A ';' outside quotes ends the line and starts a comment; a
// backslash carries the line over a line break; a quoted value may span lines.
struct IniLine
{
    qsizetype start = 0;
    qsizetype end = 0;
    qsizetype equals = -1;
};

bool nextIniLine(QByteArrayView data, qsizetype& pos, IniLine& line)
{
    const qsizetype n = data.size();
    qsizetype start = pos;
    while (start < n && (isBlankByte(data[start]) || data[start] == '\n' || data[start] == '\r'))
        ++start;
    line.equals = -1;
    bool inQuotes = false;
    qsizetype i = start;
    while (i < n) {
        const char ch = data[i++];
        if (ch == '=') {
            if (!inQuotes && line.equals < 0) line.equals = i - 1;
        } else if (ch == '\n' || ch == '\r') {
            if (i == start + 1) {
                ++start;
            } else if (!inQuotes) {
                --i;
                break;
            }
        } else if (ch == '\\') {
            if (i < n) {
                const char next = data[i++];
                if (i < n && ((next == '\n' && data[i] == '\r') || (next == '\r' && data[i] == '\n'))) ++i;
            }
        } else if (ch == '"') {
            inQuotes = !inQuotes;
        } else if (ch == ';') {
            if (i == start + 1) {
                while (i < n && data[i] != '\n' && data[i] != '\r')
                    ++i;
                start = i;
            } else if (!inQuotes) {
                --i;
                break;
            }
        }
    }
    pos = i;
    line.start = start;
    line.end = i;
    return line.end > line.start;
}

// A key or section name: "%XX" and "%UXXXX" are characters, a backslash is the group separator.
QString unescapedIniKey(QByteArrayView key)
{
    QString result;
    qsizetype i = 0;
    while (i < key.size()) {
        const char ch = key[i];
        if (ch == '\\') {
            result += QLatin1Char('/');
            ++i;
            continue;
        }
        if (ch == '%' && i + 1 < key.size()) {
            const bool wide = key[i + 1] == 'U';
            const qsizetype first = i + (wide ? 2 : 1);
            const qsizetype digits = wide ? 4 : 2;
            bool ok = first + digits <= key.size();
            char16_t code = 0;
            for (qsizetype k = 0; ok && k < digits; ++k) {
                const int d = hexValue(key[first + k]);
                ok = d >= 0;
                code = char16_t(code * 16 + std::max(d, 0));
            }
            if (ok) {
                result += QChar(code);
                i = first + digits;
                continue;
            }
        }
        result += QLatin1Char(ch);
        ++i;
    }
    return result;
}

// A value's text, with QSettings's quoting and escapes undone; nothing when it is a list (a comma
// outside quotes).
std::optional<QString> unescapedIniText(QByteArrayView s)
{
    static constexpr char ESCAPES[][2] = {{'a', '\a'}, {'b', '\b'},  {'f', '\f'}, {'n', '\n'},
                                          {'r', '\r'}, {'t', '\t'},  {'v', '\v'}, {'"', '"'},
                                          {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    const qsizetype n = s.size();
    QString out;
    qsizetype i = 0;
    qsizetype keep = 0; // trailing blanks before this length are part of the text
    bool inQuotes = false;
    bool quoted = false;
    bool chopAtEnd = true; // a value ending inside an escape keeps its trailing blanks
    const auto skipBlanks = [&] {
        while (i < n && isBlankByte(s[i]))
            ++i;
    };
    // A run of escaped digits: hexadecimal after "\x", octal after "\0" to "\7"; one character.
    const auto numericEscape = [&](int base, int value) {
        const auto digit = [&](char c) {
            const int d = hexValue(c);
            return d >= 0 && d < base ? d : -1;
        };
        while (i < n && digit(s[i]) >= 0)
            value = (value * base + digit(s[i++])) & 0xffff;
        out += QChar(char16_t(value));
        if (i >= n) chopAtEnd = false;
    };
    skipBlanks();
    while (i < n) {
        const char ch = s[i];
        if (ch == '\\') {
            if (++i >= n) {
                chopAtEnd = false;
                break;
            }
            const char code = s[i++];
            const auto simple = std::find_if(std::begin(ESCAPES), std::end(ESCAPES),
                                             [&](const char* e) { return e[0] == code; });
            if (simple != std::end(ESCAPES)) {
                out += QLatin1Char((*simple)[1]);
            } else if (code == 'x') {
                if (i >= n) {
                    chopAtEnd = false;
                    break;
                }
                if (hexValue(s[i]) >= 0) numericEscape(16, 0);
            } else if (code >= '0' && code <= '7') {
                numericEscape(8, code - '0');
            } else if ((code == '\n' || code == '\r') && i < n && (s[i] == '\n' || s[i] == '\r') &&
                       s[i] != code) {
                ++i; // a line carried over
            }
            keep = out.size();
        } else if (ch == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) {
                skipBlanks();
                keep = out.size();
            }
        } else if (ch == ',' && !inQuotes) {
            return std::nullopt;
        } else {
            qsizetype j = i + 1;
            while (j < n && s[j] != '\\' && s[j] != '"' && s[j] != ',')
                ++j;
            out += QString::fromUtf8(s.sliced(i, j - i));
            i = j;
        }
    }
    if (chopAtEnd && !quoted)
        while (out.size() > keep && (out.back() == u' ' || out.back() == u'\t'))
            out.chop(1);
    return out;
}

// A stored value: its text when it is text, else its bytes as written.
QVariant storedIniValue(QByteArrayView raw)
{
    if (const auto text = unescapedIniText(raw)) {
        if (!text->startsWith(u'@')) return *text;
        if (text->startsWith(u"@@")) return text->mid(1);
        if (text->startsWith(u"@String(") && text->endsWith(u')')) return text->sliced(8).chopped(1);
    }
    return raw.toByteArray();
}

bool readIniFile(QIODevice& device, QSettings::SettingsMap& map)
{
    const QByteArray data = device.readAll();
    bool ok = true;
    QString section; // empty, or the section's name and a '/'
    qsizetype pos = 0;
    IniLine line;
    while (nextIniLine(data, pos, line)) {
        const QByteArrayView text = QByteArrayView(data).sliced(line.start, line.end - line.start);
        if (text.front() == '[') {
            const qsizetype close = text.indexOf(']');
            if (close < 0) ok = false; // a section that never closes: the file is not readable
            const QByteArray name =
                text.sliced(1, (close < 0 ? text.size() : close) - 1).trimmed().toByteArray();
            if (name.compare("general", Qt::CaseInsensitive) == 0)
                section.clear();
            else if (name.compare("%general", Qt::CaseInsensitive) == 0)
                section = QString::fromLatin1(name.mid(1)) + QLatin1Char('/');
            else
                section = unescapedIniKey(name) + QLatin1Char('/');
            continue;
        }
        if (line.equals < 0) continue; // a stray line: as QSettings, read every key there is
        qsizetype keyEnd = line.equals;
        while (keyEnd > line.start && isBlankByte(data[keyEnd - 1]))
            --keyEnd;
        const QString key =
            section + unescapedIniKey(QByteArrayView(data).sliced(line.start, keyEnd - line.start));
        map.insert(key,
                   storedIniValue(QByteArrayView(data).sliced(line.equals + 1, line.end - line.equals - 1)));
    }
    return ok;
}

QByteArray escapedIniKey(const QString& key)
{
    QByteArray result;
    for (const QChar c : key) {
        const char16_t ch = c.unicode();
        if (ch == u'/') {
            result += '\\';
        } else if ((ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9') ||
                   ch == u'_' || ch == u'-' || ch == u'.') {
            result += char(ch);
        } else if (ch <= 0xff) {
            result += '%' + QByteArray::number(ch, 16).rightJustified(2, '0').toUpper();
        } else {
            result += "%U" + QByteArray::number(ch, 16).rightJustified(4, '0').toUpper();
        }
    }
    return result;
}

// A text as QSettings writes it, so any build of the program (and Qt's own reader) reads it back.
QByteArray escapedIniText(QString text)
{
    if (text.contains(QChar(0)))
        text = QStringLiteral("@String(") + text + QLatin1Char(')');
    else if (text.startsWith(u'@'))
        text.prepend(u'@');
    QByteArray result;
    bool needsQuotes = false;
    bool escapeNextIfHexDigit = false; // after a numeric escape, a hex digit would join it
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i].unicode();
        if (ch == u';' || ch == u',' || ch == u'=') needsQuotes = true;
        if (escapeNextIfHexDigit && ch < 0x80 && hexValue(char(ch)) >= 0) {
            result += "\\x" + QByteArray::number(ch, 16);
            continue;
        }
        escapeNextIfHexDigit = false;
        switch (ch) {
        case u'\0':
            result += "\\0";
            escapeNextIfHexDigit = true;
            break;
        case u'\a':
            result += "\\a";
            break;
        case u'\b':
            result += "\\b";
            break;
        case u'\f':
            result += "\\f";
            break;
        case u'\n':
            result += "\\n";
            break;
        case u'\r':
            result += "\\r";
            break;
        case u'\t':
            result += "\\t";
            break;
        case u'\v':
            result += "\\v";
            break;
        case u'"':
        case u'\\':
            result += '\\';
            result += char(ch);
            break;
        default:
            if (ch <= 0x1f) {
                result += "\\x" + QByteArray::number(ch, 16);
                escapeNextIfHexDigit = true;
            } else if (ch < 0x80) {
                result += char(ch);
            } else {
                // A run of other characters as UTF-8, surrogate pairs kept together.
                qsizetype j = i + 1;
                while (j < text.size() && text[j].unicode() >= 0x80)
                    ++j;
                result += QStringView(text).sliced(i, j - i).toUtf8();
                i = j - 1;
            }
        }
    }
    if (needsQuotes || result.startsWith(' ') || result.endsWith(' ')) result = '"' + result + '"';
    return result;
}

bool writeIniFile(QIODevice& device, const QSettings::SettingsMap& map)
{
    // The keys of each section, the unnamed one ("General") first.
    QMap<QString, QList<QSettings::SettingsMap::const_iterator>> sections;
    sections[QString()];
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const qsizetype slash = it.key().indexOf(QLatin1Char('/'));
        sections[slash < 0 ? QString() : it.key().left(slash)].append(it);
    }
    QByteArray out;
    for (auto section = sections.cbegin(); section != sections.cend(); ++section) {
        if (section.value().isEmpty()) continue;
        if (!out.isEmpty()) out += '\n';
        if (section.key().isEmpty())
            out += "[General]\n";
        else if (section.key().compare(u"general", Qt::CaseInsensitive) == 0)
            out += "[%" + section.key().toLatin1() + "]\n";
        else
            out += '[' + escapedIniKey(section.key()) + "]\n";
        const qsizetype skip = section.key().isEmpty() ? 0 : section.key().size() + 1;
        for (const auto& entry : section.value()) {
            out += escapedIniKey(entry.key().mid(skip)) + '=';
            // Bytes kept as they were read go back as they were; everything else is text.
            if (entry.value().typeId() == QMetaType::QByteArray)
                out += entry.value().toByteArray();
            else
                out += escapedIniText(entry.value().toString());
            out += '\n';
        }
    }
    return device.write(out) == out.size();
}

// The store's own format: INI, read and written as text only.
QSettings::Format textIniFormat()
{
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("ini"), &readIniFile, &writeIniFile, Qt::CaseSensitive);
    return format;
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
    return SettingsStore(std::make_unique<QSettings>(textIniFormat(), QSettings::UserScope,
                                                     QCoreApplication::organizationName(),
                                                     QCoreApplication::applicationName()));
}

SettingsStore SettingsStore::openFile(const QString& path)
{
    return SettingsStore(std::make_unique<QSettings>(path, textIniFormat()));
}

bool SettingsStore::readable() const
{
    return m_settings && m_settings->status() == QSettings::NoError;
}

std::optional<QString> SettingsStore::read(QStringView key) const
{
    if (!readable()) return std::nullopt;
    // Only text is ever accepted; the store's format keeps anything else as bytes, unread.
    const QVariant v = m_settings->value(key.toString());
    if (v.typeId() != QMetaType::QString) return std::nullopt;
    return validateStoredValue(key, v.toString());
}

bool SettingsStore::write(QStringView key, const QString& value)
{
    if (!validateStoredValue(key, value)) return false;
    if (!readable() || !m_settings->isWritable()) return refuseUnwritable();
    m_settings->setValue(key.toString(), value);
    m_settings->sync();
    if (m_settings->status() == QSettings::NoError) return true;
    return refuseUnwritable();
}

bool SettingsStore::refuseUnwritable()
{
    if (m_onUnwritable) std::exchange(m_onUnwritable, {})();
    return false;
}

QString SettingsStore::fileName() const
{
    return m_settings ? m_settings->fileName() : QString();
}

void SettingsStore::remove(QStringView key)
{
    if (!readable() || !m_settings->isWritable()) return;
    m_settings->remove(key.toString());
    m_settings->sync();
}

} // namespace ui
