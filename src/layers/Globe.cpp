/*
 * Builds the globe group's children once and afterwards only re-tunes their opacity, visibility
 * and scale through the nodes kept in GlobeNodes. makeGlobe creates each mesh, adds it to the
 * group and registers the surface geometries with the morph registry. The Earth texture takes a
 * separate path: decodeEarthTexture produces it, and applyEarthTexture needs the skin that
 * makeGlobe created. All line materials collect in globe.lines, so applyMorphResult and
 * setLineBackDarken reach the graticule, coastline and plate-boundary lines at once.
 */
#include "layers/Globe.h"

#include "geo/DrawOrder.h"
#include "layers/Atmosphere.h"
#include "layers/Graticule.h"

#include "host/EmbeddedFiles.h"

#include <QBuffer>
#include <QDebug>
#include <QImage>
#include <QImageReader>

namespace layers {

namespace {

// The globe radius as a float, used by every sphere built here.
constexpr float R = float(geo::EARTH_RADIUS);
// The prism body's opacity is globe opacity × this factor × eased morph. At globe opacity 0.25 and
// full morph that gives 0.25 × 0.55 × 1 = 0.1375.
constexpr double PRISM_OPACITY_FACTOR = 0.55;
// The skin sphere sits at R × 1.001, so it lies just outside the ocean sphere of radius R rather
// than on it.
constexpr float SKIN_SCALE = 1.001f;

using gfx::rgb;

// The ocean sphere's look, shared by the prism body.
gfx::MaterialPtr makeOceanMaterial(const char* name, double opacity)
{
    // The material is translucent with no depth writes, so it tints what lies behind it without
    // blocking later draws. Double-sided drawing also renders the inside faces of the sphere or
    // prism.
    auto material = gfx::makeMaterial(gfx::Material::Phong, rgb(0x0c0e11));
    material->name = name;
    material->shininess = 4;
    material->specular = rgb(0x16181b);
    material->transparent = true;
    material->opacity = float(opacity);
    material->depthWrite = false;
    material->side = gfx::Material::Double;
    return material;
}

// Box FLAT_W × FLAT_H × FLAT_DEPTH_BASE from z = 0 back to z = −FLAT_DEPTH_BASE, one quad a face.
gfx::GeometryPtr makePrismGeometry()
{
    // Half extents centre the box on x and y. d is negative because the prism reaches back from
    // the map face at z = 0.
    const float w = float(geo::FLAT_W) / 2, h = float(geo::FLAT_H) / 2, d = -float(geo::FLAT_DEPTH_BASE);
    struct Face
    {
        QVector3D normal, corners[4];
    };
    const Face faces[] = {
        {{0, 0, 1}, {{-w, -h, 0}, {w, -h, 0}, {w, h, 0}, {-w, h, 0}}},
        {{0, 0, -1}, {{w, -h, d}, {-w, -h, d}, {-w, h, d}, {w, h, d}}},
        {{1, 0, 0}, {{w, -h, 0}, {w, -h, d}, {w, h, d}, {w, h, 0}}},
        {{-1, 0, 0}, {{-w, -h, d}, {-w, -h, 0}, {-w, h, 0}, {-w, h, d}}},
        {{0, 1, 0}, {{-w, h, 0}, {w, h, 0}, {w, h, d}, {-w, h, d}}},
        {{0, -1, 0}, {{-w, -h, d}, {w, -h, d}, {w, -h, 0}, {-w, -h, 0}}},
    };
    std::vector<float> positions, normals;
    std::vector<std::uint32_t> index;
    for (const Face& face : faces) {
        // base is the first vertex index of this face. Each face gets its own four vertices so it
        // keeps a flat normal, and faces start at 0, 4, 8 and so on. The quad is split into
        // triangles (0,1,2) and (0,2,3).
        const auto base = std::uint32_t(positions.size() / 3);
        for (const QVector3D& c : face.corners) {
            positions.insert(positions.end(), {c.x(), c.y(), c.z()});
            normals.insert(normals.end(), {face.normal.x(), face.normal.y(), face.normal.z()});
        }
        index.insert(index.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    auto geometry = std::make_shared<gfx::Geometry>();
    geometry->setAttribute("position", std::move(positions), 3);
    geometry->setAttribute("normal", std::move(normals), 3);
    geometry->setIndex(std::move(index));
    return geometry;
}

gfx::GeometryPtr makePrismEdgeGeometry()
{
    const float w = float(geo::FLAT_W) / 2, h = float(geo::FLAT_H) / 2, d = -float(geo::FLAT_DEPTH_BASE);
    std::vector<float> positions;
    auto edge = [&](QVector3D a, QVector3D b) {
        positions.insert(positions.end(), {a.x(), a.y(), a.z(), b.x(), b.y(), b.z()});
    };
    // Four edges go round the front at z = 0 and four round the back at z = d. Then four depth
    // edges join the corners: 12 edges in all, 24 vertices.
    for (float z : {0.0f, d}) {
        edge({-w, -h, z}, {w, -h, z});
        edge({w, -h, z}, {w, h, z});
        edge({w, h, z}, {-w, h, z});
        edge({-w, h, z}, {-w, -h, z});
    }
    for (float x : {-w, w})
        for (float y : {-h, h})
            edge({x, y, 0}, {x, y, d});
    auto geometry = std::make_shared<gfx::Geometry>();
    geometry->setAttribute("position", std::move(positions), 3);
    return geometry;
}

// Only the front faces are drawn, so the skin covers just the near half seen from outside.
gfx::NodePtr makeSkin(gfx::TexturePtr texture, double opacity)
{
    auto material = gfx::makeMaterial(gfx::Material::Basic, rgb(0x8c8c8c));
    material->name = "earthSkin";
    material->map = std::move(texture);
    material->transparent = true;
    material->opacity = float(opacity);
    material->depthWrite = false;
    material->side = gfx::Material::Front;
    auto skin = gfx::makeMesh(gfx::makeSphereGeometry(R * SKIN_SCALE, 96, 96), material);
    skin->name = "earthSkin";
    skin->renderOrder = geo::BAND_SKINS.renderOrder;
    return skin;
}

} // namespace

gfx::TexturePtr decodeEarthTexture()
{
    std::optional<QByteArray> bytes = host::readEmbeddedFile(EARTH_IMAGE_PATH);
    // A file that cannot be read, or an image that does not decode, gives a null texture.
    if (!bytes) return nullptr;
    // Read as JPEG only: left to guess, the reader loads every image plugin to ask each of them.
    QBuffer buffer(&*bytes);
    QImageReader reader(&buffer, "jpg");
    reader.setAutoDetectImageFormat(false);
    QImage image = reader.read();
    if (image.isNull()) return nullptr;
    auto texture = gfx::makeTexture(std::move(image));
    // The image wraps around the sphere: its left and right edges meet at the seam.
    texture->wrapS = gfx::Texture::Repeat;
    // The globe is mostly seen at an angle toward its rim.
    texture->maxAnisotropy = EARTH_TEXTURE_ANISOTROPY;
    gfx::prepareTexture(*texture);
    return texture;
}

bool applyEarthTexture(Globe& globe, gfx::TexturePtr texture)
{
    // A null texture leaves earthTextureLoaded false and the skin invisible, because nothing below
    // runs.
    if (!texture) {
        qWarning().noquote() << QStringLiteral("Earth texture unavailable");
        return false;
    }
    GlobeNodes& n = globe.nodes;
    n.earthSkin->material->map = std::move(texture);
    n.earthTextureLoaded = true;
    // This re-applies the stored opacity now that the flag is set. Earlier setEarthTexture calls
    // only recorded their value, so a setting changed before the image arrived takes effect here.
    setEarthTexture(globe, globe.earthTexOpacity);
    return true;
}

Globe makeGlobe(gfx::NodePtr globeGroup, geo::MorphRegistry& registry, const GlobeSettings& settings,
                double easedMorph)
{
    Globe globe;
    globe.globeOpacity = settings.globeOpacity;
    globe.earthTexOpacity = settings.earthTexOpacity;
    globe.lines.backDarken = settings.backDarken;
    globe.lines.flatMorph = easedMorph;
    GlobeNodes& n = globe.nodes;
    n.group = std::move(globeGroup);
    // A default depth scale, since only the map face matters for surface geometry.
    const geo::DepthScale face;

    n.globeMesh =
        gfx::makeMesh(gfx::makeSphereGeometry(R, 96, 96), makeOceanMaterial("globe", settings.globeOpacity));
    n.globeMesh->name = "globeMesh";
    n.globeMesh->renderOrder = geo::BAND_GLOBE_BODY.renderOrder;
    n.group->add(n.globeMesh);
    geo::registerSphereSurfaceMorph(registry, face, n.globeMesh->geometry, easedMorph);

    // The skin stays hidden until its texture is decoded and given to applyEarthTexture.
    n.earthTextureLoaded = false;
    // The skin starts with no texture and opacity 0. applyEarthTexture later supplies both.
    n.earthSkin = makeSkin(nullptr, 0.0);
    n.earthSkin->visible = false;
    n.group->add(n.earthSkin);
    geo::registerSphereSurfaceMorph(registry, face, n.earthSkin->geometry, easedMorph);

    n.atmosphere = gfx::makeMesh(gfx::makeSphereGeometry(R * float(ATMOSPHERE_SCALE), 128, 128),
                                 makeAtmosphereRimMaterial());
    n.atmosphere->name = "atmosphere";
    n.atmosphere->renderOrder = geo::BAND_ATMOSPHERE.renderOrder;
    n.group->add(n.atmosphere);
    n.halo = gfx::makeMesh(gfx::makeSphereGeometry(R * float(HALO_SCALE), 96, 64), makeHaloMaterial());
    n.halo->name = "halo";
    n.halo->renderOrder = geo::BAND_ATMOSPHERE.renderOrder;
    n.group->add(n.halo);

    // The prism starts hidden at opacity 0. applyMorphResult and setGlobeOpacity raise it as the
    // flat map appears.
    n.prismMesh = gfx::makeMesh(makePrismGeometry(), makeOceanMaterial("prism", 0));
    n.prismMesh->name = "prismMesh";
    n.prismMesh->renderOrder = geo::BAND_GLOBE_BODY.renderOrder;
    n.prismMesh->visible = false;
    n.group->add(n.prismMesh);
    auto edgeMaterial = gfx::makeMaterial(gfx::Material::Line, rgb(0x4fd1ff));
    edgeMaterial->name = "prismEdges";
    edgeMaterial->transparent = true;
    edgeMaterial->opacity = 0;
    edgeMaterial->depthWrite = false;
    n.prismEdges = gfx::makeLines(makePrismEdgeGeometry(), edgeMaterial);
    n.prismEdges->name = "prismEdges";
    n.prismEdges->renderOrder = geo::BAND_OUTLINES.renderOrder;
    n.prismEdges->visible = false;
    n.group->add(n.prismEdges);

    // The graticule material joins globe.lines here, so later morph and darkening updates reach
    // it.
    n.graticule = buildGraticule(globe.lines, registry, easedMorph, settings.showGraticule);
    n.group->add(n.graticule);

    globe.coasts = makeCoastlines(settings.showContinents);
    n.group->add(globe.coasts.group);
    // Only level 0, the coarsest coastlines, is loaded at build time.
    loadCoastlines(globe.coasts, 0, globe.lines, registry, easedMorph);

    globe.plates = loadPlateBoundaries(readPlateBoundaries(), globe.lines, registry, easedMorph,
                                       settings.showPlateBoundaries);
    n.group->add(globe.plates.group);
    return globe;
}

void setAtmosphereOpacity(GlobeNodes& nodes, double opacity)
{
    // This writes the shader `opacity` uniform, not Material::opacity. Null nodes are skipped.
    for (const auto& node : {nodes.atmosphere, nodes.halo})
        if (node) node->material->uniforms["opacity"] = float(opacity);
}

void applyMorphResult(Globe& globe, const geo::MorphVisuals& look)
{
    GlobeNodes& n = globe.nodes;
    setAtmosphereOpacity(n, look.atmosphereOpacity);
    n.atmosphere->visible = look.atmosphereVisible;
    n.halo->visible = look.atmosphereVisible;
    n.prismMesh->visible = look.prismVisible;
    // This and setGlobeOpacity both write the prism body's opacity, so whichever ran last decides
    // it.
    n.prismMesh->material->opacity = float(look.prismOpacity);
    n.prismEdges->visible = look.edgesVisible;
    n.prismEdges->material->opacity = float(look.edgesOpacity);
    setLineFlatMorph(globe.lines, look.easedMorph);
}

void scalePrism(GlobeNodes& nodes, double z)
{
    // The box runs from z = 0 back to −FLAT_DEPTH_BASE, so scaling z keeps the map face in place
    // and moves only the back. For example, z = 2 puts the back face at −2 × FLAT_DEPTH_BASE.
    for (const auto& node : {nodes.prismMesh, nodes.prismEdges})
        if (node) node->scale = QVector3D(1, 1, float(z));
}

void setGlobeOpacity(Globe& globe, double v, double easedMorph)
{
    globe.globeOpacity = v;
    globe.nodes.globeMesh->material->opacity = float(v);
    // Example: v = 0.25 at eased morph 0.5 gives 0.25 × 0.55 × 0.5 ≈ 0.069. At morph 0 the prism
    // body is fully transparent.
    globe.nodes.prismMesh->material->opacity = float(v * PRISM_OPACITY_FACTOR * easedMorph);
}

void setEarthTexture(Globe& globe, double v)
{
    globe.earthTexOpacity = v;
    // The value is stored even before the image is in, so applyEarthTexture can apply it later.
    if (!globe.nodes.earthTextureLoaded) return;
    globe.nodes.earthSkin->material->opacity = float(v);
    // At 0 the skin is hidden outright rather than drawn fully transparent.
    globe.nodes.earthSkin->visible = v > 0;
}

void setLineBackDarken(Globe& globe, double v)
{
    setBackDarken(globe.lines, v);
}

} // namespace layers
