/*
 * Computes the settings that entering a headset session applies and the ones that leaving
 * restores. Both start from the settings as they stand, so any field neither function sets passes
 * through unchanged.
 */
#include "xr/PageSettings.h"

#include <algorithm>

namespace xr {

PageSettings applyHeadsetDefaults(const PageSettings& now)
{
    PageSettings target = now;
    target.exaggerated = true;
    target.earthTex = VR_EARTH_TEX;
    target.backDarken = VR_BACK_DARKEN;
    target.volcanoes = false;
    target.feed = VR_FEED;
    target.trailMax = VR_MAX_DAYS;
    // Keeps a shorter trail as it is: a value of 7 stays 7, and 90 becomes 30.
    target.trailValue = std::min(now.trailValue, VR_MAX_DAYS);
    return target;
}

PageSettings restorePageSettings(const PageSettings& saved, const PageSettings& now)
{
    PageSettings target = now;
    target.exaggerated = saved.exaggerated;
    target.earthTex = saved.earthTex;
    target.backDarken = saved.backDarken;
    // The saved feed comes back only if the feed is still the headset's own; a feed picked in the
    // headset stays.
    if (saved.feed != VR_FEED && now.feed == VR_FEED) target.feed = saved.feed;
    if (saved.volcanoes && !now.volcanoes) target.volcanoes = true;
    target.trailMax = saved.trailMax;
    // A value above the cap comes back only if it still sits at the cap, so a value chosen in the
    // headset stays.
    if (saved.trailValue > VR_MAX_DAYS && now.trailValue == VR_MAX_DAYS) target.trailValue = saved.trailValue;
    return target;
}

} // namespace xr
