/*
 * Draws a scene with OpenGL 3.3 core, keeping per-context caches of GPU buffers, vertex arrays,
 * textures and shader programs that are filled lazily at draw time. initialize must run with a
 * context current and binds the Impl to it. Each render then drops cache entries whose scene
 * objects have died, gathers the per-frame uniforms and lights, and draws every item of
 * buildRenderList in order. For each item, draw resolves the program, uploads dirty geometry, sets
 * uniforms and fixed-function state, then fetches or builds a vertex array for that geometry and
 * program. Cache entries are keyed by raw pointer, and a weak_ptr to the owner tells a live object
 * from a new one at a reused address.
 */
#include "gfx/Renderer.h"

#include "gfx/GlResources.h"
#include "gfx/RenderList.h"
#include "gfx/ShaderSource.h"

#include <QLoggingCategory>
#include <QOpenGLContext>
#include <QPointer>
#include <algorithm>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

#ifndef GL_PROGRAM_POINT_SIZE
#define GL_PROGRAM_POINT_SIZE 0x8642
#endif

// From GL_EXT_texture_filter_anisotropic (core only from OpenGL 4.6).
#ifndef GL_TEXTURE_MAX_ANISOTROPY
#define GL_TEXTURE_MAX_ANISOTROPY 0x84FE
#endif
#ifndef GL_MAX_TEXTURE_MAX_ANISOTROPY
#define GL_MAX_TEXTURE_MAX_ANISOTROPY 0x84FF
#endif

namespace gfx {
namespace {

// Warnings for failed shader builds, out-of-range indices and oversized textures go to this
// category.
Q_LOGGING_CATEGORY(lcGfx, "vellora.gfx")

constexpr int MAX_TEXTURE_UNITS = 16;

// One per geometry and program serial, built once and reused on later draws with that pair.
struct VertexArrayEntry
{
    GlVertexArray vao;
    // draw gives each of these the constant value (1, 1, 1, 1) before every draw, because constant
    // attribute values are context state rather than vertex-array state.
    std::vector<GLint> missingInputs; // program inputs the geometry does not supply
};

struct BufferEntry
{
    GlBuffer buffer;
    // Compared with the attribute's or index's revision; an upload happens only when they differ
    // or no buffer exists yet.
    std::uint64_t revision = 0;
};

// Keyed by raw pointer in Impl::geometries; when owner has expired, the address now belongs to a
// different geometry, so syncGeometry replaces the whole entry.
struct GeometryEntry
{
    std::weak_ptr<Geometry> owner;
    std::map<std::string, BufferEntry> buffers;
    BufferEntry index;
    // When the geometry's layout revision moves on, every vertex array is dropped and buffers for
    // attributes that no longer exist are erased.
    std::uint64_t layoutRevision = 0;
    // The geometry whose instance buffers these vertex arrays bind, and its layout then.
    const Geometry* instanceSource = nullptr;
    std::uint64_t sourceLayoutRevision = 0;
    std::unordered_map<std::uint64_t, VertexArrayEntry> vertexArrays; // by program serial
    // Lets the out-of-range index warning print once per entry while the node stays undrawn every
    // frame.
    bool reportedBadIndex = false;
};

struct TextureEntry
{
    std::weak_ptr<Texture> owner;
    GlTexture texture;
    // Whether the uploaded texture has mip levels; bindTexture picks a mipmapped minification
    // filter only when it does.
    bool mipmaps = false;
};

// A custom program shared by every material with the same sources and uniform names: a software
// rasteriser compiles each program's code again at its first draw, so one per distinct shader
// keeps that cost to one. An empty optional: failed to build, skipped until the version changes.
using SharedProgram = std::shared_ptr<std::optional<GlProgram>>;

struct CustomProgramEntry
{
    std::weak_ptr<Material> owner;
    // Compared with material->version; any difference makes programFor look the program up again
    // by source.
    int version = 0;
    SharedProgram program;
};

// Same sources and the same uniform names: a draw sets every uniform a material has, so no
// material sees another's values.
std::string programKey(const Material& material)
{
    // The '\0' separators keep distinct splits apart, so vertex "ab" with fragment "c" gets a
    // different key from vertex "a" with fragment "bc".
    std::string key;
    key.reserve(material.vertexShader.size() + material.fragmentShader.size() + 64);
    key += material.vertexShader;
    key += '\0';
    key += material.fragmentShader;
    for (const auto& [name, value] : material.uniforms) {
        key += '\0';
        key += name;
    }
    return key;
}

// Repeat and MirroredRepeat map directly; ClampToEdge and any value outside the enum fall through
// to clamp-to-edge.
GLenum wrapMode(Texture::Wrap wrap)
{
    switch (wrap) {
    case Texture::Repeat:
        return GL_REPEAT;
    case Texture::MirroredRepeat:
        return GL_MIRRORED_REPEAT;
    case Texture::ClampToEdge:
        break;
    }
    return GL_CLAMP_TO_EDGE;
}

// Group, Mesh, InstancedMesh and any value outside the enum draw as triangles, the only mode whose
// count goes into stats.triangles.
GLenum drawMode(Node::Kind kind)
{
    switch (kind) {
    case Node::Points:
        return GL_POINTS;
    case Node::Lines:
    case Node::InstancedLines:
        return GL_LINES;
    case Node::LineStrip:
        return GL_LINE_STRIP;
    case Node::Group:
    case Node::Mesh:
    case Node::InstancedMesh:
        break;
    }
    return GL_TRIANGLES;
}

// The per-frame values every program may read.
struct FrameUniforms
{
    QMatrix4x4 view;
    QMatrix4x4 projection;
    QVector3D cameraPosition;
    QVector3D fogColor;
    float fogDensity = 0.0f;
    float pixelRatio = 1.0f;
    QSize viewport;
    QVector3D ambient;
    // Capped at MAX_DIRECTIONAL_LIGHTS in render; its size is part of the built-in program
    // variant.
    std::vector<std::pair<QVector3D, QVector3D>> directional;   // view-space direction to light, colour
    // Capped at MAX_POINT_LIGHTS in render; its size also selects the built-in variant.
    std::vector<std::tuple<QVector3D, QVector3D, float>> point; // view-space position, colour, range
};

} // namespace

// Every GL object here belongs to one context; initialize replaces the whole Impl when the context
// changes rather than reusing any name.
struct Renderer::Impl
{
    QPointer<QOpenGLContext> context;
    QOpenGLExtraFunctions* f = nullptr;
    std::string error;
    RenderStats stats;
    // Incremented for each successful build, so a rebuilt program gets a new serial and never
    // picks up a vertex array made for the old one.
    std::uint64_t programSerial = 0;
    GLint maxTextureSize = 0;
    // Raised only by the driver query in initialize, which runs only when the anisotropic
    // filtering extension is reported.
    float maxAnisotropy = 1; // 1 when the driver has no anisotropic filtering

