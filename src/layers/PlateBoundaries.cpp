#include "layers/PlateBoundaries.h"

#include "layers/DrawOrder.h"

#include "host/EmbeddedFiles.h"

namespace layers {

PlateBoundaryCollection readPlateBoundaries(const QString& servedPath)
{
    const std::optional<QByteArray> bytes = host::readEmbeddedFile(servedPath);
    if (!bytes) {
        PlateBoundaryCollection empty;
        empty.error = QStringLiteral("file not found");
        return empty;
    }
    return parsePlateBoundaries(*bytes);
}

PlateBoundaries loadPlateBoundaries(PlateBoundaryCollection collection, FacingShadedMaterials& materials,
                                    geo::MorphRegistry& registry, double easedMorph, bool showPlateBoundaries,
                                    const LayerHooks& hooks)
{
    PlateBoundaries plates;
    plates.group = gfx::makeGroup("plateBoundaries");
    plates.group->renderOrder = BAND_PLATE_BOUNDARIES.groupOrder;
    plates.group->visible = showPlateBoundaries;
    if (!collection.ok() && hooks.warn)
        hooks.warn(QStringLiteral("Plate boundaries unavailable: %1").arg(collection.error));

    LinePoints points;
    const GeoLines& lines = collection.lines;
    for (std::size_t i = 0; i < lines.lineCount(); ++i) {
        const auto line = lines.line(i);
        if (line.size() < 4) continue;
        pushGeoLine(line, false, PLATE_BOUNDARY_HEIGHT, points);
        ++plates.lineCount;
    }
    if (points.vertexCount() > 0) {
        auto node = makeMorphingLineFromPts(std::move(points), makePlateBoundaryMaterial(materials), registry,
                                            easedMorph);
        node->name = "plateBoundaryLines";
        plates.group->add(node);
    }
    plates.collection = std::move(collection);

    const auto count = qulonglong(plates.lineCount);
    if (hooks.setStatus)
        hooks.setStatus(QStringLiteral("status_plateboundaries"), {{QStringLiteral("count"), count}});
    if (hooks.bootOk)
        hooks.bootOk(QStringLiteral("plate boundaries"), QStringLiteral("%1 segments").arg(count));
    return plates;
}

} // namespace layers
