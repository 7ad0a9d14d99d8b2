#pragma once
// Land outlines at three levels of detail. The coarsest is loaded at start; a finer level is read
// in the background the first time the camera comes close enough to want it, and the levels are
// swapped with hysteresis so the swap does not flicker. Hidden levels keep their morph entries
// dormant; while the globe unrolls only the coarsest level is shown (and morphed).

#include "base/Result.h"
#include "layers/GeoLines.h"
#include "layers/LineMaterial.h"

#include "host/EmbeddedFiles.h"

#include <QByteArrayView>
#include <QString>
#include <array>
#include <functional>
#include <future>
#include <limits>
#include <optional>

namespace layers {

struct CoastLevel
{
    const char* path; // served path of the embedded TopoJSON file
    double onAlt;     // shown once the camera altitude (in globe radii) is below this
    double offAlt;    // kept while the altitude stays below this
};

inline constexpr double ALWAYS = std::numeric_limits<double>::infinity();
inline constexpr int COAST_LEVEL_COUNT = 3;
inline constexpr std::array<CoastLevel, COAST_LEVEL_COUNT> COAST_LEVELS{{
    {"/vendor/land-110m.json", ALWAYS, ALWAYS},
    {"/vendor/land-50m.json", 1.2, 1.5},
    {"/vendor/land-10m.json", 0.35, 0.45},
}};

// One level's outlines as segment pairs, ready to become a line object (or why not).
struct CoastlineLevel
{
    LinePoints points;
    std::size_t ringCount = 0;
};
using CoastlineBuild = base::Result<CoastlineLevel>;

// Decodes a topology and turns every ring of 2 or more points into closed segments at the
// coastline height. Pure; safe on a worker thread.
CoastlineBuild buildCoastlineLevel(QByteArrayView topologyJson);
// Where a level's bytes come from: the embedded files, or nothing when the path is not there.
using CoastFileReader = std::function<std::optional<QByteArray>(const QString& servedPath)>;
// Reads the file, then builds it.
CoastlineBuild readCoastlineLevel(const QString& servedPath, const CoastFileReader& readFile);

enum class CoastLoadState { Idle, Loading, Ready, Failed };

struct CoastLevelState
{
    CoastLoadState state = CoastLoadState::Idle;
    gfx::NodePtr group; // created when the load starts
    std::vector<geo::MorphEntryPtr> entries;
    std::size_t ringCount = 0;
    std::future<CoastlineBuild> pending;
};

struct Coastlines
{
    gfx::NodePtr group; // child of the globe group, in the coastline draw band
    std::array<CoastLevelState, COAST_LEVEL_COUNT> levels;
    int coastShown = 0;
    // The thickening copies of every level, hidden during a headset session.
    std::vector<gfx::NodePtr> thickenCopies;
    bool thicken = true;
    // Finer levels are read on a worker thread; off, they load within updateCoastlineLOD.
    bool loadInBackground = true;
    CoastFileReader readFile = host::readEmbeddedFile;
};

// The coastline group (visible = showContinents) with no level loaded.
Coastlines makeCoastlines(bool showContinents = true);

// Loads one level now: makes its group if needed, builds the three line objects and registers
// the main one's morph entry. A level is loaded once: one that is not idle is left alone. The
// registered entries (the level's ringCount tells how many rings), or nothing on failure, which is
// logged.
std::optional<std::vector<geo::MorphEntryPtr>> loadCoastlines(Coastlines& coasts, int level,
                                                              FacingShadedMaterials& materials,
                                                              geo::MorphRegistry& registry,
                                                              double easedMorph);

// The level wanted at an altitude (camera distance / EARTH_RADIUS − 1), given the shown level.
int wantedCoastLevel(double altitude, int coastShown);

// Every frame after the camera update: finishes background loads, starts the load of a wanted
// idle level, and shows the finest ready level up to the wanted one (level 0 while a morph runs).
// True when the shown level changed, so the scene needs drawing.
bool updateCoastlineLOD(Coastlines& coasts, double cameraDistance, bool morphAnimating, double easedMorph,
                        FacingShadedMaterials& materials, geo::MorphRegistry& registry);

// Shows or hides every thickening copy (a headset session draws one-pixel coasts).
void setCoastThicken(Coastlines& coasts, bool on);

} // namespace layers
