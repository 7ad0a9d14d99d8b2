/*
 * Turns a parsed plate-boundary set into a globe group holding one morphing line node. A parse
 * failure is logged and replaced by an empty set, so the group is built in every case, with its
 * visibility taken from the caller's flag.
 */
#include "layers/PlateBoundaries.h"

#include "geo/DrawOrder.h"

#include "host/EmbeddedFiles.h"

#include <QDebug>

namespace layers {

PlateBoundaryCollection readPlateBoundaries(const QString& servedPath)
{
    const std::optional<QByteArray> bytes = host::readEmbeddedFile(servedPath);
    if (!bytes) return base::fail(QStringLiteral("file not found"));
    return parsePlateBoundaries(*bytes);
}

PlateBoundaries loadPlateBoundaries(PlateBoundaryCollection collection, FacingShadedMaterials& materials,
                                    geo::MorphRegistry& registry, double easedMorph, bool showPlateBoundaries)
{
    PlateBoundaries plates;
    plates.group = gfx::makeGroup("plateBoundaries");
    plates.group->renderOrder = geo::BAND_PLATE_BOUNDARIES.groupOrder;
    plates.group->visible = showPlateBoundaries;
    if (!collection.ok())
        qWarning().noquote() << QStringLiteral("Plate boundaries unavailable: %1").arg(collection.error());
    // An empty set still yields a usable group, with lineCount 0 and no line node.
    PlateBoundarySet set = std::move(collection).toOptional().value_or(PlateBoundarySet{});

    LinePoints points;
    const GeoLines& lines = set.lines;
    for (std::size_t i = 0; i < lines.lineCount(); ++i) {
        const auto line = lines.line(i);
        if (line.size() < 4) continue;
        pushGeoLine(line, false, PLATE_BOUNDARY_HEIGHT, points);
        ++plates.lineCount;
    }
    // No node is made when no line added points, so the group may stay childless.
    if (points.vertexCount() > 0) {
        auto node = makeMorphingLineFromPts(std::move(points), makePlateBoundaryMaterial(materials), registry,
                                            easedMorph);
        node->name = "plateBoundaryLines";
        plates.group->add(node);
    }
    // Moved only after the loop, because `lines` refers into `set`.
    plates.collection = std::move(set);
    return plates;
}

} // namespace layers
