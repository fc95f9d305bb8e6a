/*
 * Brings the renderer up on an adapter's device, creates and releases the objects drawing uses,
 * and tears everything down in order. Create runs Setup, which picks the device context, then
 * makes buffer pools, samplers and clustering storage; a renderer whose Setup fails is never
 * handed out. Programs, shaders and timers leave as bare pointers, and their release goes through
 * WhenCurrent so that cached bindings are dropped before the object is deleted. A GPU timer is
 * begun, stamped, ended and then read, with currentTimer naming the one that takes the stamps.
 */
#include "UI/Gx/D3D11Renderer.h"

#include "Core/Log.h"
#include "Core/SuperFastHash.h"
#include "Core/Windows/Direct3D11/Adapter.h"
#include "Platform/Gpu/GlDeviceContext.h"
#include "Platform/System/Time.h"
#include "UI/Gx/D3D11CommandBuffer.h"
#include "UI/Gx/ShaderSources.h"

#include <cstring>
#include <string>

#include <cfloat>
#include <cmath>
#include <limits>

namespace UI::Gx
{

namespace
{

using Platform::Gpu::BufferUsage;
using Platform::Gpu::SamplerAddress;
using Platform::Gpu::SamplerDescription;
using Platform::Gpu::SamplerFilter;

// Direct3D's own level values, which grow with the level, so they can be compared with >=.
constexpr std::int32_t FeatureLevel11_0 = 0xb000;
constexpr std::int32_t FeatureLevel10_1 = 0xa100;
// Room for 4096 blocks of ConstantOffsetUnit bytes.
constexpr std::uint32_t OffsetConstantsSize = 1048576;
constexpr std::uint32_t InstanceTransformsSize = 1048576;
constexpr std::size_t ScratchSize = 1048576;
// Per-draw constants are placed in the offset buffer at multiples of 256 bytes (16 constants of 16 bytes).
constexpr std::uint32_t ConstantOffsetUnit = 256;

SamplerDescription MakeSampler(SamplerFilter min, SamplerFilter mag, SamplerFilter mip, bool anisotropic,
                               SamplerAddress address, float border, float maxAnisotropy, const char* name)
{
    SamplerDescription d;
    d.minFilter = min;
    d.magFilter = mag;
    d.mipFilter = mip;
    d.anisotropic = anisotropic;
    d.maxAnisotropy = maxAnisotropy;
    d.address = address;
    // One value fills red, green and blue while alpha stays 1, so a border of 0 is opaque black.
    d.borderColor[0] = d.borderColor[1] = d.borderColor[2] = border;
    d.borderColor[3] = 1.0f;
    // The full float range leaves the level of detail unclamped.
    d.minLod = -FLT_MAX;
    d.maxLod = FLT_MAX;
    d.debugName = name;
    return d;
}

// The ten samplers of the set-up, in slot order.
std::array<SamplerDescription, D3D11Renderer::SamplerCount> SamplerTable()
{
    constexpr auto P = SamplerFilter::Point;
    constexpr auto L = SamplerFilter::Linear;
    constexpr auto Clamp = SamplerAddress::Clamp;
    constexpr auto Wrap = SamplerAddress::Wrap;
    constexpr auto Border = SamplerAddress::Border;
    // The order is a contract with Setup, which binds entry i to slot i for the first seven. The
    // last three, which share a name, are wrapping variants that differ in filtering and are not
    // bound there.
    return {
        MakeSampler(L, L, L, false, Clamp, 1.0f, 1.0f, "linearSampler"),
        MakeSampler(L, L, L, false, Wrap, 1.0f, 1.0f, "repeatingSampler"),
        MakeSampler(P, P, P, false, Clamp, 1.0f, 1.0f, "pointSampler"),
        MakeSampler(L, L, L, true, Clamp, 1.0f, 16.0f, "anisotropicSampler"),
        MakeSampler(P, P, L, false, Wrap, 1.0f, 1.0f, "maskSampler"),
        MakeSampler(L, L, L, false, Border, 0.0f, 1.0f, "linearZeroClampSampler"),
        MakeSampler(L, L, L, true, Border, 0.0f, 16.0f, "anisotropicZeroClampSampler"),
        MakeSampler(L, L, L, false, Wrap, 1.0f, 1.0f, "materialSampler"),
        MakeSampler(L, L, L, true, Wrap, 1.0f, 16.0f, "materialSampler"),
        // Filtered within a level, the nearest level: anisotropy has no part without an anisotropic filter.
        MakeSampler(L, L, P, false, Wrap, 1.0f, 16.0f, "materialSampler"),
    };
}

// The range test comes before the cast, so 0 or 9 becomes Unknown instead of an enumerator that
// does not exist.
Platform::Gpu::StencilOperation TranslateOperation(std::uint32_t operation)
{
    // Keep, Zero, Replace, IncrementSaturate, DecrementSaturate, Invert, Increment, Decrement in both numberings.
    return operation >= 1 && operation <= 8 ? Platform::Gpu::StencilOperation(operation)
                                            : Platform::Gpu::StencilOperation::Unknown;
}

Platform::Gpu::Comparison TranslateComparison(std::uint32_t comparison)
{
    using Platform::Gpu::Comparison;
    // Cases are mapped by name, so nothing relies on how Comparison numbers its values. The
    // incoming order is not Direct3D's: here 2 is Always and 5 is Less.
    switch (comparison)
    {
    case 1:
        return Comparison::Never;
    case 2:
        return Comparison::Always;
    case 3:
        return Comparison::NotEqual;
    case 4:
        return Comparison::Equal;
    case 5:
        return Comparison::Less;
    case 6:
        return Comparison::LessEqual;
    case 7:
        return Comparison::Greater;
    case 8:
        return Comparison::GreaterEqual;
    default:
        return Comparison::Unknown;
    }
}

StencilFace TranslateFace(const StencilFaceDescription& face)
{
    return {TranslateOperation(face.stencilFailOperation), TranslateOperation(face.depthFailOperation),
            TranslateOperation(face.passOperation), TranslateComparison(face.comparison)};
}

} // namespace

// Makes the adapter itself and leaves the options at their defaults.
std::unique_ptr<D3D11Renderer> D3D11Renderer::Create()
{
    std::unique_ptr<Core::Windows::Direct3D11::Adapter> adapter(Core::Windows::Direct3D11::Adapter::Create());
    if (!adapter)
        return nullptr;
    return Create(std::move(adapter));
}

std::unique_ptr<D3D11Renderer> D3D11Renderer::Create(std::unique_ptr<Core::Windows::Direct3D11::Adapter> adapter,
                                                     const Options& options)
{
    if (!adapter)
        return nullptr;
    std::unique_ptr<D3D11Renderer> renderer(new D3D11Renderer(std::move(adapter), options));
    // On failure the unique_ptr runs the destructor on a half-built renderer, so the destructor
    // has to cope with members that Setup never reached.
    if (!renderer->Setup())
        return nullptr;
    return renderer;
}

// The parameter hides the member and has been moved from by the time framebuffers is built, hence
// this->adapter. It also means the member adapter must be declared before framebuffers in the
// class.
D3D11Renderer::D3D11Renderer(std::unique_ptr<Core::Windows::Direct3D11::Adapter> adapter, const Options& options)
    : adapter(std::move(adapter)), framebuffers(this->adapter->GetDevice())
{
    // An OpenGL 4.5 context does what the 11.1 context and the compute option stand for.
    deviceContext1 = !options.baseDevice;
    computeOption = !options.baseDevice;
    recordDeviceCalls = options.recordDeviceCalls;
}

Platform::Gpu::Device& D3D11Renderer::GetDevice() const
{
    return adapter->GetDevice();
}

// Appends to the pool, so it is meant to run once for each pool. Entry i of sizes describes entry
// i of buffers.
void D3D11Renderer::MakePool(ParameterPool& pool, const char* name, BufferUsage usage,
                             std::initializer_list<std::uint32_t> sizes)
{
    pool.name = name;
    pool.usage = usage;
    for (std::uint32_t size : sizes)
    {
        // Recorded even when the buffer then fails, which keeps the two arrays in step.
        pool.sizes.push_back(size);
        // A buffer that cannot be made leaves its slot empty; nothing else depends on it.
        pool.buffers.push_back(Platform::Gpu::Buffer::Create(GetDevice(), size, usage, nullptr, name));
    }
}

// Runs once, before the renderer is handed out. Only a context that cannot be made current or a
// missing view or instance buffer makes it fail; the results of the other creations are not
// checked here.
bool D3D11Renderer::Setup()
{
    Platform::Gpu::Device& device = GetDevice();
    Platform::Gpu::ContextLock lock(device);
    // A null device has no context to make current, so it goes on with the context that does
    // nothing.
    if (!lock.IsCurrent() && !device.IsNull())
        return false;
    if (device.IsNull())
        context = std::make_unique<Platform::Gpu::NoOpDeviceContext>(device);
    else
    {
        auto gl = std::make_unique<Platform::Gpu::GlDeviceContext>(device, framebuffers);
        // A vertex program and fragment shader that compiled but do not link: their draws do nothing, and the
        // linker's messages go to the log once per pair.
        gl->SetLinkFailureHandler([](const std::string& log) {
            Core::Log(Core::LogError, Core::Types::String(u"UI::Gx::D3D11Renderer::LinkProgram"),
                      Core::Types::String(u"Failed to link program : {0}").Format(Core::Types::String::FromUtf8(log)));
        });
        context = std::move(gl);
    }
    if (recordDeviceCalls)
    {
        // The recorder takes ownership of the real context and stands in its place. The recording
        // member is a plain pointer into it, valid only as long as context is.
        auto recorder = std::make_unique<Platform::Gpu::RecordingDeviceContext>(device, std::move(context));
        recording = recorder.get();
        context = std::move(recorder);
    }
    featureLevel = FeatureLevel11_0;
    viewConstants = Platform::Gpu::Buffer::Create(device, 288, BufferUsage::Dynamic, nullptr, "ViewDataConstantBuffer");
    instanceConstants =
        Platform::Gpu::Buffer::Create(device, 64, BufferUsage::Dynamic, nullptr, "InstanceConstantBuffer");
    if (!viewConstants || !instanceConstants)
        return false;
    // Sizes are listed in ascending order within each pool.
    for (ParameterPool& pool : vsParameters)
        MakePool(pool, "VS Parameters", BufferUsage::Dynamic, {16, 64, 128, 1024});
    for (ParameterPool& pool : fsParameters)
        MakePool(pool, "FS Parameters", BufferUsage::Dynamic, {16, 32, 64, 128, 256, 1024, 1536, 2048, 2176});
    MakePool(fsGlobalParameters, "FS Global Parameters", BufferUsage::Dynamic, {16, 32, 64, 128, 256, 1024});
    MakePool(vertexDataBuffers, "Vertex Data Buffers", BufferUsage::Default, {256, 1024, 4096, 65536, 262144, 2097152});
    if (featureLevel >= FeatureLevel11_0)
        apertureStaging =
            Platform::Gpu::Buffer::Create(device, 8192, BufferUsage::Dynamic, nullptr, "Aperture staging buffer");
    // The first seven are bound for good to the sampler slots 0 to 6 (the eighth slot takes each draw's material
    // sampler); each program's table says which texture unit samples through which slot.
    const auto table = SamplerTable();
    for (std::size_t i = 0; i < SamplerCount; ++i)
        samplers[i] = Platform::Gpu::Sampler::Create(device, table[i]);
    // Needs the context made above; with recording on, these bindings pass through the recorder
    // too.
    for (std::uint32_t slot = 0; slot < 7; ++slot)
        context->SetPixelShaderSampler(slot, samplers[slot].get());
    // Nothing remembered may survive from before this context existed.
    executionCache = {};
    scratch.assign(ScratchSize, 0);
    // Offsets into the large buffer are multiples of 256 bytes: the device must bind uniform blocks there.
    const std::uint32_t alignment = device.GetCapabilities().uniformBufferOffsetAlignment;
    // An alignment of 64 divides 256 and allows offsets; 512 does not, and neither does a reported
    // 0, which is tested first because the remainder would divide by it.
    if (deviceContext1 && alignment != 0 && ConstantOffsetUnit % alignment == 0)
    {
        constantBufferMode = 0;
        offsetConstants = Platform::Gpu::Buffer::Create(device, OffsetConstantsSize, BufferUsage::Default, nullptr,
                                                        "Offset constant buffer");
    }
    else
        constantBufferMode = 1;
    if (!computeOption)
        Core::Log(Core::LogInformation, Core::Types::String(u"UI::Gx::D3D11Renderer::Setup"),
                  Core::Types::String(u"Device does not support ComputeShaders_Plus_RawAndStructuredBuffers_Via_"
                                      u"Shader_4_x."));
    instanceTransforms = Platform::Gpu::Buffer::Create(device, InstanceTransformsSize, BufferUsage::Default, nullptr,
                                                       "Instance transform buffer");
    clusterWorkspace = std::make_unique<ClusterWorkspace>();
    clusterFrame = std::make_unique<ClusterFrame>();
    // Each job holds bare pointers to the shared frame and workspace plus its row, so neither
    // object may be replaced while jobs exist. ClusterLights runs these rows for beam lists.
    for (std::uint32_t row = 0; row < ClusterRows; ++row)
        clusterJobs[row] = {clusterFrame.get(), clusterWorkspace.get(), row};
    // PackLightRecords writes into this storage without growing it, so it is sized here once for
    // the beam record buffer.
    lightRecords.assign(LightList::BeamRecordBytes, 0);
    return true;
}

D3D11Renderer::~D3D11Renderer()
{
    {
        // Under the lock, so that what goes is deleted now and what waited for the lock runs while this exists.
        Platform::Gpu::ContextLock lock(GetDevice());
        DeleteFreeCommandBuffers();
        inputLayouts.Clear();
        // The context goes before framebuffers, which the OpenGL context was built on. It also
        // owns the recorder, so the plain pointer is cleared right after it.
        context.reset();
        recording = nullptr;
        framebuffers.Clear();
        for (auto& sampler : samplers)
            sampler.reset();
        // The GPU buffers go while the lock is held; the pools' size lists are left to the
        // members' own destruction.
        for (ParameterPool* pool : {&vsParameters[0], &vsParameters[1], &fsParameters[0], &fsParameters[1],
                                    &fsGlobalParameters, &vertexDataBuffers})
            pool->buffers.clear();
        apertureStaging.reset();
        viewConstants.reset();
        instanceConstants.reset();
        offsetConstants.reset();
        instanceTransforms.reset();
        scratch = {};
    }
    // Last, and outside the block, because the lock and everything released above use the
    // adapter's device.
    adapter.reset();
}

Core::Windows::Direct3D11::Adapter* D3D11Renderer::GetAdapter()
{
    return adapter.get();
}

int D3D11Renderer::GetFeatureLevel()
{
    // Turns the Direct3D level into a small rank: 2 for 11.0, 1 for 10.1, 0 for anything else.
    return featureLevel == FeatureLevel11_0 ? 2 : featureLevel == FeatureLevel10_1 ? 1 : 0;
}

void D3D11Renderer::ReportFailure(Platform::Gpu::ErrorCode code)
{
    // A device failure goes straight to the adapter. For any other code the device is asked for
    // its reset status, which needs the context to be current; if it is not, nothing is passed on.
    if (Platform::Gpu::IsDeviceFailure(code))
    {
        adapter->HandleError(code);
        return;
    }
    // A refused call is no failure of the device, unless the device was reset meanwhile.
    Platform::Gpu::ContextLock lock(GetDevice());
    if (lock.IsCurrent())
        adapter->HandleError(GetDevice().GetResetStatus());
}

void D3D11Renderer::ClearEntryOffsets(EntryOffsets& offsets)
{
    // The clamp keeps the loop within 16 entries: a count of 20 clears 16. Only the third word of
    // each entry is zeroed.
    const std::uint32_t count = std::min<std::uint32_t>(offsets.count, 16);
    for (std::uint32_t i = 0; i < count; ++i)
        offsets.entries[i][2] = 0;
}

namespace
{

ShaderEntry CompileEntry(Platform::Gpu::Device& device, Platform::Gpu::ShaderStage stage, const char* source,
                         const Platform::Gpu::SamplerTable& samplers, std::string* log = nullptr,
                         Platform::Gpu::ErrorCode* error = nullptr)
{
    ShaderEntry entry;
    // An absent or empty source gives an empty entry and leaves log and error untouched, which
    // lets a caller pass an optional shader straight in.
    if (!source || !source[0])
        return entry;
    entry.shader = Platform::Gpu::Shader::Create(device, stage, source, samplers, log, error);
    // The hash covers the text that was compiled, so variants of one library source are told apart
    // by their assembled text. An entry without a shader keeps its default hash.
    if (entry.shader)
        entry.hash = Core::SuperFastHash(source, std::ptrdiff_t(std::strlen(source)), 0x5e81c8ed);
    return entry;
}

void LogShaderError(const char16_t* source, const char16_t* message, const std::string& argument)
{
    Core::Log(Core::LogError, Core::Types::String(source),
              Core::Types::String(message).Format(Core::Types::String::FromUtf8(argument)));
}

// One shader of a library source: found, unpacked, its variant assembled and compiled, with the sampler table the
// source names. Failures are logged as what is missing, damaged or refused (the compiler's messages follow as a
// line of their own); the entry is then empty.
ShaderEntry LoadShader(Platform::Gpu::Device& device, Platform::Gpu::ShaderStage stage, const char* name,
                       const char* const* defines, std::uint32_t defineCount)
{
    const bool vertex = stage == Platform::Gpu::ShaderStage::Vertex;
    const char16_t* logSource =
        vertex ? u"UI::Gx::D3D11Renderer::CreateVertexShader" : u"UI::Gx::D3D11Renderer::CreateFragmentShader";
    // A vertex shader's lines name its library entry, a fragment shader's its shader name.
    const std::string named = vertex ? GetShaderSourceName(name) : std::string(name ? name : "");
    std::string source;
    bool found = false;
    // On failure, found tells a source that is missing from one that was found but could not be
    // read.
    if (!LoadShaderSource(name, source, found))
    {
        LogShaderError(logSource, found ? u"Failed to read resource for '{0}'." : u"Failed to find resource for '{0}'.",
                       named);
        return {};
    }
    const std::string text = AssembleShaderVariant(source, defines, defineCount);
    std::string compilerLog;
    Platform::Gpu::ErrorCode error = Platform::Gpu::Success;
    // The sampler table is read from the library source, while the text compiled is the variant
    // assembled from it.
    ShaderEntry entry = CompileEntry(device, stage, text.c_str(), ReadSamplerTable(source), &compilerLog, &error);
    if (!entry)
    {
        Core::Log(Core::LogError, Core::Types::String(logSource),
                  Core::Types::String(vertex ? u"Failed to create vertex shader for '{0}' : {1}."
                                             : u"Failed to create pixel shader for '{0}' : {1}.")
                      .Format(Core::Types::String::FromUtf8(name ? name : ""))
                      .FormatHex(std::uint32_t(error)));
        if (!compilerLog.empty())
            Core::Log(Core::LogError, Core::Types::String(logSource), Core::Types::String::FromUtf8(compilerLog));
    }
    return entry;
}

} // namespace

VertexProgram* D3D11Renderer::CreateVertexProgram(const VertexProgramDescription& description)
{
    if (!description.name)
        return nullptr;
    // Both shaders are loaded before the program is allocated, so the early returns have nothing
    // to free by hand.
    ShaderEntry plain = LoadShader(GetDevice(), Platform::Gpu::ShaderStage::Vertex, description.name, nullptr, 0);
    if (!plain)
        return nullptr;
    ShaderEntry instanced;
    // The instanced shader is optional by name, but once named it must load, or the whole program
    // is refused.
    if (description.instancedName && description.instancedName[0])
    {
        instanced = LoadShader(GetDevice(), Platform::Gpu::ShaderStage::Vertex, description.instancedName, nullptr, 0);
        if (!instanced)
            return nullptr; // a needed shader failed: the plain one goes with the entry
    }
    auto* program = new VertexProgram;
    program->plain = std::move(plain);
    program->instanced = std::move(instanced);
    return program;
}

// Works from source text instead of the library and logs nothing. Unlike CreateVertexProgram, it
// accepts a failed instanced shader: the program is returned with that entry empty.
VertexProgram* D3D11Renderer::CompileVertexProgram(const char* plainSource, const char* instancedSource)
{
    ShaderEntry plain = CompileEntry(GetDevice(), Platform::Gpu::ShaderStage::Vertex, plainSource, {});
    if (!plain)
        return nullptr;
    auto* program = new VertexProgram;
    program->plain = std::move(plain);
    program->instanced = CompileEntry(GetDevice(), Platform::Gpu::ShaderStage::Vertex, instancedSource, {});
    return program;
}

// The caller supplies the sampler table here, whereas CreateFragmentShader takes it from the
// library source.
FragmentShader* D3D11Renderer::CompileFragmentShader(const char* source, const Platform::Gpu::SamplerTable& table)
{
    ShaderEntry entry = CompileEntry(GetDevice(), Platform::Gpu::ShaderStage::Fragment, source, table);
    if (!entry)
        return nullptr;
    auto* shader = new FragmentShader;
    shader->entry = std::move(entry);
    return shader;
}

void D3D11Renderer::ReleaseVertexProgram(VertexProgram* program)
{
    if (!program)
        return;
    // The program may be deleted later than this call, once the context is current. Cached
    // pointers are dropped first, since a new program at the same address would compare equal to
    // the old one.
    WhenCurrent([this, program] {
        if (executionCache.vertexProgram == program)
            executionCache.vertexProgram = nullptr;
        context->ForgetShader(program->plain.shader.get());
        context->ForgetShader(program->instanced.shader.get());
        delete program;
    });
}

FragmentShader* D3D11Renderer::CreateFragmentShader(const FragmentShaderDescription& description)
{
    if (!description.name)
        return nullptr;
    // The define count is ignored when there is no define array.
    ShaderEntry entry = LoadShader(GetDevice(), Platform::Gpu::ShaderStage::Fragment, description.name,
                                   description.defines, description.defines ? description.defineCount : 0);
    if (!entry)
        return nullptr;
    auto* shader = new FragmentShader;
    shader->entry = std::move(entry);
    return shader;
}

void D3D11Renderer::ReleaseFragmentShader(FragmentShader* shader)
{
    if (!shader)
        return;
    WhenCurrent([this, shader] {
        // Cleared for the same reason as in ReleaseVertexProgram: the address may be reused.
        if (executionCache.fragmentShader == shader)
            executionCache.fragmentShader = nullptr;
        context->ForgetShader(shader->entry.shader.get());
        delete shader;
    });
}

StencilState* D3D11Renderer::CreateStencilState(const StencilStateDescription& description)
{
    auto* state = new StencilState;
    // Masks keep their low eight bits, so 0x1ff becomes 0xff.
    state->readMask = std::uint8_t(description.readMask);
    state->writeMask = std::uint8_t(description.writeMask);
    state->front = TranslateFace(description.front);
    state->back = TranslateFace(description.back);
    return state;
}

void D3D11Renderer::ReleaseStencilState(StencilState* state)
{
    delete state; // owns nothing on the GPU
}

GpuTimer* D3D11Renderer::CreateGpuTimer()
{
    auto* timer = new GpuTimer;
    timer->cpuFrequency = Platform::System::GetPerformanceFrequency();
    Platform::Gpu::ErrorCode error = Platform::Gpu::Success;
    // A device without timestamps gets a timer all the same; it never has results.
    timer->queries = Platform::Gpu::TimestampQueries::Create(GetDevice(), GpuTimer::TimestampCount, &error);
    if (!timer->queries)
        ReportFailure(error);
    return timer;
}

void D3D11Renderer::ReleaseGpuTimer(GpuTimer* timer)
{
    // Gives back one use. Only the call that finds the count at 1 goes on to delete, so a timer
    // released by its holder survives until the use taken in BeginGpuTimer is returned as well.
    if (!timer || timer->useCount.fetch_sub(1) != 1)
        return;
    WhenCurrent([this, timer] {
        if (currentTimer == timer)
            currentTimer = nullptr;
        delete timer;
    });
}

void D3D11Renderer::BeginGpuTimer(GpuTimer* timer)
{
    if (!timer)
        return;
    // This use is given back by EndTimedUse and keeps the timer alive in the meantime.
    ++timer->useCount;
    timer->cpuStart = Platform::System::GetPerformanceCounter();
    // Stamp 0 marks the start. It counts as issued even without queries, which makes ReadGpuTimer
    // return null for such a timer.
    timer->issued[0] = true;
    if (timer->queries)
    {
        Platform::Gpu::ContextLock lock(GetDevice());
        context->End(timer->queries.get(), 0);
    }
    currentTimer = timer;
}

void D3D11Renderer::InsertTimestamp(std::int32_t index)
{
    // Stamps outside a timed stretch or out of range are ignored. Index 0 is accepted and issues
    // the start stamp again.
    if (!currentTimer || index < 0 || std::uint32_t(index) >= GpuTimer::TimestampCount)
        return;
    currentTimer->issued[std::size_t(index)] = true;
    if (currentTimer->queries)
    {
        Platform::Gpu::ContextLock lock(GetDevice());
        context->End(currentTimer->queries.get(), std::uint32_t(index));
    }
}

// Finds the timer through currentTimer, which EndGpuTimer clears, so it has to run before that for
// the use to be returned.
void D3D11Renderer::EndTimedUse()
{
    if (currentTimer)
        ReleaseGpuTimer(currentTimer);
}

void D3D11Renderer::EndGpuTimer(GpuTimer* timer)
{
    if (!timer)
        return;
    const std::uint64_t now = Platform::System::GetPerformanceCounter();
    // CPU seconds since BeginGpuTimer; a frequency of zero gives 0 instead of a division by zero.
    timer->results[0] =
        timer->cpuFrequency > 0 ? double(float(double(now - timer->cpuStart)) / float(timer->cpuFrequency)) : 0.0;
    timer->ended = true;
    currentTimer = nullptr;
}

// Fills results in three parts: slot 0 holds the CPU time from EndGpuTimer, then come the seconds
// since the first stamp, then the seconds since the previous one. The pointer returned is into the
// timer, so the next read overwrites what it shows.
const double* D3D11Renderer::ReadGpuTimer(GpuTimer* timer)
{
    if (!timer || !timer->ended)
        return nullptr;
    // OpenGL's timestamps count nanoseconds and have no disjoint intervals: every answer is valid.
    constexpr float Frequency = 1.0e9f;
    const double notIssued = std::numeric_limits<double>::quiet_NaN();
    bool valid = timer->queries != nullptr;
    bool haveFirst = false;
    std::uint64_t first = 0, previous = 0;
    for (std::uint32_t i = 0; i < GpuTimer::TimestampCount; ++i)
    {
        double& sinceFirst = timer->results[1 + i];
        double& sincePrevious = timer->results[1 + GpuTimer::TimestampCount + i];
        // Stamps that were not issued stay NaN, so they cannot be mistaken for a time of zero.
        sinceFirst = sincePrevious = notIssued;
        if (!timer->issued[i])
            continue;
        timer->issued[i] = false;
        std::uint64_t time = 0;
        if (!timer->queries || timer->queries->Read(i, time) != Platform::Gpu::Success)
        {
            // One failed read voids the whole answer, but the loop goes on so that every issued
            // mark is cleared for the next use.
            valid = false;
            continue;
        }
        if (!haveFirst)
        {
            haveFirst = true;
            first = previous = time;
        }
        // Stamps of 1000, 3000 and 6000 ns give 0, 2 and 5 microseconds since the first, and 0, 2
        // and 3 since the previous. The signed cast keeps a stamp taken before the first one
        // negative: 500 against 1000 is -500, not a huge unsigned value.
        sinceFirst = double(float(std::int64_t(time - first)) / Frequency);
        sincePrevious = double(float(std::int64_t(time - previous)) / Frequency);
        previous = time;
    }
    // Results are given out once for each EndGpuTimer; a second read returns null.
    timer->ended = false;
    return valid ? timer->results : nullptr;
}

CommandBuffer* D3D11Renderer::CreateCommandBuffer()
{
    // The buffer is given this renderer as a bare pointer, so the renderer has to outlive its use.
    return new D3D11CommandBuffer(this);
}

} // namespace UI::Gx
