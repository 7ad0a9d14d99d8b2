#pragma once
// Volcano markers: the volcanoes erupting now (live events) as hot-orange cones with a soft glow,
// and every other catalogue volcano as a smaller greyed cone in one instanced mesh. A volcano that
// erupts now is drawn once, as active. The markers ride the quake marker size and follow the
// sphere-flat morph; none of them tests depth, so they show through the globe.

#include "layers/VolcanoData.h"

#include "gfx/Node.h"

#include <QVector3D>

#include <optional>
#include <set>
#include <vector>

namespace layers {

inline constexpr double ACTIVE_CONE_LIFT = 0.110;
inline constexpr double ACTIVE_GLOW_LIFT = 0.040;
inline constexpr double DORMANT_CONE_LIFT = 0.055;
inline constexpr double XR_DORMANT_SCALE = 1.75;

struct VolcanoRecord
{
    QVector3D pos;       // pick point: the cone's centre in volcano-group space
    QVector3D radialDir; // unit vector through the surface point
    QVector3D flatBase;  // the surface point on the flat map
    gfx::NodePtr cone;   // active only
    gfx::NodePtr glow;   // active only
    int index = -1;      // dormant: instance slot
    QString name;        // empty when the source had none
    QString country;
    std::optional<QString> type;
    std::optional<int> lastEruption;
    double lat = 0;
    double lon = 0;
    std::optional<qint64> dateMs; // active: the report's date
    QString link;                 // active: the report's address
    std::optional<qint64> gvpNumber;
    bool active = false;
};

struct VolcanoLayer
{
    gfx::NodePtr group; // child of the globe group, visible = showVolcanoes
    gfx::GeometryPtr coneGeometry;
    gfx::MaterialPtr coneMaterial;
    gfx::GeometryPtr glowGeometry;
    gfx::NodePtr dormantMesh;
    std::vector<VolcanoRecord> volcanoRecords; // active
    std::vector<VolcanoRecord> dormantRecords;
    std::set<qint64> activeVolcanoNumbers;
    // Pick points in group space, refreshed by every scale pass.
    std::vector<QVector3D> activePositions;
    std::vector<QVector3D> dormantPositions;
    // The scale pass's cache: the scale and morph it last placed the markers for.
    double lastScale = -1;
    double lastMorph = -1;
    bool lastInXr = false;
};

VolcanoLayer makeVolcanoLayer(bool showVolcanoes = true);

// Replaces the active markers with one cone and glow per event; `activeVolcanoNumbers` becomes
// their volcano numbers.
void setActiveVolcanoes(VolcanoLayer& layer, std::span<const VolcanoEvent> events);

// Draws every catalogue volcano not erupting now as a dormant cone, replacing any earlier set.
// Nothing changes when there is none to draw.
void buildDormantVolcanoes(VolcanoLayer& layer, const VolcanoCatalogue& catalogue);

// Places every marker for marker scale s and eased morph m; does nothing while the group is hidden,
// without records, or when s, m and the headset state are those of the last pass. True when it
// moved anything.
bool updateVolcanoScale(VolcanoLayer& layer, double s, double m, bool inXr = false);
// The next scale pass places every marker again.
void invalidateVolcanoScale(VolcanoLayer& layer);

} // namespace layers
