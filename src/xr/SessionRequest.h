#pragma once
// What a headset session asks the runtime for, decided from what the runtime offers. Pure, so
// the order of the fall-backs is tested without a runtime.
//
// A session is requested with the first feature set whose every feature the runtime grants; an
// extension the runtime lacks counts as refused. Hit testing has no OpenXR counterpart yet, so
// the first two sets are refused everywhere today and stay in the ladder for runtimes that add it.

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace xr {

enum class Feature { LocalFloor, BoundedFloor, HandTracking, HitTest, Anchors };

using FeatureSet = std::vector<Feature>;
// The ladder, most wanted first; the last set asks for nothing.
const std::array<FeatureSet, 4>& featureLadder();

// What the runtime and its system offer.
struct Offer
{
    std::vector<std::string> extensions; // instance extensions the runtime lists
    bool handTrackingSystem = false;     // the system reports hand tracking
    bool stageSpace = false;             // a STAGE reference space exists
    bool localFloorSpace = false;        // LOCAL_FLOOR (newer runtimes) or LOCAL with a floor offset
};

bool offers(const Offer& offer, Feature feature);
// Index into featureLadder() of the first set that is granted whole (the last one always is).
int chooseFeatureSet(const Offer& offer);

enum class Mode { Ar, Vr };
// Blend modes as XrEnvironmentBlendMode values: 1 opaque, 2 additive, 3 alpha blend.
// An immersive AR session needs a blend that shows the room; VR needs opaque. AR is asked first.
std::optional<Mode> chooseMode(const std::vector<int>& blendModes);
// The blend mode a session of this mode submits its layers with (alpha blend before additive).
int blendModeFor(Mode mode, const std::vector<int>& blendModes);

enum class FloorSpace { Stage, LocalFloor, LocalWithOffset };
// Bounded floor (STAGE) when offered, else local floor, else the local space lowered to the floor.
FloorSpace chooseFloorSpace(bool stageOffered, bool localFloorOffered);

} // namespace xr
