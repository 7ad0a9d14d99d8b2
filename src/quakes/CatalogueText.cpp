/*
 * Reads and writes the numbers, times and texts of catalogue files. Readers trim blanks, then
 * parse with std::from_chars or the shared ISO date parser, and refuse values that are not finite.
 * Writers format into stack buffers with std::to_chars in fixed notation and append to a
 * QByteArray. Depths cross between kilometres and metres through shiftPoint, which moves the
 * decimal point in the text so the digits stay exact, and falls back to arithmetic when the text
 * is not plain decimal. Times are split into whole days and milliseconds of the day, and
 * civilFromDays turns the days into a calendar date.
 */
#include "quakes/CatalogueText.h"

#include "quakes/QuakeParse.h"

#include <QString>

#include <charconv>
#include <cmath>
#include <string>

namespace quakes::catalogue {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isDigit(char c)
{
    // Characters below '0' wrap to a large unsigned value, so this one comparison checks both
    // bounds.
    return unsigned(c - '0') < 10u;
}

// Plain decimal text "[-]digits[.digits]" with its point moved `places` to the right (negative:
// left), written plainly again ("12.5" by 3 is "12500", by -3 "0.0125"); nothing for other text.
std::optional<std::string> shiftPoint(std::string_view text, int places)
{
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    // "5" and "12.5" pass. ".5", "-" and "12." are refused because the whole part must be
    // non-empty and a point must be followed by digits; "1e3" then fails the digit check.
    if (whole.empty() || (point != std::string_view::npos && fraction.empty())) return std::nullopt;
    for (const std::string_view part : {whole, fraction})
        for (const char c : part)
            if (!isDigit(c)) return std::nullopt;
    std::string digits;
    digits.reserve(whole.size() + fraction.size() + std::size_t(std::abs(places)) + 2);
    digits.append(whole).append(fraction);
    // Example "12.5" by -3: digits is "125" and pointAt is 2-3 = -1. One zero is prepended
    // ("0125") and pointAt becomes 0, so intPart "" turns into "0", fracPart stays "0125", and the
    // result is "0.0125".
    long long pointAt = (long long)whole.size() + places; // digits before the point
    if (pointAt < 0) {
        digits.insert(0, std::size_t(-pointAt), '0');
        pointAt = 0;
    }
    // Example "12.5" by 3: pointAt is 5 but digits has 3 characters, so two zeros are appended
    // ("12500") and fracPart ends up empty.
    if (pointAt > (long long)digits.size()) digits.append(std::size_t(pointAt) - digits.size(), '0');
    std::string intPart = digits.substr(0, std::size_t(pointAt));
    std::string fracPart = digits.substr(std::size_t(pointAt));
    const std::size_t firstDigit = intPart.find_first_not_of('0');
    intPart = firstDigit == std::string::npos ? "0" : intPart.substr(firstDigit);
    const std::size_t lastDigit = fracPart.find_last_not_of('0');
    fracPart = lastDigit == std::string::npos ? std::string() : fracPart.substr(0, lastDigit + 1);
    // The sign is dropped when the result is zero, so "-0.000" by any shift gives "0" and not
    // "-0".
    std::string out = negative && (intPart != "0" || !fracPart.empty()) ? "-" : "";
    out += intPart;
    if (!fracPart.empty()) out.append(1, '.').append(fracPart);
    return out;
}

std::optional<double> parseDouble(std::string_view text)
{
    // from_chars refuses a leading '+', so it is stripped here. ptr != end refuses trailing text,
    // and isfinite refuses the inf and nan spellings that from_chars accepts.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

void appendPlain(QByteArray& out, const char* begin, const char* end)
{
    out.append(begin, qsizetype(end - begin));
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back (the civil calendar algorithms
// on 400-year eras).
void civilFromDays(qint64 days, int& year, int& month, int& day)
{
    days += 719468;
    // Subtracting 146096 first makes the division round down for negative day counts, so dates
    // before the start of each 400-year era land in the earlier era.
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const qint64 dayOfEra = days - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 monthIndex = (5 * dayOfYear + 2) / 153;
    day = int(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    // Month indices count from March, so indices 10 and 11 are January and February, and those
    // months belong to the following year.
    month = int(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    year = int(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

void appendDigits(char*& p, int value, int count)
{
    // Writes right to left, zero-padded to `count` (7 with count 3 gives "007"). Higher digits
    // beyond `count` are dropped, which is why appendTimeMs limits years to 0..9999.
    for (int i = count - 1; i >= 0; --i) {
        p[i] = char('0' + value % 10);
        value /= 10;
    }
    p += count;
}

} // namespace

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::optional<double> readNumber(std::string_view text)
{
    return parseDouble(trimmed(text));
}

bool readOptionalNumber(std::string_view text, OptionalNumber<double>& out)
{
    // Only truly empty text leaves `out` untouched. Text of blanks alone is not empty, so it is
    // read, fails, and returns false.
    if (text.empty()) return true;
    const auto value = readNumber(text);
    out = value;
    return value.has_value();
}

std::optional<qint64> readTimeMs(std::string_view text)
{
    text = trimmed(text);
    // The 64-byte cap keeps arbitrarily long fields out of the QString conversion.
    if (text.empty() || text.size() > 64) return std::nullopt;
    return parseIsoDateTimeMs(QString::fromLatin1(text.data(), qsizetype(text.size())));
}

std::optional<double> readMetresAsKm(std::string_view text)
{
    text = trimmed(text);
    // Plain decimal metres are divided by shifting digits, so "12500" becomes the text "12.5".
    // Exponent forms such as "1.25e4" fall back to dividing the double.
    if (const auto km = shiftPoint(text, -3)) return parseDouble(*km);
    const auto metres = parseDouble(text);
    if (!metres) return std::nullopt;
    return *metres / 1000.0;
}

void appendNumber(QByteArray& out, double value)
{
    char buffer[400];
    // Without a precision, to_chars writes the shortest text that reads back as the same double.
    // 400 bytes holds the longest fixed-notation double, whose integer part alone can run past 300
    // digits.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (ec == std::errc()) appendPlain(out, buffer, end);
}

void appendKmAsMetres(QByteArray& out, double km)
{
    char buffer[400];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, km, std::chars_format::fixed);
    if (ec != std::errc()) return;
    // Only text that is not plain decimal, such as "inf" or "nan", falls through to multiplying.
    if (const auto metres = shiftPoint(std::string_view(buffer, std::size_t(end - buffer)), 3))
        out.append(metres->data(), qsizetype(metres->size()));
    else
        appendNumber(out, km * 1000.0);
}

void appendTimeMs(QByteArray& out, qint64 epochMs, bool zone)
{
    constexpr qint64 MS_PER_DAY = 86400000;
    qint64 days = epochMs / MS_PER_DAY;
    qint64 msOfDay = epochMs % MS_PER_DAY;
    // C++ division truncates toward zero, so a negative epochMs leaves a negative remainder, which
    // is moved into the previous day. For example, -1 gives days -1 and msOfDay 86399999, which is
    // 1969-12-31T23:59:59.999.
    if (msOfDay < 0) {
        msOfDay += MS_PER_DAY;
        --days;
    }
    int year = 0, month = 0, day = 0;
    civilFromDays(days, year, month, day);
    char buffer[40];
    char* p = buffer;
    if (year < 0 || year > 9999) { // never an origin time; written so that it reads back as nothing
        out.append("invalid");
        return;
    }
    appendDigits(p, year, 4);
    *p++ = '-';
    appendDigits(p, month, 2);
    *p++ = '-';
    appendDigits(p, day, 2);
    *p++ = 'T';
    appendDigits(p, int(msOfDay / 3600000), 2);
    *p++ = ':';
    appendDigits(p, int(msOfDay / 60000 % 60), 2);
    *p++ = ':';
    appendDigits(p, int(msOfDay / 1000 % 60), 2);
    *p++ = '.';
    appendDigits(p, int(msOfDay % 1000), 3);
    if (zone) *p++ = 'Z';
    appendPlain(out, buffer, p);
}

TextSpan addText(TextStoreWriter& texts, std::string_view utf8)
{
    bool ascii = true;
    for (const char c : utf8)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) return texts.add(utf8);
    const QByteArray valid = QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).toUtf8();
    return texts.add(std::string_view(valid.constData(), std::size_t(valid.size())));
}

bool isPosition(std::optional<double> lon, std::optional<double> lat)
{
    return lon && lat && std::abs(*lon) <= 180.0 && std::abs(*lat) <= 90.0;
}

} // namespace quakes::catalogue