    std::unordered_map<const Geometry*, GeometryEntry> geometries;
    std::unordered_map<const Texture*, TextureEntry> textures;
    std::unordered_map<const Material*, CustomProgramEntry> customPrograms;
    // Weak, so a shared program lives only while some CustomProgramEntry holds it; dead slots are
    // erased in releaseOrphans.
    std::unordered_map<std::string, std::weak_ptr<SharedProgram::element_type>> programsBySource;
    // Keyed by variant key; a failed build is stored as an empty optional and found again on later
    // frames, so it is not rebuilt.
    std::map<int, std::optional<GlProgram>> builtinPrograms;
    // One white pixel, bound in place of a missing or unloadable texture.
    GlTexture whiteTexture;

    ~Impl()
    {
        // Without our context current the names cannot be deleted; they die with the context.
        if (context && QOpenGLContext::currentContext() == context) return;
        // Reached only when this context is not current; each name is abandoned here instead of
        // being left to the members' destructors.
        for (auto& [key, entry] : geometries) {
            for (auto& [name, buffer] : entry.buffers)
                buffer.buffer.abandon();
            entry.index.buffer.abandon();
            for (auto& [serial, vertexArray] : entry.vertexArrays)
                vertexArray.vao.abandon();
        }
        for (auto& [key, entry] : textures)
            entry.texture.abandon();
        for (auto& [key, entry] : customPrograms)
            if (entry.program && *entry.program) (*entry.program)->name.abandon();
        for (auto& [key, program] : builtinPrograms)
            if (program) program->name.abandon();
        whiteTexture.abandon();
    }

    void releaseOrphans()
    {
        // Runs at the start of each render, after render has checked that the context is current,
        // so erasing an entry runs its GL members' destructors with that context.
        std::erase_if(geometries, [](const auto& entry) { return entry.second.owner.expired(); });
        std::erase_if(textures, [](const auto& entry) { return entry.second.owner.expired(); });
        // Must come before the programsBySource pass: dropping these entries releases the shared
        // programs, which leaves their weak pointers expired for the next line to erase.
        std::erase_if(customPrograms, [](const auto& entry) { return entry.second.owner.expired(); });
        std::erase_if(programsBySource, [](const auto& entry) { return entry.second.expired(); });
    }

