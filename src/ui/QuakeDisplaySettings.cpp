#include "ui/QuakeDisplaySettings.h"

#include "ui/SettingSteps.h"

namespace ui {

QString QuakeDisplaySettings::magVal() const
{
    return QStringLiteral("%1 – %2").arg(m_minMagnitude, 0, 'f', 1).arg(m_maxMagnitude, 0, 'f', 1);
}

void QuakeDisplaySettings::setMinMagnitude(double v)
{
    auto value = steps::stepped(v, MAG_RANGE_MIN, MAG_RANGE_MAX, 0.1);
    if (!value) return;
    const double highest = std::round((m_maxMagnitude - MAG_RANGE_GAP) * 10.0) / 10.0;
    const double next = std::min(*value, highest);
    if (steps::sameValue(next, m_minMagnitude)) return;
    m_minMagnitude = next;
    emit magnitudeRangeChanged();
}

void QuakeDisplaySettings::setMaxMagnitude(double v)
{
    auto value = steps::stepped(v, MAG_RANGE_MIN, MAG_RANGE_MAX, 0.1);
    if (!value) return;
    const double lowest = std::round((m_minMagnitude + MAG_RANGE_GAP) * 10.0) / 10.0;
    const double next = std::max(*value, lowest);
    if (steps::sameValue(next, m_maxMagnitude)) return;
    m_maxMagnitude = next;
    emit magnitudeRangeChanged();
}

void QuakeDisplaySettings::setQuakeSizeNotch(int notch)
{
    const int next = std::clamp(notch, QUAKE_SIZE_NOTCH_MIN, QUAKE_SIZE_NOTCH_MAX);
    if (next == m_quakeSizeNotch) return;
    m_quakeSizeNotch = next;
    emit quakeSizeChanged();
}

void QuakeDisplaySettings::setQuakeSizeAuto(bool on)
{
    if (on == m_quakeSizeAutoZoom) return;
    m_quakeSizeAutoZoom = on;
    emit quakeSizeAutoZoomChanged();
}

} // namespace ui
