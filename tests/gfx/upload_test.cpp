/*
 * Checks the renderer's resource caching through the RenderStats each render() returns. Buffers
 * and textures upload once and again only after markDirty, needsUpdate or replacement. Programs
 * compile once for each distinct shader and are shared between materials. Broken shaders and
 * out-of-range indices are skipped without stopping the frame. A renderer without a current OpenGL
 * context refuses to initialize and draws nothing.
 */
#include "GlScene.h"

#include <QtGlobal>

namespace {

using UploadTest = GlScene;

TEST_F(UploadTest, BuffersUploadOnceAndAgainOnlyWhenDirty)
{
    auto quad = gfx::makePlaneGeometry(1, 1);
    scene.root->add(gfx::makeMesh(quad, gfx::makeMaterial(gfx::Material::Basic)));

    const gfx::RenderStats first = render();
    EXPECT_EQ(first.bufferUploads, 4); // position, normal, uv, index
    EXPECT_EQ(first.programsCompiled, 1);
    EXPECT_EQ(first.drawCalls, 1);
    // A 1 x 1 plane is indexed as two triangles.
    EXPECT_EQ(first.triangles, 2);

    const gfx::RenderStats second = render();
    EXPECT_EQ(second.bufferUploads, 0);
    EXPECT_EQ(second.programsCompiled, 0);
    EXPECT_EQ(second.drawCalls, 1);

    quad->attribute("position")->data[0] = -0.75f;
    // Data edited in place is not re-sent until it is flagged.
    EXPECT_EQ(render().bufferUploads, 0) << "an edit without markDirty is not seen";
    quad->markDirty("position");
    EXPECT_EQ(render().bufferUploads, 1);
    // Replacing the index uploads only that buffer; three indices make one triangle.
    quad->setIndex({0, 1, 2});
    const gfx::RenderStats reindexed = render();
    EXPECT_EQ(reindexed.bufferUploads, 1);
    EXPECT_EQ(reindexed.triangles, 1);
}

TEST_F(UploadTest, SharedGeometryUploadsOncePerFrame)
{
    auto quad = gfx::makePlaneGeometry(1, 1);
    auto material = gfx::makeMaterial(gfx::Material::Basic);
    for (float x : {-1.0f, 0.0f, 1.0f}) {
        auto node = gfx::makeMesh(quad, material);
        node->position = {x, 0, 0};
        scene.root->add(node);
    }
    const gfx::RenderStats stats = render();
    // The three meshes share one geometry, so its four buffers upload once, while each mesh gets
    // its own draw call.
    EXPECT_EQ(stats.bufferUploads, 4);
    EXPECT_EQ(stats.drawCalls, 3);
}

TEST_F(UploadTest, InstanceCountChangesUploadNothing)
{
    auto geometry = gfx::makePlaneGeometry(0.1f, 0.1f);
    geometry->setInstanceAttribute("instanceOffset", {-1, 0, 0, 0, 0, 0, 1, 0, 0}, 3);
    auto material = gfx::makeShaderMaterial("in vec3 instanceOffset;\n"
                                            "void main() { gl_Position = projectionMatrix * modelViewMatrix "
                                            "* vec4(position + instanceOffset, 1.0); }\n",
                                            "void main() { fragColor = vec4(1.0); }\n");
    auto mesh = gfx::makeInstancedMesh(geometry, material);
    mesh->frustumCulled = false;
    scene.root->add(mesh);

    // The plane's four buffers plus one instance buffer.
    EXPECT_EQ(render().bufferUploads, 5);
    geometry->instanceCount = 2;
    const gfx::RenderStats fewer = render();
    EXPECT_EQ(fewer.bufferUploads, 0);
    EXPECT_EQ(fewer.drawCalls, 1);
    // Two instances of a two-triangle quad make 4 triangles, and changing the count uploads
    // nothing.
    EXPECT_EQ(fewer.triangles, 4);

    geometry->instanceCount = 0;
    EXPECT_EQ(render().drawCalls, 0) << "nothing to draw, no draw call";

    // A count of -1 draws all three instances (6 triangles); markDirty re-sends only the offset
    // buffer.
    geometry->instanceCount = -1;
    geometry->markDirty("instanceOffset");
    const gfx::RenderStats dirty = render();
    EXPECT_EQ(dirty.bufferUploads, 1);
    EXPECT_EQ(dirty.triangles, 6);
}

TEST_F(UploadTest, TexturesUploadWhenNewOrFlagged)
{
    QImage image(4, 4, QImage::Format_RGBA8888);
    image.fill(Qt::white);
    auto texture = gfx::makeTexture(image);
    auto material = gfx::makeMaterial(gfx::Material::Basic);
    material->map = texture;
    scene.root->add(gfx::makeMesh(gfx::makePlaneGeometry(1, 1), material));

    EXPECT_EQ(render().textureUploads, 1);
    EXPECT_EQ(render().textureUploads, 0);
    texture->needsUpdate = true;
    EXPECT_EQ(render().textureUploads, 1);
    // The renderer clears the flag after the upload, so the next frame uploads nothing.
    EXPECT_FALSE(texture->needsUpdate);
}

TEST_F(UploadTest, PreparedTextureDrawsLikeTheDriversMipmaps)
{
    // Alternating texels, red and black above, blue and black below: seen from afar only the
    // smaller levels give their averages, and the halves tell whether the image is upright.
    QImage checks(64, 32, QImage::Format_RGB32);
    for (int y = 0; y < checks.height(); ++y)
        for (int x = 0; x < checks.width(); ++x)
            checks.setPixel(x, y, (x + y) % 2 ? qRgb(0, 0, 0) : y < 16 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    auto material = gfx::makeMaterial(gfx::Material::Basic);
    scene.root->add(gfx::makeMesh(gfx::makePlaneGeometry(2, 1), material));
    const QPoint top = pixelOf({0, 0.25f, 0}), bottom = pixelOf({0, -0.25f, 0});

    material->map = gfx::makeTexture(checks);
    const QImage byDriver = frame();
    auto prepared = gfx::makeTexture(checks);
    // Builds the mipmap chain on the CPU: 64 x 32, 32 x 16, 16 x 8, 8 x 4, 4 x 2, 2 x 1 and 1 x 1
    // make seven levels.
    gfx::prepareTexture(*prepared);
    ASSERT_EQ(prepared->preparedLevels.size(), 7u) << "64 x 32 down to 1 x 1";
    EXPECT_EQ(prepared->preparedLevels.back().size(), QSize(1, 1));
    material->map = prepared;
    EXPECT_EQ(render().textureUploads, 1);
    EXPECT_TRUE(prepared->preparedLevels.empty()) << "the levels are handed over at the upload";
    // Reads the frame that render() drew just above.
    const QImage byPreparation = target.toImage();

    for (const QPoint& p : {top, bottom})
        EXPECT_TRUE(colourNear(byPreparation.pixelColor(p), byDriver.pixelColor(p), 3));
    EXPECT_GT(byPreparation.pixelColor(top).red(), 60);
    EXPECT_LT(byPreparation.pixelColor(top).blue(), 10);
    EXPECT_GT(byPreparation.pixelColor(bottom).blue(), 60);

    // An odd size repeats its last row and column: 3 x 1 halves to 1 x 1.
    QImage odd(3, 1, QImage::Format_RGBA8888);
    odd.setPixel(0, 0, qRgba(0, 40, 0, 255));
    odd.setPixel(1, 0, qRgba(100, 80, 0, 255));
    odd.setPixel(2, 0, qRgba(200, 0, 0, 255));
    const QImage half = gfx::halfLevel(odd);
    ASSERT_EQ(half.size(), QSize(1, 1));
    // The expected pixel is the mean of the first two pixels, (0 + 100) / 2 = 50 red and (40 + 80)
    // / 2 = 60 green; the third pixel plays no part.
    EXPECT_EQ(half.pixel(0, 0), qRgba(50, 60, 0, 255));
}

TEST_F(UploadTest, CustomProgramsRecompileOnVersionChange)
{
    auto material = gfx::makeShaderMaterial(
        "void main() { gl_Position = projectionMatrix * modelViewMatrix * vec4(position, 1.0); }\n",
        "uniform vec3 tint;\nvoid main() { fragColor = vec4(tint, 1.0); }\n", {{"tint", QVector3D(1, 0, 0)}});
    scene.root->add(gfx::makeMesh(gfx::makePlaneGeometry(1, 1), material));
    EXPECT_EQ(render().programsCompiled, 1);
    material->uniforms["tint"] = QVector3D(0, 1, 0);
    // A new uniform value reaches the program without compiling it again.
    EXPECT_EQ(render().programsCompiled, 0);
    ++material->version;
    EXPECT_EQ(render().programsCompiled, 1);
}

TEST_F(UploadTest, MaterialsWithTheSameShaderShareOneProgramAndKeepTheirOwnUniforms)
{
    const std::string vertex =
        "void main() { gl_Position = projectionMatrix * modelViewMatrix * vec4(position, 1.0); }\n";
    const std::string fragment = "uniform vec3 tint;\nvoid main() { fragColor = vec4(tint, 1.0); }\n";
    auto left = gfx::makeShaderMaterial(vertex, fragment, {{"tint", QVector3D(1, 0, 0)}});
    auto right = gfx::makeShaderMaterial(vertex, fragment, {{"tint", QVector3D(0, 0, 1)}});
    // Same sources but another set of uniforms: a value left by the others must not leak into it.
    auto third = gfx::makeShaderMaterial(vertex, fragment, {});
    const std::pair<float, gfx::MaterialPtr> quads[] = {{-0.6f, left}, {0.6f, right}};
    for (const auto& [x, material] : quads) {
        auto node = gfx::makeMesh(gfx::makePlaneGeometry(0.5f, 0.5f), material);
        node->position = QVector3D(x, 0, 0);
        scene.root->add(node);
    }
    EXPECT_EQ(render().programsCompiled, 1);
    const QImage image = target.toImage();
    EXPECT_GT(image.pixelColor(pixelOf({-0.6f, 0, 0})).red(), 200);
    EXPECT_LT(image.pixelColor(pixelOf({-0.6f, 0, 0})).blue(), 50);
    EXPECT_GT(image.pixelColor(pixelOf({0.6f, 0, 0})).blue(), 200);
    EXPECT_LT(image.pixelColor(pixelOf({0.6f, 0, 0})).red(), 50);

    auto middle = gfx::makeMesh(gfx::makePlaneGeometry(0.5f, 0.5f), third);
    scene.root->add(middle);
    // The expectation is one new program for the third material, whose uniform set differs; at the
    // origin it must not show the blue left by the right quad's tint.
    EXPECT_EQ(render().programsCompiled, 1);
    EXPECT_LT(target.toImage().pixelColor(pixelOf({0, 0, 0})).blue(), 50);

    // The program stays while one material still uses it.
    const gfx::NodePtr leftQuad = scene.root->children.front();
    scene.root->remove(leftQuad);
    left.reset();
    EXPECT_EQ(render().programsCompiled, 0);
    auto again = gfx::makeShaderMaterial(vertex, fragment, {{"tint", QVector3D(0, 1, 0)}});
    scene.root->add(gfx::makeMesh(gfx::makePlaneGeometry(0.5f, 0.5f), again));
    // The right material still holds the program, so a new material with the same sources and
    // uniform names reuses it.
    EXPECT_EQ(render().programsCompiled, 0);
}

// Collects warnings while a test runs.
QStringList* capturedWarnings = nullptr;

// Records only warnings, and only while capturedWarnings points at a list.
void captureWarning(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (capturedWarnings && type == QtWarningMsg) capturedWarnings->append(message);
}

TEST_F(UploadTest, BrokenShaderIsLoggedOnceAndSkipped)
{
    auto broken = gfx::makeShaderMaterial("void main() { gl_Position = undefinedThing; }\n",
                                          "void main() { fragColor = vec4(1.0); }\n");
    broken->name = "brokenGlow";
    scene.root->add(gfx::makeMesh(gfx::makePlaneGeometry(1, 1), broken));
    scene.root->add(gfx::makeMesh(gfx::makePlaneGeometry(1, 1), gfx::makeMaterial(gfx::Material::Basic)));

    QStringList warnings;
    capturedWarnings = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler(captureWarning);
    const int firstDraws = render().drawCalls;
    const int secondDraws = render().drawCalls;
    // The previous handler is restored before any assertion, so a failing ASSERT that returns
    // early cannot leave this handler installed.
    qInstallMessageHandler(previous);
    capturedWarnings = nullptr;

    EXPECT_EQ(firstDraws, 1);
    EXPECT_EQ(secondDraws, 1);
    ASSERT_EQ(warnings.size(), 1) << warnings.join("\n").toStdString();
    // The broken material is skipped while the Basic mesh still draws; the second frame logs
    // nothing more, and the one warning names the material.
    EXPECT_TRUE(warnings[0].contains("brokenGlow"));
}

TEST_F(UploadTest, OutOfRangeIndexIsNotDrawn)
{
    auto geometry = gfx::makePlaneGeometry(1, 1);
    // Index 400 lies past the plane's vertices, so the whole mesh is left undrawn.
    geometry->setIndex({0, 1, 400});
    scene.root->add(gfx::makeMesh(geometry, gfx::makeMaterial(gfx::Material::Basic)));
    EXPECT_EQ(render().drawCalls, 0);
}

TEST_F(UploadTest, DroppedResourcesAreReleasedWithoutTrouble)
{
    auto material = gfx::makeMaterial(gfx::Material::Basic);
    material->map = gfx::makeTexture(QImage(2, 2, QImage::Format_RGB32));
    scene.root->add(gfx::makeMesh(gfx::makePlaneGeometry(1, 1), material));
    render();
    scene.root->clear();
    material.reset();
    EXPECT_EQ(render().drawCalls, 0);
    scene.root->add(gfx::makeMesh(gfx::makePlaneGeometry(1, 1), gfx::makeMaterial(gfx::Material::Basic)));
    // The new plane is a new geometry object, so all four of its buffers upload.
    EXPECT_EQ(render().bufferUploads, 4) << "a new geometry is uploaded afresh";
}

TEST(RendererWithoutContext, InitializeExplainsWhy)
{
    ASSERT_EQ(QOpenGLContext::currentContext(), nullptr);
    gfx::Renderer renderer;
    EXPECT_FALSE(renderer.initialize());
    EXPECT_FALSE(renderer.errorString().empty());
    gfx::Scene scene;
    gfx::PerspectiveCamera camera;
    // Rendering after a failed initialize is expected to return without drawing.
    renderer.render(scene, camera, QSize(8, 8), 0); // does nothing, does not crash
    EXPECT_EQ(renderer.stats().drawCalls, 0);
}

} // namespace
