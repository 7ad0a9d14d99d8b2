/*
 * Manages the land outlines at three levels of detail: builds line geometry from each level's
 * TopoJSON, adds it under a per-level group with two offset thickening copies, and registers its
 * morph entry. updateCoastlineLOD runs each frame and is the main driver: it collects finished
 * background reads, picks the wanted level from the camera altitude with hysteresis, starts
 * loading it if idle, and shows one ready level. Each level moves Idle → Loading → Ready or Failed
 * once and never reloads. All members of Coastlines are shared state between these calls, and the
 * reader may run on a worker thread.
 */
#include "layers/Coastlines.h"

#include "geo/DrawOrder.h"
#include "layers/TopoJson.h"

#include <QDebug>

#include <chrono>
#include <system_error>

namespace layers {

namespace {

bool isReady(const CoastLevelState& level)
{
    return level.state == CoastLoadState::Ready;
}

// Adds a finished build to its level; the registered entries, or nothing when the build failed.
std::optional<std::vector<geo::MorphEntryPtr>> finishLoad(Coastlines& coasts, int level, CoastlineBuild build,
                                                          FacingShadedMaterials& materials,
                                                          geo::MorphRegistry& registry, double easedMorph)
{
    // Both Ready and Failed end the Loading state; failure is logged with the level's path and
    // left permanent.
    CoastLevelState& state = coasts.levels[std::size_t(level)];
    if (!build.ok()) {
        state.state = CoastLoadState::Failed;
        qWarning().noquote() << QStringLiteral("Coastline load failed (%1): %2")
                                    .arg(QString::fromUtf8(COAST_LEVELS[std::size_t(level)].path),
                                         build.error());
        return std::nullopt;
    }
    std::vector<geo::MorphEntryPtr> entries;
    // A build with no vertices still becomes Ready, with no line objects and no entries.
    if (build->points.vertexCount() > 0) {
        geo::MorphEntryPtr entry;
        auto main = makeMorphingLineFromPts(std::move(build->points), makeCoastlineMaterial(materials),
                                            registry, easedMorph, &entry);
        main->name = "coastlines";
        state.group->add(main);
        for (const QVector2D& offset : COAST_THICKEN_OFFSETS) {
            // Same geometry, so the outline morphs once for all three copies.
            auto copy = gfx::makeLines(main->geometry, makeCoastlineMaterial(materials, offset));
            copy->name = "coastlinesThicken";
            // Copies take the current thicken setting, so levels loaded after setCoastThicken
            // still match it.
            copy->visible = coasts.thicken;
            state.group->add(copy);
            // The list spans every level, so setCoastThicken reaches all copies loaded so far.
            coasts.thickenCopies.push_back(copy);
        }
        entries.push_back(entry);
    }
    state.state = CoastLoadState::Ready;
    state.entries = entries;
    state.ringCount = build->ringCount;
    return entries;
}

void ensureGroup(Coastlines& coasts, int level)
{
    CoastLevelState& state = coasts.levels[std::size_t(level)];
    if (state.group) return;
    // No render order of its own: the level draws in the coastline group's band.
    state.group = gfx::makeGroup(QStringLiteral("coastLevel%1").arg(level).toStdString());
    // A new group is visible only if its level is the one already shown.
    state.group->visible = level == coasts.coastShown;
    coasts.group->add(state.group);
}

} // namespace

CoastlineBuild buildCoastlineLevel(QByteArrayView topologyJson)
{
    CoastlineLevel build;
    TopologyRings decoded = decodeTopologyLand(topologyJson);
    if (!decoded.ok()) return base::fail(decoded.error());
    const GeoLines& rings = decoded->rings;
    build.points.sphere.reserve(rings.pointCount() * 6);
    build.points.flat.reserve(rings.pointCount() * 6);
    for (std::size_t i = 0; i < rings.lineCount(); ++i) {
        const auto ring = rings.line(i);
        // Rings with fewer than 4 points are skipped and not counted in ringCount.
        if (ring.size() < 4) continue;
        pushGeoLine(ring, true, COASTLINE_HEIGHT, build.points);
        ++build.ringCount;
    }
    return build;
}

CoastlineBuild readCoastlineLevel(const QString& servedPath, const CoastFileReader& readFile)
{
    // A missing reader gives the same failure as a missing file.
    const std::optional<QByteArray> bytes = readFile ? readFile(servedPath) : std::nullopt;
    if (!bytes) return base::fail(QStringLiteral("file not found"));
    return buildCoastlineLevel(*bytes);
}

Coastlines makeCoastlines(bool showContinents)
{
    Coastlines coasts;
    coasts.group = gfx::makeGroup("coastlines");
    coasts.group->renderOrder = geo::BAND_COASTLINES.groupOrder;
    coasts.group->visible = showContinents;
    return coasts;
}

std::optional<std::vector<geo::MorphEntryPtr>> loadCoastlines(Coastlines& coasts, int level,
                                                              FacingShadedMaterials& materials,
                                                              geo::MorphRegistry& registry, double easedMorph)
{
    if (level < 0 || level >= COAST_LEVEL_COUNT) return std::nullopt;
    // Any level that is loading, ready or failed is left as it is.
    if (coasts.levels[std::size_t(level)].state != CoastLoadState::Idle) return std::nullopt;
    ensureGroup(coasts, level);
    coasts.levels[std::size_t(level)].state = CoastLoadState::Loading;
    return finishLoad(
        coasts, level,
        readCoastlineLevel(QString::fromUtf8(COAST_LEVELS[std::size_t(level)].path), coasts.readFile),
        materials, registry, easedMorph);
}

// Levels at or below the shown one use the wider offAlt, finer ones the stricter onAlt, and the
// finest passing level wins. At altitude 1.3 with level 0 shown: 1.3 < 1.2 fails, so 0; with level
// 1 shown: 1.3 < 1.5 passes, so 1 stays.
int wantedCoastLevel(double altitude, int coastShown)
{
    int want = 0;
    for (int i = 0; i < COAST_LEVEL_COUNT; ++i) {
        const CoastLevel& level = COAST_LEVELS[std::size_t(i)];
        if (altitude < (i <= coastShown ? level.offAlt : level.onAlt)) want = i;
    }
    return want;
}

bool updateCoastlineLOD(Coastlines& coasts, double cameraDistance, bool morphAnimating, double easedMorph,
                        FacingShadedMaterials& materials, geo::MorphRegistry& registry)
{
    if (!coasts.group) return false;

    // Background loads that have finished join the scene between frames, never half-built.
    for (int i = 0; i < COAST_LEVEL_COUNT; ++i) {
        CoastLevelState& level = coasts.levels[std::size_t(i)];
        // Only levels with a live future are checked; wait_for with zero seconds polls without
        // blocking.
        if (level.state != CoastLoadState::Loading || !level.pending.valid()) continue;
        if (level.pending.wait_for(std::chrono::seconds(0)) != std::future_status::ready) continue;
        // A level that finishes here is not shown yet, so its entries start dormant; the show step
        // below wakes them.
        if (auto entries = finishLoad(coasts, i, level.pending.get(), materials, registry, easedMorph))
            for (const auto& entry : *entries)
                entry->dormant = true;
    }

    // Altitude in globe radii above the surface: distance 2.2 R gives 1.2.
    const double altitude = cameraDistance / geo::EARTH_RADIUS - 1.0;
    const int want = wantedCoastLevel(altitude, coasts.coastShown);

    CoastLevelState& wanted = coasts.levels[std::size_t(want)];
    // Only an idle wanted level is started, so a failed level is never retried.
    if (wanted.state == CoastLoadState::Idle) {
        wanted.state = CoastLoadState::Loading;
        ensureGroup(coasts, want);
        const QString path = QString::fromUtf8(COAST_LEVELS[std::size_t(want)].path);
        if (coasts.loadInBackground) {
            try {
                // The path and reader are copied into the task. A std::async future blocks in its
                // destructor until the task ends, so destroying the level waits for a running
                // read.
                wanted.pending = std::async(std::launch::async, [path, read = coasts.readFile] {
                    return readCoastlineLevel(path, read);
                });
            } catch (const std::system_error&) {
                finishLoad(coasts, want, base::fail(QStringLiteral("no thread to read it on")), materials,
                           registry, easedMorph);
            }
        } else if (auto entries = finishLoad(coasts, want, readCoastlineLevel(path, coasts.readFile),
                                             materials, registry, easedMorph)) {
            for (const auto& entry : *entries)
                entry->dormant = true;
        }
    }

    // The finest levels have far too many vertices to morph every frame.
    int show = morphAnimating ? 0 : want;
    // Falls back to the next coarser ready level; level 0 is the floor even when it is not ready.
    while (show > 0 && !isReady(coasts.levels[std::size_t(show)]))
        --show;
    // Nothing to change, so no redraw is needed.
    if (show == coasts.coastShown) return false;

    coasts.coastShown = show;
    for (int i = 0; i < COAST_LEVEL_COUNT; ++i) {
        CoastLevelState& level = coasts.levels[std::size_t(i)];
        if (level.group) level.group->visible = i == show;
        if (i == 0) continue; // the coarsest level always morphs
        for (const auto& entry : level.entries) {
            // Dormant entries missed earlier morph updates, so the newly shown one is brought to
            // the current morph at once.
            entry->dormant = i != show;
            if (i == show) geo::applyMorphTo(*entry, easedMorph);
        }
    }
    return true;
}

void setCoastThicken(Coastlines& coasts, bool on)
{
    // Stored so copies made by later loads follow it.
    coasts.thicken = on;
    for (const auto& copy : coasts.thickenCopies)
        copy->visible = on;
}

} // namespace layers
