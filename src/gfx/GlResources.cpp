/*
 * Creates GL object names wrapped in owning handles, and compiles and links shader programs.
 * linkProgram compiles both stages into scoped shader objects, appends any compiler or linker
 * messages to the result's log, and on success returns a GlProgram. That GlProgram owns the
 * program name and lists each active vertex input, except built-ins, with its location. Uniform
 * locations are looked up on first use and memoised per program. Every function here calls through
 * f, so the context that f belongs to must be current.
 */
#include "gfx/GlResources.h"

namespace gfx {
namespace {

// Deletes its shader when the scope ends, so each early return in linkProgram frees both shaders
// without explicit cleanup.
struct ShaderName
{
    QOpenGLExtraFunctions* f;
    GLuint id;
    ~ShaderName() { f->glDeleteShader(id); }
};

std::string shaderLog(QOpenGLExtraFunctions* f, GLuint shader)
{
    GLint length = 0;
    f->glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // Clamping to at least 1 keeps the buffer writable when GL reports a length of 0, meaning no
    // log.
    std::string log(std::size_t(std::max(length, 1)), '\0');
    f->glGetShaderInfoLog(shader, GLsizei(log.size()), nullptr, log.data());
    // Going through c_str() cuts the string at the first NUL, which drops the terminator that the
    // reported length includes.
    return log.c_str();
}

std::string programLog(QOpenGLExtraFunctions* f, GLuint program)
{
    GLint length = 0;
    f->glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(std::size_t(std::max(length, 1)), '\0');
    f->glGetProgramInfoLog(program, GLsizei(log.size()), nullptr, log.data());
    return log.c_str();
}

// Appends to log instead of replacing it, so messages from both stages accumulate in one string.
bool compile(QOpenGLExtraFunctions* f, GLuint shader, const std::string& source, std::string& log)
{
    const char* text = source.c_str();
    f->glShaderSource(shader, 1, &text, nullptr);
    f->glCompileShader(shader);
    GLint ok = GL_FALSE;
    f->glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) log += shaderLog(f, shader);
    return ok == GL_TRUE;
}

} // namespace

GlBuffer genBuffer(QOpenGLExtraFunctions* f)
{
    GLuint id = 0;
    f->glGenBuffers(1, &id);
    return GlBuffer(f, id);
}

GlVertexArray genVertexArray(QOpenGLExtraFunctions* f)
{
    GLuint id = 0;
    f->glGenVertexArrays(1, &id);
    return GlVertexArray(f, id);
}

GlTexture genTexture(QOpenGLExtraFunctions* f)
{
    GLuint id = 0;
    f->glGenTextures(1, &id);
    return GlTexture(f, id);
}

GlRenderbuffer genRenderbuffer(QOpenGLExtraFunctions* f)
{
    GLuint id = 0;
    f->glGenRenderbuffers(1, &id);
    return GlRenderbuffer(f, id);
}

GlFramebuffer genFramebuffer(QOpenGLExtraFunctions* f)
{
    GLuint id = 0;
    f->glGenFramebuffers(1, &id);
    return GlFramebuffer(f, id);
}

// Every lookup is cached, including a -1 for a name the program lacks, so repeated misses also
// skip glGetUniformLocation.
GLint GlProgram::uniformLocation(QOpenGLExtraFunctions* f, const std::string& uniform)
{
    auto it = m_uniforms.find(uniform);
    if (it == m_uniforms.end())
        it = m_uniforms.emplace(uniform, f->glGetUniformLocation(name.id(), uniform.c_str())).first;
    return it->second;
}

ProgramResult linkProgram(QOpenGLExtraFunctions* f, const std::string& vertexSource,
                          const std::string& fragmentSource)
{
    ProgramResult result;
    ShaderName vertex{f, f->glCreateShader(GL_VERTEX_SHADER)};
    ShaderName fragment{f, f->glCreateShader(GL_FRAGMENT_SHADER)};
    // Both stages compile before either result is checked, so a single failure report carries the
    // errors of both sources.
    const bool vertexOk = compile(f, vertex.id, vertexSource, result.log);
    const bool fragmentOk = compile(f, fragment.id, fragmentSource, result.log);
    // On failure result.program stays empty and only log is filled.
    if (!vertexOk || !fragmentOk) return result;

    GlProgramName name(f, f->glCreateProgram());
    f->glAttachShader(name.id(), vertex.id);
    f->glAttachShader(name.id(), fragment.id);
    f->glLinkProgram(name.id());
    // Detaching after the link lets the ShaderName destructors free the shader objects; the linked
    // program no longer needs them.
    f->glDetachShader(name.id(), vertex.id);
    f->glDetachShader(name.id(), fragment.id);
    GLint ok = GL_FALSE;
    f->glGetProgramiv(name.id(), GL_LINK_STATUS, &ok);
    // Returning here destroys name, which deletes the failed program.
    if (!ok) {
        result.log += programLog(f, name.id());
        return result;
    }

    GlProgram program;
    program.name = std::move(name);
    GLint count = 0, maxLength = 0;
    f->glGetProgramiv(program.name.id(), GL_ACTIVE_ATTRIBUTES, &count);
    f->glGetProgramiv(program.name.id(), GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &maxLength);
    std::string buffer(std::size_t(std::max(maxLength, 1)), '\0');
    for (GLint i = 0; i < count; ++i) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        f->glGetActiveAttrib(program.name.id(), GLuint(i), GLsizei(buffer.size()), &length, &size, &type,
                             buffer.data());
        // Uses the length GL returned rather than the buffer size, so no padding NULs end up in
        // the name.
        const std::string attribute(buffer.data(), std::size_t(length));
        // Built-in inputs are reported as active but cannot be bound to a buffer.
        if (attribute.starts_with("gl_")) continue;
        const GLint location = f->glGetAttribLocation(program.name.id(), attribute.c_str());
        // Only non-negative locations are kept, so attributes lists just the inputs a vertex
        // buffer can feed.
        if (location >= 0) program.attributes.emplace_back(attribute, location);
    }
    result.program = std::move(program);
    return result;
}

} // namespace gfx
