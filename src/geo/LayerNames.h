#pragma once
// The layers a person can switch, in one table: the layers panel shows its rows in this order
// with their defaults, `--layers` names a row by its layer key, and a link by its link name (the
// lower-case word links have always used; rows without one cannot be named in a link). The
// switch id is the panel's switch (its objectName); the layer key also names the row's opacity.

#include <QString>
#include <QStringView>

#include <array>
#include <cstring>

namespace geo {

struct LayerRow
{
    const char* switchId; // objectName of the row's switch
    const char* labelKey;
    const char* layerKey; // LayerKey of its opacity; empty for a row without a slider
    const char* linkName; // the word of a link's layers=; empty when links cannot name it
    bool defaultOn;
    int defaultOpacityPercent;
};

// The heat-flow row's names, which the program's own code refers to.
inline constexpr char HEAT_FLOW_SWITCH[] = "heatFlowToggle";
inline constexpr char HEAT_FLOW_KEY[] = "heatFlow";
inline constexpr char HEAT_FLOW_LINK[] = "heatflow";

inline constexpr std::array<LayerRow, 11> LAYER_ROWS{{
    {"quakesToggle", "layer_quakes_label", "quakes", "", true, 100},
    {"pulsesToggle", "layer_pulses_label", "pulses", "", true, 100},
    {"quakeLabelsToggle", "settings_quakelabels_label", "", "", true, 100},
    {"depthLinesToggle", "settings_depthlines_label", "depthLines", "", true, 100},
    {"plateBoundariesToggle", "settings_plateboundaries_label", "plates", "plates", true, 100},
    {"continentsToggle", "settings_continents_label", "continents", "", true, 100},
    {"graticuleToggle", "layer_graticule_label", "graticule", "", true, 100},
    {"volcanoesToggle", "layer_volcanoes_label", "volcanoes", "volcanoes", true, 100},
    {HEAT_FLOW_SWITCH, "layer_heatflow_label", HEAT_FLOW_KEY, HEAT_FLOW_LINK, false, 100},
    {"graceToggle", "layer_grace_label", "grace", "grace", false, 100},
    {"slabToggle", "layer_slab_label", "slab", "slab", false, 45},
}};

// The row a non-empty word names in the given column, or none.
inline const LayerRow* layerRowWhere(const char* LayerRow::*column, QStringView word)
{
    if (word.isEmpty()) return nullptr;
    for (const LayerRow& row : LAYER_ROWS)
        if (std::strlen(row.*column) > 0 && word == QLatin1String(row.*column)) return &row;
    return nullptr;
}

} // namespace geo
