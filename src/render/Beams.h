#pragma once
// Beams: a fresh event gets a solid column from its surface point down to its hypocentre instead
// of a one-pixel connector. All beams are instances of one open cylinder in quakeGroup.

#include "gfx/Gfx.h"

#include <QVector3D>

#include <vector>

namespace render {

inline constexpr float QUAKE_BEAM_OPACITY = 0.62f;
inline constexpr double QUAKE_BEAM_RADIUS_FRAC = 0.34;
inline constexpr int BEAM_INITIAL_CAPACITY = 64;

struct BeamEntry
{
    QVector3D sphereA, sphereB; // surface point and hypocentre on the globe
    QVector3D flatA, flatB;     // the same on the flat map
    QVector3D baseColor;
    float baseOpacity = QUAKE_BEAM_OPACITY;
    float baseRadius = 0;
    double pulsePhaseOffset = 0;
    double pulseTravel = 0;
};

struct BeamState
{
    std::vector<BeamEntry> recentBeams;
    gfx::NodePtr mesh; // lives under quakeGroup; forgotten by clearQuakes
    int capacity = 0;
    int drawn = 0;
};

// Grows (replaces) the beam mesh under quakeGroup until it holds n beams.
void ensureBeamMesh(BeamState& beams, gfx::Node& quakeGroup, int n);

struct BeamFrame
{
    double visualScale = 1;
    double backMin = 0.1; // effective far-side brightness
    QVector3D camPos;     // world space
    double clockMs = 0;   // monotonic clock
    double easedMorph = 0;
    bool showDepthLines = true;
    double depthLinesOpacity = 1;
};

// Called at the end of every facing pass.
void updateRecentBeams(BeamState& beams, gfx::Node& quakeGroup, const BeamFrame& frame);

gfx::MaterialPtr makeBeamMaterial();

} // namespace render
