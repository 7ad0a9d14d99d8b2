#pragma once
// The layer switches and their opacity sliders. Rows are fixed; switches and opacities start
// from their defaults at every run. Heat flow and water storage change exclude each other.

#include "geo/LayerNames.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <vector>

namespace ui {

// The rows come from the one table of layer names that links and --layers read too.
using LayerRow = geo::LayerRow;
inline constexpr const auto& LAYER_ROWS = geo::LAYER_ROWS;

class LayersModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the shell")
    // Each row: switchId, labelKey, layerKey, hasSlider.
    Q_PROPERTY(QVariantList rows READ rows CONSTANT)
    // Raised on every switch or opacity change; bindings read it to follow isOn / opacityPercent.
    Q_PROPERTY(int revision READ revision NOTIFY layersChanged)
    Q_PROPERTY(bool platesOn READ platesOn NOTIFY layersChanged)
    Q_PROPERTY(bool heatFlowOn READ heatFlowOn NOTIFY layersChanged)
    Q_PROPERTY(bool graceOn READ graceOn NOTIFY layersChanged)
    // The years the water-storage frames offer (none until they are read) and the one chosen.
    Q_PROPERTY(int graceYearIndex READ graceYearIndex NOTIFY graceYearChanged)
    Q_PROPERTY(int graceYearCount READ graceYearCount NOTIFY graceYearChanged)
    Q_PROPERTY(int graceYear READ graceYear NOTIFY graceYearChanged)
    // The year the skin shows, "—" until one is drawn.
    Q_PROPERTY(QString graceYearShown READ graceYearShown NOTIFY graceYearChanged)

  public:
    // With reduced motion the pulses start switched off.
    explicit LayersModel(bool reducedMotion, QObject* parent = nullptr);

    QVariantList rows() const;
    int revision() const { return m_revision; }
    bool platesOn() const { return isOn(QStringLiteral("plateBoundariesToggle")); }
    bool heatFlowOn() const { return isOn(QLatin1String(geo::HEAT_FLOW_SWITCH)); }
    bool graceOn() const { return isOn(QStringLiteral("graceToggle")); }
    int graceYearIndex() const { return m_graceYearIndex; }
    int graceYearCount() const { return static_cast<int>(m_graceYears.size()); }
    // 0 while no year is offered.
    int graceYear() const;
    QString graceYearShown() const;
    // The years on offer; the choice moves to the last of them.
    void setGraceYears(std::vector<int> years);
    // The year the skin now shows.
    void setGraceYearDrawn(int year);

    Q_INVOKABLE bool isOn(const QString& switchId) const;
    Q_INVOKABLE int opacityPercent(const QString& layerKey) const;
    // Unknown ids are ignored. Switching heat flow or water storage on switches the other off.
    Q_INVOKABLE void setOn(const QString& switchId, bool on);
    // 0 to 100 in steps of 5.
    Q_INVOKABLE void setOpacityPercent(const QString& layerKey, int percent);
    Q_INVOKABLE void setGraceYearIndex(int index);

  signals:
    void layersChanged();
    // One per changed switch, including one switched off by the exclusion rule.
    void layerSwitched(const QString& switchId, bool on);
    void layerOpacityChanged(const QString& layerKey, double factor);
    void graceYearChanged();

  private:
    static int rowIndex(const QString& switchId);
    static int rowIndexByLayer(const QString& layerKey);

    std::array<bool, LAYER_ROWS.size()> m_on{};
    std::array<int, LAYER_ROWS.size()> m_opacity{};
    std::vector<int> m_graceYears;
    int m_graceYearIndex = 0;
    int m_graceYearDrawn = 0;
    int m_revision = 0;
};

} // namespace ui
