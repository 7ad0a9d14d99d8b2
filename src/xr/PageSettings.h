#pragma once
// The main window's settings a headset session changes and gives back. Entering selects the
// exaggerated depth, a fainter Earth image and far side, hides the volcanoes, shows the last 2.5
// days and caps the day range at 30; leaving gives each back unless it was changed in the headset
// (a feed or range picked there stays).

#include <QString>

namespace xr {

inline constexpr int VR_MAX_DAYS = 30;
inline const QString VR_FEED = QStringLiteral("2.5_day");
inline constexpr double VR_EARTH_TEX = 0.4;
inline constexpr double VR_BACK_DARKEN = 0.4;

// The controls as they stand (what the user sees on the settings panel).
struct PageSettings
{
    double backDarken = 0;
    QString feed;
    bool exaggerated = false;
    double earthTex = 0;
    int trailMax = 0;
    int trailValue = 0;
    bool volcanoes = false;
};

// What entering applies, from the settings as they stand; `saved` keeps them for leaving.
PageSettings applyHeadsetDefaults(const PageSettings& now);
// What leaving applies, from the saved settings and the settings as they stand now.
PageSettings restorePageSettings(const PageSettings& saved, const PageSettings& now);

} // namespace xr
