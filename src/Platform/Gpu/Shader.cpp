/*
 * Compiles single shader stages and links them into programs, reporting failure through an error
 * code and an optional log. A Shader carries its GL name, stage and sampler table; Program::Create
 * reads all three from its shaders and merges the tables. Both Create methods check their
 * arguments first, then return early on a null device, and otherwise work under the context lock.
 * Compile and link failures are turned into GL_INVALID_OPERATION, since GL reports them as a
 * status and not as an error.
 */
#include "Platform/Gpu/Shader.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

namespace Platform::Gpu
{

namespace
{

void SetResult(ErrorCode* error, ErrorCode code)
{
    if (error)
        *error = code;
}

// Works for shaders and programs alike, as the caller passes the matching pair of GL query
// functions. GL's length counts the terminating null: for a log of "abc" it is 4, the buffer takes
// 4 characters and the resize leaves 3. A length of 0 or 1 means there is no text.
template <typename Get, typename Log> std::string InfoLog(GLuint name, Get get, Log read)
{
    GLint length = 0;
    get(name, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1)
        return {};
    std::string text(std::size_t(length), '\0');
    read(name, length, nullptr, text.data());
    text.resize(std::size_t(length - 1));
    return text;
}

} // namespace

std::unique_ptr<Shader> Shader::Create(Device& device, ShaderStage stage, const std::string& source,
                                       const SamplerTable& samplers, std::string* log, ErrorCode* error)
{
    // Cleared before any check, so an early return never leaves messages of a previous compile in
    // the caller's string.
    if (log)
        log->clear();
    if (stage != ShaderStage::Vertex && stage != ShaderStage::Fragment)
    {
        SetResult(error, GL_INVALID_ENUM);
        return nullptr;
    }
    // Declared before the lock, so on failure the lock is released first and the refused shader is
    // destroyed after it.
    std::unique_ptr<Shader> shader(new Shader(device, stage, samplers));
    if (device.IsNull())
    {
        SetResult(error, Success);
        return shader;
    }
    ContextLock lock(device);
    if (!lock.IsCurrent())
    {
        SetResult(error, EGL_BAD_CONTEXT);
        return nullptr;
    }
    device.TakeError();
    shader->name = glCreateShader(stage == ShaderStage::Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    const char* text = source.c_str();
    // With an explicit length GL doesn't look for a terminating null in the source.
    const GLint length = GLint(source.size());
    glShaderSource(shader->name, 1, &text, &length);
    glCompileShader(shader->name);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader->name, GL_COMPILE_STATUS, &compiled);
    // Read whether or not the compile succeeded, so warnings of a good shader reach the caller
    // too.
    if (log)
        *log = InfoLog(shader->name, glGetShaderiv, glGetShaderInfoLog);
    ErrorCode code = device.TakeError();
    // A GL error takes precedence; the compile status decides only when there was none.
    if (code == Success && compiled != GL_TRUE)
        code = GL_INVALID_OPERATION;
    SetResult(error, code);
    return code == Success ? std::move(shader) : nullptr; // the destructor deletes a refused one
}

Shader::~Shader()
{
    device.DeleteShader(name);
}

std::unique_ptr<Program> Program::Create(const Shader& vertex, const Shader* fragment, std::string* log,
                                         ErrorCode* error)
{
    if (log)
        log->clear();
    // GL names mean something only within their own device, so both shaders must come from the
    // same one. A missing fragment shader is allowed.
    if (vertex.GetStage() != ShaderStage::Vertex || (fragment && fragment->GetStage() != ShaderStage::Fragment) ||
        (fragment && &fragment->GetDevice() != &vertex.GetDevice()))
    {
        SetResult(error, GL_INVALID_OPERATION);
        return nullptr;
    }
    Device& device = vertex.GetDevice();
    std::unique_ptr<Program> program(new Program(device));
    program->samplers = fragment ? fragment->GetSamplers() : SamplerTable{};
    // The fragment shader wins where both name a slot. With fragment slots 2, None and vertex
    // slots 5, 3 for units 0 and 1, the program gets 2, 3. This runs before the null-device
    // return, so such programs carry the merged table as well.
    for (std::uint32_t unit = 0; unit < SamplerTable::UnitCount; ++unit)
        if (program->samplers.slots[unit] == SamplerTable::None)
            program->samplers.slots[unit] = vertex.GetSamplers().slots[unit];
    if (device.IsNull())
    {
        SetResult(error, Success);
        return program;
    }
    ContextLock lock(device);
    if (!lock.IsCurrent())
    {
        SetResult(error, EGL_BAD_CONTEXT);
        return nullptr;
    }
    device.TakeError();
    program->name = glCreateProgram();
    glAttachShader(program->name, vertex.GetName());
    if (fragment)
        glAttachShader(program->name, fragment->GetName());
    glLinkProgram(program->name);
    // The linked program keeps its own executable, so the shaders may be destroyed or linked into
    // other programs afterwards. While attached, a deleted shader would live on until the program
    // let go of it.
    glDetachShader(program->name, vertex.GetName());
    if (fragment)
        glDetachShader(program->name, fragment->GetName());
    GLint linked = GL_FALSE;
    glGetProgramiv(program->name, GL_LINK_STATUS, &linked);
    if (log)
        *log = InfoLog(program->name, glGetProgramiv, glGetProgramInfoLog);
    ErrorCode code = device.TakeError();
    if (code == Success && linked != GL_TRUE)
        code = GL_INVALID_OPERATION;
    SetResult(error, code);
    return code == Success ? std::move(program) : nullptr;
}

Program::~Program()
{
    device.DeleteProgram(name);
}

} // namespace Platform::Gpu
