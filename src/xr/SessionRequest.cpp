/*
 * Turns what the runtime offers into what the session asks for. The feature set is the first rung
 * of a fixed ladder whose features are all offered, the display mode and blend come from the
 * listed blend modes, and the floor space comes from the spaces that exist. Apart from the ladder,
 * which is built once, each function reads only its arguments.
 */
#include "xr/SessionRequest.h"

#include <algorithm>

namespace xr {

const std::array<FeatureSet, 4>& featureLadder()
{
    using F = Feature;
    static const std::array<FeatureSet, 4> ladder{
        FeatureSet{F::LocalFloor, F::BoundedFloor, F::HandTracking, F::HitTest, F::Anchors},
        FeatureSet{F::LocalFloor, F::BoundedFloor, F::HandTracking, F::HitTest},
        FeatureSet{F::LocalFloor, F::HandTracking},
        FeatureSet{},
    };
    return ladder;
}

bool offers(const Offer& offer, Feature feature)
{
    const auto has = [&](const char* name) {
        return std::find(offer.extensions.begin(), offer.extensions.end(), name) != offer.extensions.end();
    };
    switch (feature) {
    case Feature::LocalFloor:
        return offer.localFloorSpace;
    case Feature::BoundedFloor:
        return offer.stageSpace;
    case Feature::HandTracking:
        return has("XR_EXT_hand_tracking") && offer.handTrackingSystem;
    case Feature::HitTest:
        // Always refused, so rungs 0 and 1 are never chosen; with local floor and hand tracking
        // offered, the choice is index 2.
        return false;
    case Feature::Anchors:
        return has("XR_MSFT_spatial_anchor");
    }
    return false;
}

int chooseFeatureSet(const Offer& offer)
{
    const auto& ladder = featureLadder();
    for (int i = 0; i < int(ladder.size()); ++i) {
        const FeatureSet& set = ladder[std::size_t(i)];
        if (std::all_of(set.begin(), set.end(), [&](Feature f) { return offers(offer, f); })) return i;
    }
    // Reached only if the last set were not empty; the empty set passes all_of, so the loop
    // returns 3 at the latest.
    return int(ladder.size()) - 1;
}

namespace {
constexpr int BLEND_OPAQUE = 1;
constexpr int BLEND_ADDITIVE = 2;
constexpr int BLEND_ALPHA = 3;

bool contains(const std::vector<int>& modes, int mode)
{
    return std::find(modes.begin(), modes.end(), mode) != modes.end();
}
} // namespace

std::optional<Mode> chooseMode(const std::vector<int>& blendModes)
{
    // A see-through blend wins: {1,3} gives Ar, {1} alone gives Vr, and an empty list gives no
    // mode.
    if (contains(blendModes, BLEND_ALPHA) || contains(blendModes, BLEND_ADDITIVE)) return Mode::Ar;
    if (contains(blendModes, BLEND_OPAQUE)) return Mode::Vr;
    return std::nullopt;
}

int blendModeFor(Mode mode, const std::vector<int>& blendModes)
{
    if (mode == Mode::Vr) return BLEND_OPAQUE;
    // For AR, alpha blend is preferred: {2,3} gives 3 and {2} gives 2.
    return contains(blendModes, BLEND_ALPHA) ? BLEND_ALPHA : BLEND_ADDITIVE;
}

FloorSpace chooseFloorSpace(bool stageOffered, bool localFloorOffered)
{
    if (stageOffered) return FloorSpace::Stage;
    return localFloorOffered ? FloorSpace::LocalFloor : FloorSpace::LocalWithOffset;
}

} // namespace xr
