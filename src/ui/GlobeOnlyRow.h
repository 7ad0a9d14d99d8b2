#pragma once
// The settings rows that only mean something on the globe (rotation speed, far-side darkening):
// on the flat map they show a pinned value, greyed, while the user's own value is kept.

#include <QString>

namespace ui {

// The two settings rows that are pinned on the flat map.
constexpr double ROT_SPEED_PINNED = 0;   // row rowRotSpeed, slider rotSpeed, label rotVal
constexpr double BACK_DARKEN_PINNED = 1; // row rowBackDarken, slider backDarken, label backDarkenVal
constexpr double GLOBE_ONLY_ROW_DISABLED_OPACITY = 0.38;

struct GlobeOnlyRow
{
    double shownValue = 0; // slider position and label value
    QString label;         // two decimals
    bool enabled = true;   // false: slider ignores the pointer, labels use the muted colour
    double opacity = 1;
};

// How one globe-only row shows: the user's value on the globe, the pinned value, greyed, on the map.
GlobeOnlyRow globeOnlyRow(bool flatMode, double userValue, double pinnedValue);

} // namespace ui
