/*
 * Keeps one on/off flag and one opacity for each fixed layer row, indexed like LAYER_ROWS, plus
 * the water-storage years and the chosen index. Setters find a row by switch id or layer key and
 * ignore unknown or unchanged input. A change bumps the revision and emits layersChanged before
 * the more specific signal.
 */
#include "ui/LayersModel.h"

#include <QVariantMap>

#include <algorithm>
#include <cstring>

namespace ui {

LayersModel::LayersModel(bool reducedMotion, QObject* parent) : QObject(parent)
{
    for (std::size_t i = 0; i < LAYER_ROWS.size(); ++i) {
        m_on[i] = LAYER_ROWS[i].defaultOn;
        m_opacity[i] = LAYER_ROWS[i].defaultOpacityPercent;
    }
    // Reduced motion overrides only the pulses row's default.
    if (reducedMotion) m_on[static_cast<std::size_t>(rowIndex(QStringLiteral("pulsesToggle")))] = false;
}

int LayersModel::rowIndex(const QString& switchId)
{
    for (std::size_t i = 0; i < LAYER_ROWS.size(); ++i)
        if (switchId == QLatin1String(LAYER_ROWS[i].switchId)) return static_cast<int>(i);
    return -1;
}

int LayersModel::rowIndexByLayer(const QString& layerKey)
{
    // Rows without a slider have an empty layer key, so an empty key must match none of them.
    if (layerKey.isEmpty()) return -1;
    for (std::size_t i = 0; i < LAYER_ROWS.size(); ++i)
        if (layerKey == QLatin1String(LAYER_ROWS[i].layerKey)) return static_cast<int>(i);
    return -1;
}

QVariantList LayersModel::rows() const
{
    QVariantList out;
    for (const LayerRow& row : LAYER_ROWS)
        out.append(QVariantMap{{QStringLiteral("switchId"), QLatin1String(row.switchId)},
                               {QStringLiteral("labelKey"), QLatin1String(row.labelKey)},
                               {QStringLiteral("layerKey"), QLatin1String(row.layerKey)},
                               {QStringLiteral("hasSlider"), std::strlen(row.layerKey) > 0}});
    return out;
}

bool LayersModel::isOn(const QString& switchId) const
{
    const int i = rowIndex(switchId);
    return i >= 0 && m_on[static_cast<std::size_t>(i)];
}

int LayersModel::opacityPercent(const QString& layerKey) const
{
    const int i = rowIndexByLayer(layerKey);
    // An unknown layer reads as fully opaque.
    return i >= 0 ? m_opacity[static_cast<std::size_t>(i)] : 100;
}

void LayersModel::setOn(const QString& switchId, bool on)
{
    const int i = rowIndex(switchId);
    if (i < 0 || m_on[static_cast<std::size_t>(i)] == on) return;
    m_on[static_cast<std::size_t>(i)] = on;
    QString excluded;
    // The exclusion applies only when switching on; switching either one off leaves the other
    // alone.
    if (on && switchId == QLatin1String(geo::HEAT_FLOW_SWITCH)) excluded = QStringLiteral("graceToggle");
    if (on && switchId == u"graceToggle") excluded = QLatin1String(geo::HEAT_FLOW_SWITCH);
    const int other = excluded.isEmpty() ? -1 : rowIndex(excluded);
    const bool otherWasOn = other >= 0 && m_on[static_cast<std::size_t>(other)];
    if (otherWasOn) m_on[static_cast<std::size_t>(other)] = false;
    // Signals follow the final state: layersChanged first, then the excluded switch going off,
    // then the requested switch, so every listener already sees both flags settled.
    ++m_revision;
    emit layersChanged();
    if (otherWasOn) emit layerSwitched(excluded, false);
    emit layerSwitched(switchId, on);
}

void LayersModel::setOpacityPercent(const QString& layerKey, int percent)
{
    const int i = rowIndexByLayer(layerKey);
    if (i < 0) return;
    // Rounds to the nearest multiple of 5, then clamps: 37 gives 39/5 = 7, so 35; 38 gives 40; 120
    // gives 120, which the clamp brings to 100.
    const int next = std::clamp((percent + 2) / 5 * 5, 0, 100);
    if (m_opacity[static_cast<std::size_t>(i)] == next) return;
    m_opacity[static_cast<std::size_t>(i)] = next;
    ++m_revision;
    emit layersChanged();
    // Listeners get a factor from 0 to 1, e.g. 35 gives 0.35.
    emit layerOpacityChanged(layerKey, next / 100.0);
}

int LayersModel::graceYear() const
{
    if (m_graceYears.empty()) return 0;
    return m_graceYears[static_cast<std::size_t>(std::clamp(m_graceYearIndex, 0, graceYearCount() - 1))];
}

QString LayersModel::graceYearShown() const
{
    return m_graceYearDrawn > 0 ? QString::number(m_graceYearDrawn) : QStringLiteral("\u2014");
}

void LayersModel::setGraceYears(std::vector<int> years)
{
    m_graceYears = std::move(years);
    // The choice lands on the last year offered; an empty list leaves index 0, and the signal is
    // raised even when nothing moved.
    m_graceYearIndex = std::max(0, graceYearCount() - 1);
    emit graceYearChanged();
}

void LayersModel::setGraceYearDrawn(int year)
{
    if (year == m_graceYearDrawn) return;
    m_graceYearDrawn = year;
    emit graceYearChanged();
}

void LayersModel::setGraceYearIndex(int index)
{
    // With no years the index stays where it is; otherwise out-of-range input is clamped, e.g. 9
    // with 5 years becomes 4.
    if (m_graceYears.empty()) return;
    const int next = std::clamp(index, 0, graceYearCount() - 1);
    if (next == m_graceYearIndex) return;
    m_graceYearIndex = next;
    emit graceYearChanged();
}

} // namespace ui
