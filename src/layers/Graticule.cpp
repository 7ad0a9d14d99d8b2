/*
 * Builds the 10° grid as one morphing line object. graticulePoints samples each meridian and
 * parallel every 2° into a single LinePoints. buildGraticule wraps those points with a material
 * added to the shared facing-shaded list.
 */
#include "layers/Graticule.h"

#include "geo/DrawOrder.h"

namespace layers {

LinePoints graticulePoints()
{
    LinePoints points;
    std::vector<double> line;
    // 36 meridians from −180° to 170°, each an open line of 91 points from pole to pole.
    for (int lon = -180; lon < 180; lon += 10) {
        line.clear();
        for (int lat = -90; lat <= 90; lat += 2)
            line.insert(line.end(), {double(lon), double(lat)});
        pushGeoLine(line, false, GRATICULE_HEIGHT, points);
    }
    // 17 parallels. Longitude runs to +180° inclusive, so each open 181-point line ends where it
    // began.
    for (int lat = -80; lat <= 80; lat += 10) {
        line.clear();
        for (int lon = -180; lon <= 180; lon += 2)
            line.insert(line.end(), {double(lon), double(lat)});
        pushGeoLine(line, false, GRATICULE_HEIGHT, points);
    }
    return points;
}

gfx::NodePtr buildGraticule(FacingShadedMaterials& materials, geo::MorphRegistry& registry, double easedMorph,
                            bool showGraticule)
{
    auto group = gfx::makeGroup("graticule");
    group->renderOrder = geo::BAND_GRATICULE.groupOrder;
    group->visible = showGraticule;
    auto lines =
        makeMorphingLineFromPts(graticulePoints(), makeGraticuleMaterial(materials), registry, easedMorph);
    lines->name = "graticuleLines";
    group->add(lines);
    return group;
}

} // namespace layers
