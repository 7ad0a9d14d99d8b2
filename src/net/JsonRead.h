#pragma once
// Small helpers shared by every JSON reader of outside input (simdjson On-Demand): the service
// bodies and the embedded data blocks.

#include <QString>
#include <simdjson.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

namespace net::json {

// Geometry collections nest only a few levels in practice; deeper is treated as broken.
inline constexpr int MAX_GEOMETRY_NESTING = 16;

inline QString errorText(simdjson::error_code code)
{
    return QStringLiteral("unreadable JSON (%1)").arg(QString::fromUtf8(simdjson::error_message(code)));
}

// A string value, or nothing for any other type. The typed read is the type check: a value of
// another type answers INCORRECT_TYPE and stays unread.
inline std::optional<std::string_view> text(simdjson::ondemand::value& v)
{
    std::string_view s;
    if (v.get_string().get(s)) return std::nullopt;
    return s;
}

// The two number readers below are inlined into every walk that calls them: a month body holds
// tens of thousands of numbers, and a call for each shows in its parse.
#if defined(_MSC_VER)
#define VELLORA_JSON_INLINE __forceinline
#else
#define VELLORA_JSON_INLINE [[gnu::always_inline]] inline
#endif

// The value of a number token written as plain decimals ("-12.375", "1765432109876"), read from
// the token's own text into `out`; false when it is written any other way (an exponent, more
// than 19 digits, a leading zero, not a number at all), for the general reader to decide. The
// result is exact: a whole number up to 2^53 divided by a power of ten up to 10^19 (both exact
// doubles) is one correctly rounded division, the same double the general reader gives.
VELLORA_JSON_INLINE bool plainDecimal(std::string_view token, double& out)
{
    static constexpr double POWERS_OF_TEN[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                               1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19};
    constexpr std::uint64_t EXACT_LIMIT = std::uint64_t(1) << 53;
    const char* p = token.data();
    const char* const end = p + token.size();
    const bool negative = p != end && *p == '-';
    if (negative) ++p;
    const auto isDigit = [](char c) { return unsigned(c - '0') < 10u; };
    if (p == end || !isDigit(*p)) return false;
    std::uint64_t digits = 0;
    int count = 0;
    const char* const wholeStart = p;
    while (p != end && isDigit(*p)) {
        digits = digits * 10 + unsigned(*p - '0');
        ++p;
        ++count;
    }
    if (*wholeStart == '0' && p - wholeStart > 1) return false; // "01" is not JSON
    int fraction = 0;
    if (p != end && *p == '.') {
        ++p;
        const char* const fractionStart = p;
        while (p != end && isDigit(*p)) {
            digits = digits * 10 + unsigned(*p - '0');
            ++p;
        }
        fraction = int(p - fractionStart);
        if (fraction == 0) return false; // "1." is not JSON
        count += fraction;
    }
    // The token runs to the next structural character: only white space may follow the number.
    for (; p != end; ++p)
        if (*p != ' ' && *p != '\n' && *p != '\r' && *p != '\t') return false;
    // At most 19 digits in all, so the fraction's power of ten is in the table.
    if (count > 19 || digits > EXACT_LIMIT) return false;
    const double value = double(digits) / POWERS_OF_TEN[fraction];
    out = negative ? -value : value;
    return true;
}

// A finite number, or nothing for any other type or value.
VELLORA_JSON_INLINE std::optional<double> finiteNumber(simdjson::ondemand::value& v)
{
    double d = 0.0;
    if (plainDecimal(v.raw_json_token(), d)) return d;
    if (v.get_double().get(d) || !std::isfinite(d)) return std::nullopt;
    return d;
}

} // namespace net::json
