#pragma once
// How the settings panel's sliders step their values: shared by the sections' view-models.

#include <QString>

#include <algorithm>
#include <cmath>
#include <optional>

namespace ui::steps {

// Snaps to the slider's step from its lower end, then clamps; NaN gives nothing.
inline std::optional<double> stepped(double v, double from, double to, double step)
{
    if (!std::isfinite(v)) return std::nullopt;
    const double snapped = from + std::round((v - from) / step) * step;
    return std::clamp(std::round(snapped * 1000.0) / 1000.0, from, to);
}

inline bool sameValue(double a, double b)
{
    return std::abs(a - b) < 1e-9;
}

inline QString twoDecimals(double v)
{
    return QString::number(v, 'f', 2);
}

} // namespace ui::steps
