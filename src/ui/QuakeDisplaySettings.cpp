/*
 * Keeps the magnitude range and marker size for the settings panel. The constructor wires
 * magnitudeRangeChanged and the language change to magValChanged, so the read-out is rewritten
 * when the range or the locale changes. Each setter snaps or clamps its value and emits only when
 * the result differs from the current one.
 */
#include "ui/QuakeDisplaySettings.h"

#include "ui/SettingSteps.h"

namespace ui {

QuakeDisplaySettings::QuakeDisplaySettings(const I18n* i18n, QObject* parent) : QObject(parent), m_i18n(i18n)
{
    connect(this, &QuakeDisplaySettings::magnitudeRangeChanged, this, &QuakeDisplaySettings::magValChanged);
    if (m_i18n) connect(m_i18n, &I18n::languageChanged, this, &QuakeDisplaySettings::magValChanged);
}

QString QuakeDisplaySettings::magVal() const
{
    // Without an I18n the read-out uses the C locale.
    const QLocale locale = m_i18n ? m_i18n->currentLocale() : QLocale::c();
    return locale.toString(m_minMagnitude, 'f', 1) + QStringLiteral(" – ") +
           locale.toString(m_maxMagnitude, 'f', 1);
}

void QuakeDisplaySettings::setMinMagnitude(double v)
{
    auto value = steps::stepped(v, MAG_RANGE_MIN, MAG_RANGE_MAX, 0.1);
    // A value that steps::stepped does not accept is ignored.
    if (!value) return;
    // The minimum is capped MAG_RANGE_GAP below the maximum, rounded to one decimal. For example,
    // with the maximum at 5.0, a request for 6.0 sets 4.8.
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
    // With the minimum at 3.0, a request for 2.0 sets 3.2.
    const double lowest = std::round((m_minMagnitude + MAG_RANGE_GAP) * 10.0) / 10.0;
    const double next = std::max(*value, lowest);
    if (steps::sameValue(next, m_maxMagnitude)) return;
    m_maxMagnitude = next;
    emit magnitudeRangeChanged();
}

void QuakeDisplaySettings::setQuakeSizeNotch(int notch)
{
    // Out-of-range notches are clamped, so 0 becomes 1 and 15 becomes 10; the scale is notch ×
    // 0.1.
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