    // On a link failure this logs once and returns an empty optional; on success it counts the
    // compile and stamps a fresh serial.
    std::optional<GlProgram> build(const std::string& vertex, const std::string& fragment,
                                   const std::string& materialName)
    {
        ProgramResult result = linkProgram(f, vertex, fragment);
        if (!result.program) {
            qCWarning(lcGfx,
                      "shader program for material \"%s\" failed to build; its objects are skipped:\n%s",
                      materialName.c_str(), result.log.c_str());
            return std::nullopt;
        }
        ++stats.programsCompiled;
        result.program->serial = ++programSerial;
        return std::move(result.program);
    }

    GlProgram* programFor(const MaterialPtr& material, const FrameUniforms& frame)
    {
        // Custom shaders are cached per material and shared by source key; built-in ones are
        // cached by variant.
        if (material->type == Material::Shader) {
            CustomProgramEntry& entry = customPrograms[material.get()];
            // A new material at a reused address or a bumped version both lead to a new lookup;
            // otherwise the cached program, or its failure, is reused.
            if (entry.owner.expired() || entry.version != material->version) {
                entry = CustomProgramEntry{material, material->version, nullptr};
                // shared is a reference to the map slot, so assigning it below records the new
                // program for later materials with the same key.
                auto& shared = programsBySource[programKey(*material)];
                entry.program = shared.lock();
                // No live program has this key, so it is built now; a failed build is shared as
                // well, and every material with the key is skipped.
                if (!entry.program) {
                    entry.program = std::make_shared<std::optional<GlProgram>>(build(
                        customShaderSource(material->vertexShader, ShaderStage::Vertex),
                        customShaderSource(material->fragmentShader, ShaderStage::Fragment), material->name));
                    shared = entry.program;
                }
            }
            return *entry.program ? &**entry.program : nullptr;
        }
        // The variant depends on the frame's light counts, so adding or removing a light can
        // select and build another program.
        const BuiltinVariant variant =
            builtinVariant(*material, int(frame.directional.size()), int(frame.point.size()));
        auto it = builtinPrograms.find(variant.key());
        if (it == builtinPrograms.end()) {
            it = builtinPrograms
                     .emplace(variant.key(),
                              build(builtinShaderSource(variant, ShaderStage::Vertex),
                                    builtinShaderSource(variant, ShaderStage::Fragment), material->name))
                     .first;
        }
        return it->second ? &*it->second : nullptr;
    }

