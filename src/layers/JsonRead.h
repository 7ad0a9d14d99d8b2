#pragma once
// Small helpers shared by the layers' JSON readers (simdjson On-Demand).

#include <QString>
#include <simdjson.h>

#include <optional>
#include <string_view>

namespace layers::json {

// Geometry collections nest only a few levels in practice; deeper is treated as broken.
inline constexpr int MAX_GEOMETRY_NESTING = 16;

inline QString errorText(simdjson::error_code code)
{
    return QStringLiteral("unreadable JSON (%1)").arg(QString::fromUtf8(simdjson::error_message(code)));
}

// A string value, or nothing for any other type.
inline std::optional<std::string_view> text(simdjson::ondemand::value& v)
{
    simdjson::ondemand::json_type type;
    if (v.type().get(type) || type != simdjson::ondemand::json_type::string) return std::nullopt;
    std::string_view s;
    if (v.get_string().get(s)) return std::nullopt;
    return s;
}

} // namespace layers::json
