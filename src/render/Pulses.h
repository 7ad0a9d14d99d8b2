#pragma once
// Recent-quake pulses: a cyan shell growing from the hypocentre to the surface, then a red ring
// spreading to the felt radius. All rings are instances of one mesh and all shells of another, in
// the pulse group (a sibling of quakeGroup, so clearing the quakes never frees them).

#include "geo/DepthScale.h"
#include "gfx/Gfx.h"
#include "render/PulseTiming.h"

#include <QQuaternion>
#include <QVector3D>

#include <memory>
#include <vector>

namespace render {

inline constexpr double PULSE_RING_OPACITY = 1.0;
inline constexpr double PULSE_RING_GLOW = 1.7;
inline constexpr double PULSE_EDGE_NORM = 0.26;
inline constexpr double PULSE_EDGE_MIN_WORLD = 0.004;
inline constexpr double PULSE_TRAIL_STRENGTH = 0.70;
inline constexpr double PULSE_TRAIL_FALLOFF = 1.6;
inline constexpr double PULSE_RING_HOLD = 0.35;
inline constexpr double PULSE_SHELL_BIRTH_OPACITY = 1.0;
inline constexpr double PULSE_SHELL_ARRIVAL_OPACITY = 0.15;
inline constexpr double PULSE_SHELL_ARRIVAL_OPACITY_REAL = 0.35;
inline constexpr double PULSE_SHELL_EXIT = 0.22;
inline constexpr double PULSE_SHELL_EXIT_REAL = 0.75;
inline constexpr double PULSE_SHELL_RIM_POWER = 2.0;
inline constexpr double PULSE_SHELL_BODY = 0.10;
inline constexpr double PULSE_SHELL_DEEP_FADE = 0.04;
inline constexpr double PULSE_DEPTH_FADE_CURVE = 0.6;
inline constexpr double PULSE_SURFACE_LIFT = geo::EARTH_RADIUS * 0.004;
inline constexpr int PULSE_INITIAL_CAPACITY = 64;

struct PulseRing
{
    double edgeWidth = 0;                 // front half-width as a share of the felt radius
    QVector3D surfaceSphere, surfaceFlat; // ring centre
    QVector3D hypoSphere, hypoFlat;       // shell centre
    QQuaternion sphereQuat, flatQuat;     // ring orientation (+Z onto the local vertical)
    double depth = 0;                     // scene depth of the hypocentre below the ring's plane
    double depthKm = 0;
    double maxRingRadius = 0; // felt radius, scene units
    double travelShare = 0;
    double phaseOffset = 0;
};
using PulseRingPtr = std::shared_ptr<PulseRing>;

// One frame of a pulse, as the per-frame update computes it.
struct PulseStage
{
    double ringRadius = 0;
    double ringOpacity = 0;
    double shellRadius = 0;
    double shellOpacity = 0;
    double depthFadeMix = 0;
};

struct PulseState
{
    std::vector<PulseRingPtr> pulseRings;
    PulseRingPtr selectionPulse;
    gfx::NodePtr ringMesh; // created on demand, never freed
    gfx::NodePtr shellMesh;
    int capacity = 0;
    bool pulsesOn = true; // the "Recent quake pulses" switch
};

// The switch starts off when the system asks for reduced motion.
void initPulses(PulseState& pulses, gfx::Node& pulseGroup, bool reducedMotion);
void setPulsesEnabled(PulseState& pulses, gfx::Node& pulseGroup, bool on);

// Scene depth below the ring's plane: the marker's own depth at the current scale plus the lift.
double sceneDepthBelowSurface(const geo::DepthScale& scale, double depthKm);

PulseRingPtr addPulseRing(PulseState& pulses, const geo::DepthScale& scale, double lat, double lon,
                          double mag, double depthKm, qint64 timeMs);
// Replaces the selection pulse; its cycle starts at phase 0 at clock time clockMs.
PulseRingPtr showSelectionPulse(PulseState& pulses, const geo::DepthScale& scale, double lat, double lon,
                                double mag, double depthKm, double clockMs);
void clearSelectionPulse(PulseState& pulses);
void removePulseRing(PulseState& pulses, const PulseRingPtr& ring);
// Empties the list and forgets the selection pulse; the meshes stay.
void clearPulseRings(PulseState& pulses);

// Where a pulse is in its cycle; trueScale picks the slower shell exit of the true depth scale.
PulseStage pulseStageAt(const PulseRing& ring, double phase, bool trueScale);

struct PulseFrame
{
    double easedMorph = 0;
    double clockMs = 0;       // monotonic clock
    double pulsesOpacity = 1; // the pulses layer opacity
    bool xrPaused = false;    // a paused headset scene hides the group
    const geo::DepthScale* depthScale = nullptr;
};

// The per-frame update: orientation copied from quakeGroup, instances written, counts set.
void updatePulseRings(PulseState& pulses, gfx::Node& pulseGroup, const gfx::Node& quakeGroup,
                      const PulseFrame& frame);

gfx::MaterialPtr makeRingMaterial();
gfx::MaterialPtr makeShellMaterial(double fadeScale);

} // namespace render