    // Uploads what is new or dirty; returns null when the geometry cannot be drawn safely.
    GeometryEntry* syncGeometry(const GeometryPtr& geometry, const std::string& nodeName)
    {
        // The instance source is synchronised first so its buffers and map entry exist before
        // vertexArrayFor looks them up with geometries.at; if the source cannot be drawn, neither
        // can this geometry.
        const GeometryPtr& source = geometry->instanceSource();
        if (source && !syncGeometry(source, nodeName)) return nullptr;
        GeometryEntry& entry = geometries[geometry.get()]; // a reference into the map stays valid
        // A dead owner means another geometry now has this address, so nothing stale is kept.
        if (entry.owner.expired()) entry = GeometryEntry{geometry};
        if (entry.layoutRevision != geometry->layoutRevision()) {
            entry.vertexArrays.clear();
            // Buffers whose attribute has been removed are erased; the ones that remain are
            // rechecked by revision below.
            std::erase_if(entry.buffers,
                          [&](const auto& buffer) { return !geometry->attribute(buffer.first); });
            entry.layoutRevision = geometry->layoutRevision();
        }
        const std::uint64_t sourceLayout = source ? source->layoutRevision() : 0;
        // The vertex arrays are also dropped when the instance source changes or its layout moves
        // on, since they bind the source's buffers.
        if (entry.instanceSource != source.get() || entry.sourceLayoutRevision != sourceLayout) {
            entry.vertexArrays.clear(); // they bind the source's buffers, which may be gone
            entry.instanceSource = source.get();
            entry.sourceLayoutRevision = sourceLayout;
        }
        for (const auto& [name, attribute] : geometry->attributes()) {
            BufferEntry& buffer = entry.buffers[name];
            // Only new attributes and those whose revision changed are uploaded.
            if (buffer.buffer && buffer.revision == attribute.revision) continue;
            if (!buffer.buffer) buffer.buffer = genBuffer(f);
            f->glBindBuffer(GL_ARRAY_BUFFER, buffer.buffer.id());
            // Per-instance data gets the dynamic usage hint and per-vertex data the static one;
            // both are uploaded the same way.
            const GLenum usage = attribute.instanced ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
            // Byte attributes upload their raw bytes, with one byte per component; the others
            // upload floats.
            if (attribute.normalizedBytes)
                f->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(attribute.bytes.size()), attribute.bytes.data(),
                                usage);
            else
                f->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(attribute.data.size() * sizeof(float)),
                                attribute.data.data(), usage);
            buffer.revision = attribute.revision;
            ++stats.bufferUploads;
        }
        if (!geometry->hasIndex()) {
            // Without an index the entry's index buffer is dropped, so the vertex arrays bind no
            // element buffer.
            entry.index = BufferEntry{};
            return &entry;
        }
        // Every index must name an existing vertex: with 4 vertices a maximum index of 4 fails and
        // the node is skipped every frame, and with 0 vertices any index fails.
        if (geometry->maxIndex() >= std::uint32_t(geometry->vertexCount())) {
            if (!entry.reportedBadIndex)
                qCWarning(lcGfx, "node \"%s\": index %u out of range of %d vertices; not drawn",
                          nodeName.c_str(), geometry->maxIndex(), geometry->vertexCount());
            entry.reportedBadIndex = true;
            return nullptr;
        }
        // Re-uploaded only when there is no buffer yet or the index revision has changed.
        if (!entry.index.buffer || entry.index.revision != geometry->indexRevision()) {
            if (!entry.index.buffer) entry.index.buffer = genBuffer(f);
            // Uploaded through the array target: the element binding belongs to a vertex array.
            f->glBindBuffer(GL_ARRAY_BUFFER, entry.index.buffer.id());
            f->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(geometry->index().size() * sizeof(std::uint32_t)),
                            geometry->index().data(), GL_STATIC_DRAW);
            entry.index.revision = geometry->indexRevision();
            ++stats.bufferUploads;
        }
        return &entry;
    }

    // Precondition: syncGeometry succeeded for this geometry on this frame, so every attribute
    // buffer and the instance source's entry exist. A vertex array is built on the first request
    // for a program serial and returned unchanged afterwards.
    VertexArrayEntry& vertexArrayFor(GeometryEntry& entry, const Geometry& geometry, const GlProgram& program)
    {
        auto [it, created] = entry.vertexArrays.try_emplace(program.serial);
        VertexArrayEntry& vertexArray = it->second;
        if (!created) return vertexArray;
        vertexArray.vao = genVertexArray(f);
        f->glBindVertexArray(vertexArray.vao.id());
        const Geometry* source = geometry.instanceSource().get();
        GeometryEntry* sourceEntry = source ? &geometries.at(source) : nullptr; // synchronised first
        for (const auto& [name, location] : program.attributes) {
            const Attribute* attribute = geometry.attribute(name);
            GeometryEntry* owner = &entry;
            // An input the geometry lacks may come from the instance source, but only from its
            // per-instance attributes; a per-vertex source attribute counts as missing.
            if (!attribute && source) {
                attribute = source->attribute(name);
                if (attribute && !attribute->instanced) attribute = nullptr;
                owner = sourceEntry;
            }
            // Missing inputs are not enabled; draw gives them the constant value (1, 1, 1, 1)
            // instead.
            if (!attribute) {
                vertexArray.missingInputs.push_back(location);
                continue;
            }
            // owner is the entry whose buffers hold the attribute: this geometry's own entry, or
            // the instance source's entry.
            f->glBindBuffer(GL_ARRAY_BUFFER, owner->buffers[name].buffer.id());
            f->glEnableVertexAttribArray(GLuint(location));
            if (attribute->normalizedBytes)
                f->glVertexAttribPointer(GLuint(location), attribute->components, GL_UNSIGNED_BYTE, GL_TRUE,
                                         0, nullptr);
            else
                f->glVertexAttribPointer(GLuint(location), attribute->components, GL_FLOAT, GL_FALSE, 0,
                                         nullptr);
            // A divisor of 1 advances the attribute once per instance rather than once per vertex.
            f->glVertexAttribDivisor(GLuint(location), attribute->instanced ? 1 : 0);
        }
        // Bound while the vertex array is bound, so the element buffer becomes part of that
        // array's state.
        if (entry.index.buffer) f->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, entry.index.buffer.id());
        return vertexArray;
    }

    // Returns the cached name unless needsUpdate is set; an upload clears the flag, so each change
    // is uploaded once.
    GLuint textureFor(const TexturePtr& texture)
    {
        TextureEntry& entry = textures[texture.get()];
        if (entry.owner.expired()) entry = TextureEntry{texture};
        if (entry.texture && !texture->needsUpdate) return entry.texture.id();
        texture->needsUpdate = false;
        if (!entry.texture) entry.texture = genTexture(f);
        // Prepared levels are taken out of the texture, leaving it empty, so they are used at most
        // once.
        std::vector<QImage> levels = std::exchange(texture->preparedLevels, {});
        // The prepared levels are used only if level 0 fits within the GL size limit; otherwise
        // the path below uploads texture->image, scaling it down if needed.
        if (!levels.empty() && levels[0].width() <= maxTextureSize && levels[0].height() <= maxTextureSize) {
            // Prepared ahead: the levels are only copied.
            f->glBindTexture(GL_TEXTURE_2D, entry.texture.id());
            // RGBA8 rows always take a multiple of 4 bytes, and a row length of 0 means rows are
            // tightly packed.
            f->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            f->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            for (std::size_t level = 0; level < levels.size(); ++level)
                f->glTexImage2D(GL_TEXTURE_2D, GLint(level), GL_RGBA8, levels[level].width(),
                                levels[level].height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                                levels[level].constBits());
            entry.mipmaps = texture->generateMipmaps;
            // Mipmaps are generated only when one level was prepared; with several prepared
            // levels, only the levels supplied are uploaded.
            if (entry.mipmaps && levels.size() == 1) f->glGenerateMipmap(GL_TEXTURE_2D);
            ++stats.textureUploads;
            return entry.texture.id();
        }
        QImage image = texture->image.convertToFormat(QImage::Format_RGBA8888);
        // An image that cannot be converted drops the GL texture and the white texture is used
        // instead; since needsUpdate is already cleared, it stays white until the texture is
        // flagged again.
        if (image.isNull()) {
            entry.texture.reset();
            return whiteTexture.id();
        }
        // Scaled to fit the limit with its aspect ratio kept: 8192x4096 with a limit of 4096
        // becomes 4096x2048.
        if (image.width() > maxTextureSize || image.height() > maxTextureSize) {
            qCWarning(lcGfx, "texture of %dx%d exceeds the GL limit %d; scaled down", image.width(),
                      image.height(), maxTextureSize);
            image =
                image.scaled(maxTextureSize, maxTextureSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        // Reverses the row order; the Qt version decides which call does it.
        if (texture->flipY) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 9, 0)
            image.flip(Qt::Vertical);
#else
            image = image.mirrored();
#endif
        }
        f->glBindTexture(GL_TEXTURE_2D, entry.texture.id());
        f->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        f->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        f->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width(), image.height(), 0, GL_RGBA,
                        GL_UNSIGNED_BYTE, image.constBits());
        entry.mipmaps = texture->generateMipmaps;
        if (entry.mipmaps) f->glGenerateMipmap(GL_TEXTURE_2D);
        ++stats.textureUploads;
        return entry.texture.id();
    }

    // Filter, wrap and anisotropy parameters are set again on every bind because they are stored
    // in the texture object, and each bind reflects the texture's current settings.
    void bindTexture(int unit, const TexturePtr& texture)
    {
        f->glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        const GLuint id = texture ? textureFor(texture) : whiteTexture.id();
        f->glBindTexture(GL_TEXTURE_2D, id);
        // The white texture keeps the nearest filters set when it was created.
        if (!texture || id == whiteTexture.id()) return;
        // The entry exists because textureFor has just run for this texture.
        const bool mipmaps = textures[texture.get()].mipmaps;
        const bool linear = texture->minFilter == Texture::Linear;
        // With mipmaps: linear gives trilinear filtering and nearest gives nearest-level,
        // nearest-texel filtering; without mipmaps the plain filters are used.
        const GLint minFilter = mipmaps ? (linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST)
                                        : (linear ? GL_LINEAR : GL_NEAREST);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                           texture->magFilter == Texture::Linear ? GL_LINEAR : GL_NEAREST);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(wrapMode(texture->wrapS)));
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLint(wrapMode(texture->wrapT)));
        // The request is clamped to [1, driver maximum], so 16 becomes 8 on a driver with a
        // maximum of 8; the call is skipped when the extension is missing.
        if (maxAnisotropy > 1)
            f->glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY,
                               std::clamp(texture->maxAnisotropy, 1.0f, maxAnisotropy));
    }

    // Nearest filters are set because the default minification filter uses mipmaps, which would
    // leave this single-level texture incomplete.
    void createWhiteTexture()
    {
        whiteTexture = genTexture(f);
        const std::uint32_t white = 0xffffffffu;
        f->glBindTexture(GL_TEXTURE_2D, whiteTexture.id());
        f->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &white);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }

    void applyState(const Material& material, Node::Kind kind)
    {
        // Blending is on for Additive, or for Normal when the material is transparent; any other
        // blending value draws without it.
        const bool blend = material.blending == Material::Additive ||
                           (material.blending == Material::Normal && material.transparent);
        if (blend) {
            f->glEnable(GL_BLEND);
            f->glBlendEquation(GL_FUNC_ADD);
            if (material.blending == Material::Additive)
                f->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
            else
                f->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            f->glDisable(GL_BLEND);
        }
        if (material.depthTest) {
            f->glEnable(GL_DEPTH_TEST);
            f->glDepthFunc(GL_LEQUAL);
        } else {
            f->glDisable(GL_DEPTH_TEST);
        }
        f->glDepthMask(material.depthWrite ? GL_TRUE : GL_FALSE);
        // Face culling applies only to triangle kinds with a single side; a Back-sided material
        // culls front faces, and the rest cull back faces.
        const bool triangles = kind == Node::Mesh || kind == Node::InstancedMesh;
        if (!triangles || material.side == Material::Double) {
            f->glDisable(GL_CULL_FACE);
        } else {
            f->glEnable(GL_CULL_FACE);
            f->glFrontFace(GL_CCW);
            f->glCullFace(material.side == Material::Back ? GL_FRONT : GL_BACK);
        }
    }

    // Uniforms the program does not use (location below zero) are skipped. Each texture takes the
    // next unit, and nextUnit is shared across one draw's calls so two samplers never land on the
    // same unit.
    void setUniform(GlProgram& program, const std::string& name, const UniformValue& value, int& nextUnit)
    {
        const GLint location = program.uniformLocation(f, name);
        if (location < 0) return;
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                // Variant types not listed here set nothing.
                if constexpr (std::is_same_v<T, float>)
                    f->glUniform1f(location, v);
                else if constexpr (std::is_same_v<T, int>)
                    f->glUniform1i(location, v);
                else if constexpr (std::is_same_v<T, QVector2D>)
                    f->glUniform2f(location, v.x(), v.y());
                else if constexpr (std::is_same_v<T, QVector3D>)
                    f->glUniform3f(location, v.x(), v.y(), v.z());
                else if constexpr (std::is_same_v<T, QVector4D>)
                    f->glUniform4f(location, v.x(), v.y(), v.z(), v.w());
                else if constexpr (std::is_same_v<T, QMatrix4x4>)
                    f->glUniformMatrix4fv(location, 1, GL_FALSE, v.constData());
                else if constexpr (std::is_same_v<T, TexturePtr>) {
                    // Past the unit limit the sampler is left unset and no unit is consumed.
                    if (nextUnit >= MAX_TEXTURE_UNITS) return;
                    bindTexture(nextUnit, v);
                    f->glUniform1i(location, nextUnit++);
                }
            },
            value);
    }

    // None of these values is a texture, so the local unit counter does not clash with the one
    // used for material uniforms afterwards.
    void setStandardUniforms(GlProgram& program, const FrameUniforms& frame, const QMatrix4x4& model,
                             const Material& material)
    {
        const QMatrix4x4 modelView = frame.view * model;
        int unit = 0;
        setUniform(program, "modelMatrix", model, unit);
        setUniform(program, "viewMatrix", frame.view, unit);
        setUniform(program, "projectionMatrix", frame.projection, unit);
        setUniform(program, "modelViewMatrix", modelView, unit);
        // normalMatrix is the 3x3 inverse transpose of modelView, so normals stay perpendicular
        // under non-uniform scale.
        if (const GLint location = program.uniformLocation(f, "normalMatrix"); location >= 0)
            f->glUniformMatrix3fv(location, 1, GL_FALSE, modelView.normalMatrix().constData());
        setUniform(program, "cameraPosition", frame.cameraPosition, unit);
        setUniform(program, "fogColor", frame.fogColor, unit);
        // Fog is switched off per material by passing zero density, even when the scene has fog.
        setUniform(program, "fogDensity", material.fog ? frame.fogDensity : 0.0f, unit);
        setUniform(program, "pixelRatio", frame.pixelRatio, unit);
        setUniform(program, "viewportSize",
                   QVector2D(float(frame.viewport.width()), float(frame.viewport.height())), unit);
    }

    // Opaque Normal materials always get opacity 1, whatever material.opacity says.
    void setBuiltinUniforms(GlProgram& program, const FrameUniforms& frame, const Material& material)
    {
        int unit = 0;
        const bool opaque = material.blending == Material::Normal && !material.transparent;
        setUniform(program, "diffuse", material.color, unit);
        setUniform(program, "opacity", opaque ? 1.0f : material.opacity, unit);
        if (material.map) setUniform(program, "map", material.map, unit);
        const bool attenuated = material.type == Material::Points && material.sizeAttenuation;
        // A size that is not attenuated is scaled to device pixels: size 2 at pixel ratio 1.5
        // gives 3.
        setUniform(program, "pointSize",
                   attenuated ? material.pointSize : material.pointSize * frame.pixelRatio, unit);
        // Half the viewport height in pixels, e.g. 540 for a 1080-pixel-high target.
        setUniform(program, "pointScale", float(frame.viewport.height()) / 2, unit);
        // Specular, emissive and light uniforms are set only for Phong materials.
        if (material.type != Material::Phong) return;
        setUniform(program, "specular", material.specular, unit);
        // Shininess is kept at 1e-4 or above, so zero or a negative value never reaches the
        // shader.
        setUniform(program, "shininess", std::max(material.shininess, 1e-4f), unit);
        setUniform(program, "emissive", material.emissive, unit);
        setUniform(program, "ambientLightColor", frame.ambient, unit);
        for (std::size_t i = 0; i < frame.directional.size(); ++i) {
            // Produces names such as "directionalLights[0].direction", one set for each light in
            // the frame.
            const std::string prefix = "directionalLights[" + std::to_string(i) + "].";
            setUniform(program, prefix + "direction", frame.directional[i].first, unit);
            setUniform(program, prefix + "color", frame.directional[i].second, unit);
        }
        for (std::size_t i = 0; i < frame.point.size(); ++i) {
            const std::string prefix = "pointLights[" + std::to_string(i) + "].";
            setUniform(program, prefix + "position", std::get<0>(frame.point[i]), unit);
            setUniform(program, prefix + "color", std::get<1>(frame.point[i]), unit);
            setUniform(program, prefix + "range", std::get<2>(frame.point[i]), unit);
        }
    }

    // The order matters: program and geometry are resolved before any GL state changes, so a
    // skipped item changes no state, and the vertex array is fetched only once the geometry has
    // been synchronised.
    void draw(const RenderItem& item, const FrameUniforms& frame)
    {
        const Node& node = *item.node;
        const MaterialPtr& material = node.material;
        GlProgram* program = programFor(material, frame);
        if (!program) return;
        GeometryEntry* entry = syncGeometry(node.geometry, node.name);
        if (!entry) return;
        const Geometry& geometry = *node.geometry;
        const auto [first, count] = geometry.drawRange();
        const bool instanced = node.instanced();
        const int instances = instanced ? geometry.instancesToDraw() : 1;
        // An empty draw range or zero instances to draw skips the item after its buffers have been
        // synchronised.
        if (count <= 0 || instances <= 0) return;

        f->glUseProgram(program->name.id());
        setStandardUniforms(*program, frame, item.worldMatrix, *material);
        if (material->type == Material::Shader) {
            // Each material uniform is set, so a program shared with other materials gets this
            // material's values.
            int unit = 0;
            for (const auto& [name, value] : material->uniforms)
                setUniform(*program, name, value, unit);
        } else {
            setBuiltinUniforms(*program, frame, *material);
        }
        applyState(*material, node.kind);

        VertexArrayEntry& vertexArray = vertexArrayFor(*entry, geometry, *program);
        f->glBindVertexArray(vertexArray.vao.id());
        for (GLint location : vertexArray.missingInputs)
            f->glVertexAttrib4f(GLuint(location), 1, 1, 1, 1);

        const GLenum mode = drawMode(node.kind);
        if (geometry.hasIndex()) {
            // The offset is in bytes into the index buffer: first = 6 gives 24.
            const auto* offset = reinterpret_cast<const void*>(std::uintptr_t(first) * sizeof(std::uint32_t));
            if (instanced)
                f->glDrawElementsInstanced(mode, count, GL_UNSIGNED_INT, offset, instances);
            else
                f->glDrawElements(mode, count, GL_UNSIGNED_INT, offset);
        } else {
            if (instanced)
                f->glDrawArraysInstanced(mode, first, count, instances);
            else
                f->glDrawArrays(mode, first, count);
        }
        ++stats.drawCalls;
        // Only triangle draws are counted: 36 indices drawn for 10 instances adds 120.
        if (mode == GL_TRIANGLES) stats.triangles += (long long)(count / 3) * instances;
    }
};

