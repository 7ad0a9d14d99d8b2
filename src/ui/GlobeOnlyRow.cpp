/*
 * Builds one globe-only row: flat mode shows the pinned value, disabled and dimmed; otherwise it
 * shows the user's value at full opacity.
 */
#include "ui/GlobeOnlyRow.h"

namespace ui {

GlobeOnlyRow globeOnlyRow(bool flatMode, double userValue, double pinnedValue)
{
    GlobeOnlyRow row;
    row.shownValue = flatMode ? pinnedValue : userValue;
    row.label = QString::number(row.shownValue, 'f', 2);
    row.enabled = !flatMode;
    row.opacity = flatMode ? GLOBE_ONLY_ROW_DISABLED_OPACITY : 1.0;
    return row;
}

} // namespace ui
