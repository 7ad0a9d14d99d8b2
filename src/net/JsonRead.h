#pragma once
// Small helpers shared by every JSON reader of outside input (simdjson On-Demand): the service
// bodies and the embedded data blocks.

#include <QString>
#include <simdjson.h>

#include <cmath>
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

// A finite number, or nothing for any other type or value.
inline std::optional<double> finiteNumber(simdjson::ondemand::value& v)
{
    double d = 0.0;
    if (v.get_double().get(d) || !std::isfinite(d)) return std::nullopt;
    return d;
}

} // namespace net::json