// Starts without a context, so isInitialized is false and render does nothing until initialize
// succeeds.
Renderer::Renderer() : m_impl(std::make_unique<Impl>()) {}

Renderer::~Renderer() = default;

// On failure this returns false and leaves the previous Impl in place. Called again with the same
// context, it keeps every cache.
bool Renderer::initialize()
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context) {
        m_impl->error = "no current OpenGL context";
    } else if (context->isOpenGLES()) {
        m_impl->error = "an OpenGL ES context cannot run GLSL 330 core shaders";
    } else if (context->format().version() < qMakePair(3, 3)) {
        m_impl->error = "OpenGL 3.3 core is required, the context offers " +
                        std::to_string(context->format().majorVersion()) + "." +
                        std::to_string(context->format().minorVersion());
    } else {
        m_impl->error.clear();
    }
    if (!m_impl->error.empty()) {
        qCWarning(lcGfx, "renderer unavailable: %s", m_impl->error.c_str());
        return false;
    }
    if (m_impl->context != context) {
        // The old Impl is destroyed while the new context is current, so its destructor abandons
        // the old names instead of deleting them.
        m_impl = std::make_unique<Impl>(); // resources of another context cannot be reused
        m_impl->context = context;
        m_impl->f = context->extraFunctions();
        m_impl->f->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &m_impl->maxTextureSize);
        // Without either extension, maxAnisotropy stays 1 and bindTexture sets no anisotropy.
        if (context->hasExtension("GL_EXT_texture_filter_anisotropic") ||
            context->hasExtension("GL_ARB_texture_filter_anisotropic"))
            m_impl->f->glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &m_impl->maxAnisotropy);
        m_impl->createWhiteTexture();
    }
    return true;
}

