/*
 * Draws small scenes through the GlScene fixture and checks pixels of the read-back image against
 * expected colours within a tolerance. Each test adds nodes under scene.root, then calls frame()
 * to draw and get a SIZE x SIZE image. Alternatively, render() returns the frame's statistics and
 * target.toImage() reads what was just drawn without drawing again. Pixels are sampled at the
 * centre, at corners, or at pixelOf(point), which gives the pixel a world point lands on. Several
 * tests edit a material, geometry, light set or renderer setting between frames to check that the
 * next frame follows the change.
 */
#include "GlScene.h"

namespace {

// Colour every pixel not covered by geometry is expected to keep; its channels are red 5, green 7
// and blue 13, the values the additive test adds onto.
const QColor BACKGROUND("#05070d");

// Basic material of a flat colour; the tests expect covered pixels to show exactly that colour, so
// {1, 0, 0} reads back as Qt::red.
gfx::MaterialPtr unlit(QVector3D color)
{
    return gfx::makeMaterial(gfx::Material::Basic, color);
}

using RenderTest = GlScene;

// Each instance placed at its own offset, in its own colour.
const char* const INSTANCED_VERTEX =
    "in vec3 instanceOffset;\n"
    "in vec3 instanceColor;\n"
    "out vec3 vColor;\n"
    "void main() {\n"
    "    vColor = instanceColor;\n"
    "    gl_Position = projectionMatrix * modelViewMatrix * vec4(position + instanceOffset, 1.0);\n"
    "}\n";

// A 1 x 1 plane at the origin covers the centre pixel but leaves the corners at the background
// colour.
TEST_F(RenderTest, UnlitMeshInFrontOfTheBackground)
{
    scene.root->add(gfx::makeMesh(gfx::makePlaneGeometry(1, 1), unlit({1, 0, 0})));
    const QImage image = frame();
    // Checking the size first makes sure the later pixel reads fall inside the image.
    ASSERT_EQ(image.size(), QSize(SIZE, SIZE));
    EXPECT_TRUE(colourNear(image.pixelColor(SIZE / 2, SIZE / 2), Qt::red));
    EXPECT_TRUE(colourNear(image.pixelColor(0, 0), BACKGROUND));
    EXPECT_TRUE(colourNear(image.pixelColor(SIZE - 1, SIZE - 1), BACKGROUND));
}

TEST_F(RenderTest, MultisampledTargetResolvesToTheSameImage)
{
    // Re-creates the render target with 4 samples; the image read back from it must show the same
    // colours as the single-sampled test above.
    ASSERT_TRUE(target.create(QSize(SIZE, SIZE), 4));
    scene.root->add(gfx::makeMesh(gfx::makePlaneGeometry(1, 1), unlit({1, 0, 0})));
    const QImage image = frame();
    EXPECT_TRUE(colourNear(image.pixelColor(SIZE / 2, SIZE / 2), Qt::red));
    EXPECT_TRUE(colourNear(image.pixelColor(0, 0), BACKGROUND));
}

TEST_F(RenderTest, InstancedCustomShaderPlacesQuadsByInstanceOffset)
{
    auto geometry = gfx::makePlaneGeometry(0.3f, 0.3f);
    // Three floats per instance give two instances, one at (-1, 0.5) and one at (1, -0.5); the
    // small quads leave the centre empty.
    geometry->setInstanceAttribute("instanceOffset", {-1, 0.5f, 0, 1, -0.5f, 0}, 3);
    geometry->setInstanceAttribute("instanceColor", {0, 1, 0, 0, 0, 1}, 3);
    auto material = gfx::makeShaderMaterial(INSTANCED_VERTEX,
                                            "in vec3 vColor;\n"
                                            "uniform float gain;\n"
                                            "void main() { fragColor = vec4(vColor * gain, 1.0); }\n",
                                            {{"gain", 1.0f}});
    auto mesh = gfx::makeInstancedMesh(geometry, material);
    // Culling is turned off so that the test depends only on where the offsets place the quads.
    mesh->frustumCulled = false;
    scene.root->add(mesh);

    // The sample points are the two instance offsets, where each quad's centre lands.
    const QPoint first = pixelOf({-1, 0.5f, 0}), second = pixelOf({1, -0.5f, 0});
    QImage image = frame();
    EXPECT_TRUE(colourNear(image.pixelColor(first), Qt::green));
    EXPECT_TRUE(colourNear(image.pixelColor(second), Qt::blue));
    EXPECT_TRUE(colourNear(image.pixelColor(SIZE / 2, SIZE / 2), BACKGROUND));

    // Limiting the count to one draws only the first instance. A gain of 0.5 takes effect without
    // recompiling and halves its green: 0.5 * 255 is about 128.
    geometry->instanceCount = 1;
    material->uniforms["gain"] = 0.5f;
    image = frame();
    EXPECT_TRUE(colourNear(image.pixelColor(first), QColor(0, 128, 0)));
    EXPECT_TRUE(colourNear(image.pixelColor(second), BACKGROUND));
}

// One vertex pair drawn once per instance: each instance's line runs from its own offset upwards.
TEST_F(RenderTest, InstancedLinesDrawOnePairPerInstance)
{
    auto geometry = std::make_shared<gfx::Geometry>();
    // A single segment from (0, 0, 0) to (0, 1, 0); an offset with y = -0.5 makes it run from y
    // -0.5 to 0.5, so y = 0 lies on it.
    geometry->setAttribute("position", {0, 0, 0, 0, 1, 0}, 3);
    geometry->setInstanceAttribute("instanceOffset", {-1, -0.5f, 0, 1, -0.5f, 0}, 3);
    auto material = gfx::makeShaderMaterial(
        "in vec3 instanceOffset;\n"
        "void main() {\n"
        "    gl_Position = projectionMatrix * modelViewMatrix * vec4(position + instanceOffset, 1.0);\n"
        "}\n",
        "void main() { fragColor = vec4(1.0, 1.0, 0.0, 1.0); }\n", {});
    auto lines = gfx::makeInstancedLines(geometry, material);
    lines->frustumCulled = false;
    scene.root->add(lines);

    const QPoint first = pixelOf({-1, 0, 0}), second = pixelOf({1, 0, 0});
    QImage image = frame();
    EXPECT_TRUE(colourNear(image.pixelColor(first), Qt::yellow));
    EXPECT_TRUE(colourNear(image.pixelColor(second), Qt::yellow));
    EXPECT_TRUE(colourNear(image.pixelColor(SIZE / 2, SIZE / 2), BACKGROUND));

    geometry->instanceCount = 1;
    image = frame();
    EXPECT_TRUE(colourNear(image.pixelColor(first), Qt::yellow));
    EXPECT_TRUE(colourNear(image.pixelColor(second), BACKGROUND));

    // With a count of zero no line is drawn, so the first offset's pixel shows the background.
    geometry->instanceCount = 0;
    EXPECT_TRUE(colourNear(frame().pixelColor(first), BACKGROUND)) << "no instance, no draw";
}

// Lines that read the instance data of a mesh: both follow one edit of the mesh's buffer, the
// lines' own attribute wins over a shared one of the same name, and each buffer is uploaded once.
TEST_F(RenderTest, SharedInstancesDrawFromTheSourcesBuffers)
{
    auto quads = gfx::makePlaneGeometry(0.2f, 0.2f);
    quads->setInstanceAttribute("instanceOffset", {-1, 0.5f, 0, 1, 0.5f, 0}, 3);
    quads->setInstanceAttribute("instanceColor", {0, 1, 0, 0, 1, 0}, 3);
    auto lineGeometry = std::make_shared<gfx::Geometry>();
    // The segment runs from y -1 to -0.3, which an offset of y 0.5 turns into -0.5 to 0.2; the
    // sample at y -0.1 therefore lies on each line, below its quad.
    lineGeometry->setAttribute("position", {0, -1, 0, 0, -0.3f, 0}, 3);
    // From here on, the lines read the quads' instance attributes; two offset elements give a
    // capacity of two.
    lineGeometry->shareInstances(quads);
    EXPECT_EQ(lineGeometry->instanceCapacity(), 2);

    // Both materials pass instanceColor through as vColor, so lines that have no colour of their
    // own take the quads' green.
    const char* fragment = "in vec3 vColor;\nvoid main() { fragColor = vec4(vColor, 1.0); }\n";
    auto mesh = gfx::makeInstancedMesh(quads, gfx::makeShaderMaterial(INSTANCED_VERTEX, fragment, {}));
    auto lines =
        gfx::makeInstancedLines(lineGeometry, gfx::makeShaderMaterial(INSTANCED_VERTEX, fragment, {}));
    for (const auto& node : {mesh, lines}) {
        node->frustumCulled = false;
        scene.root->add(node);
    }

    QImage image = frame();
    EXPECT_TRUE(colourNear(image.pixelColor(pixelOf({-1, 0.5f, 0})), Qt::green));
    EXPECT_TRUE(colourNear(image.pixelColor(pixelOf({-1, -0.1f, 0})), Qt::green)) << "the left line";
    EXPECT_TRUE(colourNear(image.pixelColor(pixelOf({1, -0.1f, 0})), Qt::green)) << "the right line";

    // One edit of the source moves the quad and its line.
    quads->attribute("instanceOffset")->data[0] = -0.5f;
    quads->markDirty("instanceOffset");
    // The one edited offset buffer feeds both the mesh and the lines but counts as a single
    // upload.
    EXPECT_EQ(render().bufferUploads, 1) << "the shared buffer is uploaded once";
    image = target.toImage();
    EXPECT_TRUE(colourNear(image.pixelColor(pixelOf({-0.5f, 0.5f, 0})), Qt::green));
    EXPECT_TRUE(colourNear(image.pixelColor(pixelOf({-0.5f, -0.1f, 0})), Qt::green));
    // The left line's old place is now empty, so the line moved together with its quad.
    EXPECT_TRUE(colourNear(image.pixelColor(pixelOf({-1, -0.1f, 0})), BACKGROUND));

    // The lines' own colour wins; a changed layout of the source is bound afresh.
    lineGeometry->setInstanceAttribute("instanceColor", {1, 0, 0, 1, 0, 0}, 3);
    // Setting the array anew replaces the source's attribute. The second instance moves to x 0.5,
    // and the lines must bind the new buffer.
    quads->setInstanceAttribute("instanceOffset", {-1, 0.5f, 0, 0.5f, 0.5f, 0}, 3);
    image = frame();
    // The quad keeps the source's green while the line below it takes its own red, so its own
    // attribute overrides the shared one.
    EXPECT_TRUE(colourNear(image.pixelColor(pixelOf({-1, 0.5f, 0})), Qt::green));
    EXPECT_TRUE(colourNear(image.pixelColor(pixelOf({-1, -0.1f, 0})), Qt::red));
    EXPECT_TRUE(colourNear(image.pixelColor(pixelOf({0.5f, -0.1f, 0})), Qt::red));
    EXPECT_TRUE(colourNear(image.pixelColor(pixelOf({1, -0.1f, 0})), BACKGROUND));

    lineGeometry->shareInstances(nullptr);
    // Without a source, capacity comes from the lines' own instanceColor, which still has two
    // elements.
    EXPECT_EQ(lineGeometry->instanceCapacity(), 2) << "its own colour alone";
    // Three floats leave one offset element in the source.
    quads->attribute("instanceOffset")->data.resize(3);
    quads->markDirty("instanceOffset");
    lineGeometry->shareInstances(quads);
    // The lines' own attribute has two elements and the source has one; the smallest, 1, is the
    // capacity.
    EXPECT_EQ(lineGeometry->instanceCapacity(), 1) << "the smallest count, the source's included";
}

// Bytes read as 0..1: a colour in four bytes an instance reaches the shader as the same colour as
// its floats would; an in-place edit is uploaded after markDirty.
TEST_F(RenderTest, ByteAttributesReachTheShaderAsZeroToOne)
{
    auto quads = gfx::makePlaneGeometry(0.2f, 0.2f);
    quads->setInstanceAttribute("instanceOffset", {-1, 0, 0, 1, 0, 0}, 3);
    // Eight bytes at four per instance give two colours: (255, 0, 0, 255) and (0, 128, 0, 64).
    ASSERT_TRUE(quads->setInstanceByteAttribute("instanceColor", {255, 0, 0, 255, 0, 128, 0, 64}, 4));
    // Three bytes cannot form a whole 4-byte element, so the call reports failure.
    EXPECT_FALSE(quads->setInstanceByteAttribute("bad", {1, 2, 3}, 4)) << "not whole elements";
    EXPECT_EQ(quads->instanceCapacity(), 2);
    const char* vertex =
        "in vec3 instanceOffset;\n"
        "in vec4 instanceColor;\n"
        "out vec4 vColor;\n"
        "void main() {\n"
        "    vColor = instanceColor;\n"
        "    gl_Position = projectionMatrix * modelViewMatrix * vec4(position + instanceOffset, 1.0);\n"
        "}\n";
    // Alpha is added into blue so the test can see it: the first instance gives (255, 0, 0) plus
    // blue 1.0, which is (255, 0, 255). The second gives (0, 128, 0) plus 64/255 blue, which is
    // (0, 128, 64).
    const char* fragment = "in vec4 vColor;\nvoid main() { fragColor = vec4(vColor.rgb, 1.0) + vec4(0.0, "
                           "0.0, vColor.a, 0.0); }\n";
    auto mesh = gfx::makeInstancedMesh(quads, gfx::makeShaderMaterial(vertex, fragment, {}));
    mesh->frustumCulled = false;
    scene.root->add(mesh);

    QImage image = frame();
    EXPECT_TRUE(colourNear(image.pixelColor(pixelOf({-1, 0, 0})), QColor(255, 0, 255)));
    EXPECT_TRUE(colourNear(image.pixelColor(pixelOf({1, 0, 0})), QColor(0, 128, 64)));

    // Byte 4 is the red channel of the second instance, the first byte of its 4-byte element.
    quads->attribute("instanceColor")->bytes[4] = 255;
    quads->markDirty("instanceColor");
    image = frame();
    // With red set to 255 after markDirty, the second quad becomes (255, 128, 64).
    EXPECT_TRUE(colourNear(image.pixelColor(pixelOf({1, 0, 0})), QColor(255, 128, 64)));
}

TEST_F(RenderTest, AdditiveBlendingSumsOnTopOfTheBackground)
{
    // Two coplanar planes, each adding 0.4 red.
    for (int i = 0; i < 2; ++i) {
        auto material = unlit({0.4f, 0, 0});
        material->blending = gfx::Material::Additive;
        // Without depth writes, the first plane leaves no depth that could reject the coplanar
        // second one.
        material->depthWrite = false;
        scene.root->add(gfx::makeMesh(gfx::makePlaneGeometry(1, 1), material));
    }
    const QImage image = frame();
    // 5 + 2 * 0.4 * 255 in red; green and blue keep the background.
    EXPECT_TRUE(colourNear(image.pixelColor(SIZE / 2, SIZE / 2), QColor(5 + 204, 7, 13)));
}

TEST_F(RenderTest, TransparentMaterialBlendsWithStraightAlpha)
{
    auto material = unlit({1, 1, 1});
    material->transparent = true;
    material->opacity = 0.5f;
    scene.root->add(gfx::makeMesh(gfx::makePlaneGeometry(1, 1), material));
    const QImage image = frame();
    // Straight alpha mixes half white with half background: red 127.5 + 2.5 is 130, green 127.5 +
    // 3.5 is 131, blue 127.5 + 6.5 is 134.
    EXPECT_TRUE(colourNear(image.pixelColor(SIZE / 2, SIZE / 2), QColor(130, 131, 134)));
}

TEST_F(RenderTest, DepthTestHidesFartherOpaqueMesh)
{
    auto near = gfx::makeMesh(gfx::makePlaneGeometry(1, 1), unlit({0, 1, 0}));
    // Moved one unit along z, which the test expects to put it in front of the other plane.
    near->position = {0, 0, 1};
    auto far = gfx::makeMesh(gfx::makePlaneGeometry(1, 1), unlit({1, 0, 0}));
    far->renderOrder = 1; // drawn last, still behind
    scene.root->add(near);
    scene.root->add(far);
    EXPECT_TRUE(colourNear(frame().pixelColor(SIZE / 2, SIZE / 2), Qt::green));
}

TEST_F(RenderTest, FaceCullingFollowsTheSide)
{
    auto material = unlit({1, 0, 0});
    auto mesh = gfx::makeMesh(gfx::makePlaneGeometry(1, 1), material);
    // Rotating 180 degrees about y turns the plane's back towards the camera.
    mesh->quaternion = QQuaternion::fromAxisAndAngle(0, 1, 0, 180); // back face towards the camera
    scene.root->add(mesh);
    struct Case
    {
        gfx::Material::Side side;
        QColor expected;
    };
    // Culling front faces hides the turned plane, while Back and Double draw it. The same material
    // is edited between frames without any other step.
    for (const Case c : {Case{gfx::Material::Front, BACKGROUND}, Case{gfx::Material::Back, Qt::red},
                         Case{gfx::Material::Double, Qt::red}}) {
        material->side = c.side;
        EXPECT_TRUE(colourNear(frame().pixelColor(SIZE / 2, SIZE / 2), c.expected)) << int(c.side);
    }
}

TEST_F(RenderTest, TextureMapIsUprightWithVUp)
{
    // In a QImage, row 0 is the top, so green is meant to appear on the upper half of the plane.
    QImage image(2, 2, QImage::Format_RGB32);
    image.setPixelColor(0, 0, Qt::green); // top row
    image.setPixelColor(1, 0, Qt::green);
    image.setPixelColor(0, 1, Qt::blue);
    image.setPixelColor(1, 1, Qt::blue);
    auto texture = gfx::makeTexture(image);
    // Nearest filtering without mipmaps keeps the two rows as pure colours with no blending at the
    // boundary.
    texture->minFilter = texture->magFilter = gfx::Texture::Nearest;
    texture->generateMipmaps = false;
    auto material = unlit({1, 1, 1});
    material->map = texture;
    scene.root->add(gfx::makeMesh(gfx::makePlaneGeometry(2, 2), material));
    const QImage result = frame();
    EXPECT_TRUE(colourNear(result.pixelColor(pixelOf({0, 0.5f, 0})), Qt::green));
    EXPECT_TRUE(colourNear(result.pixelColor(pixelOf({0, -0.5f, 0})), Qt::blue));
}

TEST_F(RenderTest, PhongFollowsTheDirectionalLight)
{
    auto material = gfx::makeMaterial(gfx::Material::Phong, {1, 1, 1});
    material->specular = {0, 0, 0};
    scene.root->add(gfx::makeMesh(gfx::makeSphereGeometry(1, 32, 16), material));
    // The centre pixel faces along z. Ambient 0.2 plus directional 0.8 of white gives full white.
    scene.lights = {gfx::ambientLight(Qt::white, 0.2f), gfx::directionalLight(Qt::white, 0.8f, {0, 0, 1})};
    EXPECT_TRUE(colourNear(frame().pixelColor(SIZE / 2, SIZE / 2), Qt::white, 3)) << "lit face";
    // Pointing the light the other way leaves only ambient: 0.2 * 255 is 51.
    scene.lights[1].position = {0, 0, -1};
    EXPECT_TRUE(colourNear(frame().pixelColor(SIZE / 2, SIZE / 2), QColor(51, 51, 51), 3)) << "ambient only";
    // The light set changes between frames: each set is drawn with its own lights.
    scene.lights.pop_back();
    EXPECT_TRUE(colourNear(frame().pixelColor(SIZE / 2, SIZE / 2), QColor(51, 51, 51), 3)) << "no light left";
    scene.lights.push_back(gfx::directionalLight(Qt::white, 0.8f, {0, 0, 1}));
    // Ambient, directional and point light together sum past 1, so the colour clamps to white.
    scene.lights.push_back(gfx::pointLight(Qt::white, 0.5f, {0, 0, 5}, 0));
    EXPECT_TRUE(colourNear(frame().pixelColor(SIZE / 2, SIZE / 2), Qt::white, 3)) << "both lights";
    // Ambient 0.2 plus a point light of 0.4 gives 0.6 * 255, which is 153.
    scene.lights = {gfx::ambientLight(Qt::white, 0.2f), gfx::pointLight(Qt::white, 0.4f, {0, 0, 5}, 0)};
    EXPECT_TRUE(colourNear(frame().pixelColor(SIZE / 2, SIZE / 2), QColor(153, 153, 153), 3))
        << "point light";
}

TEST_F(RenderTest, FogFadesBuiltinMaterialsTowardsTheFogColour)
{
    auto material = unlit({1, 0, 0});
    scene.root->add(gfx::makeMesh(gfx::makePlaneGeometry(1, 1), material));
    // With this fog the red plane shows entirely as the fog colour.
    scene.fog = gfx::Fog{true, Qt::blue, 10.0f};
    EXPECT_TRUE(colourNear(frame().pixelColor(SIZE / 2, SIZE / 2), Qt::blue));
    // Turning fog off on the material restores its red, though the scene's fog stays on.
    material->fog = false;
    EXPECT_TRUE(colourNear(frame().pixelColor(SIZE / 2, SIZE / 2), Qt::red));
}

TEST_F(RenderTest, PointSizeScalesWithPixelRatioWithoutAttenuation)
{
    auto geometry = std::make_shared<gfx::Geometry>();
    geometry->setAttribute("position", {0, 0, 0}, 3);
    auto material = gfx::makeMaterial(gfx::Material::Points, {1, 1, 0});
    // Eight pixels wide at a pixel ratio of 1 means the point extends 4 pixels either side of the
    // centre.
    material->pointSize = 8;
    material->sizeAttenuation = false;
    scene.root->add(gfx::makePoints(geometry, material));
    const QPoint centre = pixelOf({0, 0, 0});
    struct Case
    {
        float pixelRatio;
        int offset;
        QColor expected;
    };
    // At ratio 1 the point reaches 4 pixels, so offset 2 is inside and 6 outside. At ratio 2 it
    // reaches 8 pixels, so offset 6 is inside and 10 outside.
    for (const Case c :
         {Case{1, 2, Qt::yellow}, Case{1, 6, BACKGROUND}, Case{2, 6, Qt::yellow}, Case{2, 10, BACKGROUND}}) {
        renderer.pixelRatio = c.pixelRatio;
        EXPECT_TRUE(colourNear(frame().pixelColor(centre + QPoint(c.offset, 0)), c.expected))
            << c.pixelRatio << " " << c.offset;
    }
}

TEST_F(RenderTest, LinesDrawPairsOfVertices)
{
    auto geometry = std::make_shared<gfx::Geometry>();
    // Four vertices form two separate segments: (-1, 0) to (1, 0) in red, and (0, 1) to (0, 1.5)
    // in green.
    geometry->setAttribute("position", {-1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1.5f, 0}, 3);
    geometry->setAttribute("color", {1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0}, 3);
    auto material = gfx::makeMaterial(gfx::Material::Line);
    material->vertexColors = true;
    scene.root->add(gfx::makeLines(geometry, material));
    const QImage image = frame();
    const QPoint onLine = pixelOf({0.5f, 0, 0});
    bool red = false;
    // A thin line may fall on a neighbouring row, so the rows just above and below also count.
    for (int dy = -1; dy <= 1; ++dy)
        red = red || colourNear(image.pixelColor(onLine + QPoint(0, dy)), Qt::red);
    EXPECT_TRUE(red);
    // Between the two segments (x = 0, y = 0.5) nothing is drawn.
    EXPECT_TRUE(colourNear(image.pixelColor(pixelOf({0, 0.75f, 0}) + QPoint(4, 0)), BACKGROUND));
}

TEST_F(RenderTest, AutoClearOffKeepsThePreviousFrame)
{
    auto mesh = gfx::makeMesh(gfx::makePlaneGeometry(1, 1), unlit({1, 0, 0}));
    scene.root->add(mesh);
    frame();
    // The second frame draws nothing; with clearing turned off, the red from the first frame stays
    // in the target.
    mesh->visible = false;
    renderer.autoClear = false;
    EXPECT_TRUE(colourNear(frame().pixelColor(SIZE / 2, SIZE / 2), Qt::red));
}

} // namespace
