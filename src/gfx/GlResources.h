#pragma once
// Owning handles for GL object names and program compilation (internal to the renderer and
// the offscreen target). A handle deletes its object when destroyed, so it must die while its
// context is current; abandon() forgets the name when the context is already gone.
#include <QOpenGLExtraFunctions>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace gfx {

template <void (*Delete)(QOpenGLExtraFunctions*, GLuint)> class GlName
{
  public:
    GlName() = default;
    GlName(QOpenGLExtraFunctions* f, GLuint id) : m_f(f), m_id(id) {}
    ~GlName() { reset(); }
    GlName(GlName&& other) noexcept : m_f(other.m_f), m_id(std::exchange(other.m_id, 0)) {}
    GlName& operator=(GlName&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_f = other.m_f;
            m_id = std::exchange(other.m_id, 0);
        }
        return *this;
    }
    GlName(const GlName&) = delete;
    GlName& operator=(const GlName&) = delete;

    GLuint id() const { return m_id; }
    explicit operator bool() const { return m_id != 0; }
    void reset()
    {
        if (m_id != 0 && m_f) Delete(m_f, m_id);
        m_id = 0;
    }
    void abandon() { m_id = 0; }

  private:
    QOpenGLExtraFunctions* m_f = nullptr;
    GLuint m_id = 0;
};

inline void deleteBuffer(QOpenGLExtraFunctions* f, GLuint id)
{
    f->glDeleteBuffers(1, &id);
}
inline void deleteVertexArray(QOpenGLExtraFunctions* f, GLuint id)
{
    f->glDeleteVertexArrays(1, &id);
}
inline void deleteTexture(QOpenGLExtraFunctions* f, GLuint id)
{
    f->glDeleteTextures(1, &id);
}
inline void deleteRenderbuffer(QOpenGLExtraFunctions* f, GLuint id)
{
    f->glDeleteRenderbuffers(1, &id);
}
inline void deleteFramebuffer(QOpenGLExtraFunctions* f, GLuint id)
{
    f->glDeleteFramebuffers(1, &id);
}
inline void deleteProgram(QOpenGLExtraFunctions* f, GLuint id)
{
    f->glDeleteProgram(id);
}

using GlBuffer = GlName<deleteBuffer>;
using GlVertexArray = GlName<deleteVertexArray>;
using GlTexture = GlName<deleteTexture>;
using GlRenderbuffer = GlName<deleteRenderbuffer>;
using GlFramebuffer = GlName<deleteFramebuffer>;
using GlProgramName = GlName<deleteProgram>;

GlBuffer genBuffer(QOpenGLExtraFunctions* f);
GlVertexArray genVertexArray(QOpenGLExtraFunctions* f);
GlTexture genTexture(QOpenGLExtraFunctions* f);
GlRenderbuffer genRenderbuffer(QOpenGLExtraFunctions* f);
GlFramebuffer genFramebuffer(QOpenGLExtraFunctions* f);

// A linked program with its active vertex inputs and a cache of uniform locations.
struct GlProgram
{
    GlProgramName name;
    std::uint64_t serial = 0; // unique per renderer: keys the vertex arrays built for it
    std::vector<std::pair<std::string, GLint>> attributes;

    GLint uniformLocation(QOpenGLExtraFunctions* f, const std::string& uniform);

  private:
    std::unordered_map<std::string, GLint> m_uniforms;
};

struct ProgramResult
{
    std::optional<GlProgram> program;
    std::string log; // compiler or linker messages on failure
};

ProgramResult linkProgram(QOpenGLExtraFunctions* f, const std::string& vertexSource,
                          const std::string& fragmentSource);

} // namespace gfx