bool Renderer::isInitialized() const
{
    // The QPointer becomes null if the context object is destroyed, so this turns false again
    // then.
    return m_impl->context != nullptr;
}

const std::string& Renderer::errorString() const
{
    return m_impl->error;
}

RenderStats Renderer::stats() const
{
    // Counts from the most recent render only; render resets them on entry, even when it then
    // draws nothing.
    return m_impl->stats;
}

void Renderer::render(const Scene& scene, PerspectiveCamera& camera, QSize pixelSize, GLuint targetFbo)
{
    Impl& d = *m_impl;
    d.stats = RenderStats{};
    // Nothing is drawn unless the context passed to initialize is current.
    if (!d.context || QOpenGLContext::currentContext() != d.context) return;
    QOpenGLExtraFunctions* f = d.f;
    d.releaseOrphans();

    camera.updateProjection();
    // World matrices are brought up to date before the render list reads them.
    if (scene.root) scene.root->updateWorldMatrix();

    f->glBindFramebuffer(GL_FRAMEBUFFER, targetFbo);
    f->glViewport(0, 0, pixelSize.width(), pixelSize.height());
    f->glDisable(GL_SCISSOR_TEST);
    f->glDisable(GL_STENCIL_TEST);
    f->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (autoClear) {
        const QColor& background = scene.background;
        f->glClearColor(float(background.redF()), float(background.greenF()), float(background.blueF()),
                        float(background.alphaF()));
        // glClear honours the depth mask, and a previous draw may have left depth writes off.
        f->glDepthMask(GL_TRUE);
        f->glClearDepthf(1.0f);
        f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    // Lets shaders set the point size themselves through gl_PointSize.
    f->glEnable(GL_PROGRAM_POINT_SIZE);
    f->glLineWidth(1.0f);

    FrameUniforms frame;
    frame.view = camera.viewMatrix();
    frame.projection = camera.projectionMatrix();
    frame.cameraPosition = camera.position;
    frame.fogColor = rgb(scene.fog.color);
    frame.fogDensity = scene.fog.enabled ? scene.fog.density : 0.0f;
    frame.pixelRatio = pixelRatio;
    frame.viewport = pixelSize;
    // Ambient lights add up into one colour. Directional and point lights beyond the caps are
    // dropped in scene order, and any other light type is ignored.
    for (const Light& light : scene.lights) {
        const QVector3D color = rgb(light.color, light.intensity);
        if (light.type == Light::Ambient) {
            frame.ambient += color;
        } else if (light.type == Light::Directional &&
                   int(frame.directional.size()) < MAX_DIRECTIONAL_LIGHTS) {
            // mapVector ignores translation, so a direction stays a direction in view space; it is
            // then normalized.
            frame.directional.emplace_back(frame.view.mapVector(light.position).normalized(), color);
        } else if (light.type == Light::Point && int(frame.point.size()) < MAX_POINT_LIGHTS) {
            // Point lights are mapped with translation, so their positions end up in view space.
            frame.point.emplace_back(frame.view.map(light.position), color, light.range);
        }
    }

    // Items arrive opaque first, then transparent, in the order buildRenderList sets; draw keeps
    // that order.
    const RenderList list = buildRenderList(scene, camera);
    for (const RenderItem& item : list.items)
        d.draw(item, frame);

    // Bindings, blending, culling and the depth mask are left at known values for code that draws
    // into the same context afterwards.
    f->glBindVertexArray(0);
    f->glUseProgram(0);
    f->glActiveTexture(GL_TEXTURE0);
    f->glBindTexture(GL_TEXTURE_2D, 0);
    f->glDisable(GL_BLEND);
    f->glDisable(GL_CULL_FACE);
    f->glDepthMask(GL_TRUE);
}

} // namespace gfx
