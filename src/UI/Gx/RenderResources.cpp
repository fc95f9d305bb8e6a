/*
 * Builds, looks up and tears down the GPU objects and images that drawing code shares. One macro
 * table is expanded into two parallel arrays, one with each program's names and condition, the
 * other with the member that stores it, so creation, release and lookup are loops over the same
 * row index. Create fills the object under the render lock and gives up if a required program or
 * the noise texture fails; the destructor then releases whatever was made. Locking goes to the
 * device when the renderer has one, otherwise to a mutex in the object.
 */
#include "UI/Gx/RenderResources.h"

#include "Core/EmbeddedFiles.h"
#include "Core/Windows/Direct3D11/Adapter.h"
#include "UI/Gx/NoiseVolume.h"
#include "UI/Gx/VertexFormat.h"

#include <cstring>

namespace UI::Gx
{

namespace
{

// Says where a table row's program is stored. Exactly one of the two pointers is set, and the
// loops below test which one to tell vertex rows from fragment rows.
struct ProgramMember
{
    VertexProgram* RenderResources::Programs::*vertex;
    FragmentShader* RenderResources::Programs::*fragment;
};

// The shader name is the stringized member name, so the two cannot drift apart. A condition is
// pasted onto "Program": DepthCopies in the table becomes ProgramDepthCopies, which is 2.
constexpr RenderProgramRow Rows[] = {
#define SHOWDECK_VERTEX_PROGRAM(shader, instanced, condition) {#shader, instanced, true, Program##condition},
#define SHOWDECK_FRAGMENT_SHADER(shader, condition) {#shader, "", false, Program##condition},
#include "UI/Gx/RenderProgramTable.h"
#undef SHOWDECK_VERTEX_PROGRAM
#undef SHOWDECK_FRAGMENT_SHADER
};

// Includes the same table as Rows, so entry i here always describes the program named in Rows[i].
// The loops index both arrays with one counter and rely on this.
const ProgramMember Members[] = {
#define SHOWDECK_VERTEX_PROGRAM(shader, instanced, condition) {&RenderResources::Programs::shader, nullptr},
#define SHOWDECK_FRAGMENT_SHADER(shader, condition) {nullptr, &RenderResources::Programs::shader},
#include "UI/Gx/RenderProgramTable.h"
#undef SHOWDECK_VERTEX_PROGRAM
#undef SHOWDECK_FRAGMENT_SHADER
};

// ProgramCount is written by hand in the header and bounds every loop over the arrays, so adding
// or removing a table row stops the build until it is updated.
static_assert(std::size(Rows) == RenderResources::ProgramCount);
static_assert(std::size(Members) == RenderResources::ProgramCount);

constexpr float QuadXY[4][5] = {{0, 0, 0, 0, 1}, {1, 0, 0, 1, 1}, {0, 1, 0, 0, 0}, {1, 1, 0, 1, 0}};
constexpr float QuadXZ[4][5] = {{0, 0, 0, 0, 1}, {1, 0, 0, 1, 1}, {0, 0, 1, 0, 0}, {1, 0, 1, 1, 0}};
constexpr float MappingBox[RenderResources::MappingBoxVertexCount][3] = {
    {0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 0}, {0, 1, 0},
    {0, 1, 0}, {0, 0, 0}, {0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0},
};

Core::Types::Ref<Core::Imaging::Image> LoadImage(const char* name)
{
    const Core::EmbeddedFiles::Record* entry = Core::EmbeddedFiles::Find(name);
    // The decoder takes a 32-bit size. Without this check an entry of 4 GiB plus 10 bytes would be
    // cut to 10 by the cast below.
    if (!entry || entry->size > 0xFFFFFFFFu)
        return nullptr;
    return Core::Types::Ref<Core::Imaging::Image>(
        Core::Imaging::Image::Decode(static_cast<const std::uint8_t*>(entry->data), std::uint32_t(entry->size)));
}

// A static buffer of one stream: positions (three floats), each followed by a texture coordinate (two floats) when
// asked for.
VertexBuffer* CreateUnitBuffer(Renderer* renderer, const float* vertices, std::uint32_t size, bool textureCoordinates,
                               const char* name)
{
    VertexFormat format;
    format.attributeCounts[0] = textureCoordinates ? 2 : 1;
    // Three 4-byte floats put the texture coordinate at byte 12, and its two floats bring the
    // stride to 20. Without it the stride is 12.
    format.attributes[0][0] = {0, 3, 0, 0};
    format.attributes[0][1] = textureCoordinates ? VertexFormat::Attribute{0, 2, 2, 12} : VertexFormat::Attribute{};
    format.strides[0] = textureCoordinates ? 20 : 12;
    format.UpdateHash();
    VertexBufferDescription description;
    description.size = size;
    description.vertexFormat = &format;
    description.usage = UsageStatic;
    description.debugName = name;
    return renderer->CreateVertexBuffer(description, vertices);
}

// Null when the renderer is null or has no adapter; the lock methods then fall back to their own
// mutex.
Platform::Gpu::Device* DeviceOf(Renderer* renderer)
{
    Core::Windows::Direct3D11::Adapter* adapter = renderer ? renderer->GetAdapter() : nullptr;
    return adapter ? &adapter->GetDevice() : nullptr;
}

} // namespace

const RenderProgramRow* GetRenderProgramTable()
{
    return Rows;
}

const float* RenderResources::GetQuadVertices(std::uint32_t plane)
{
    return plane == 0 ? &QuadXY[0][0] : plane == 1 ? &QuadXZ[0][0] : nullptr;
}

const float* RenderResources::GetMappingBoxVertices()
{
    return &MappingBox[0][0];
}

VertexBuffer* RenderResources::CreateQuad(Renderer* renderer, std::uint32_t plane)
{
    const float* vertices = GetQuadVertices(plane);
    if (!renderer || !vertices)
        return nullptr;
    // Both quads are four vertices of five floats, 80 bytes, so the size of QuadXY serves for
    // either plane.
    return CreateUnitBuffer(renderer, vertices, sizeof QuadXY, true, "Quad");
}

// The initialisers read the parameter, not the member it hides, so it does no harm that
// shaderCache is declared, and therefore initialised, before the renderer member.
RenderResources::RenderResources(Renderer* renderer) : shaderCache(renderer), renderer(renderer) {}

void RenderResources::Lock()
{
    if (Platform::Gpu::Device* device = DeviceOf(renderer))
        device->Lock();
    else
        deviceless.lock();
}

// Picks the lock anew instead of remembering Lock's choice, so the renderer must report the same
// adapter for as long as the lock is held.
void RenderResources::Unlock()
{
    if (Platform::Gpu::Device* device = DeviceOf(renderer))
        device->Unlock();
    else
        deviceless.unlock();
}

// Does not wait. Only a true result has to be matched by an Unlock.
bool RenderResources::TryLock()
{
    if (Platform::Gpu::Device* device = DeviceOf(renderer))
        return device->TryLock();
    return deviceless.try_lock();
}

bool RenderResources::CreatePrograms()
{
    const bool multiSelection = renderer->GetFeatureLevel() == 2;
    Core::Windows::Direct3D11::Adapter* adapter = renderer->GetAdapter();
    const bool depthCopies = adapter && adapter->GetKind() == 0;
    bool complete = true;
    for (std::uint32_t row = 0; row < ProgramCount; ++row)
    {
        const RenderProgramRow& program = Rows[row];
        // A skipped row keeps its null member and does not count as a failure, so Create succeeds
        // on devices that lack the feature.
        if ((program.condition == ProgramMultiSelection && !multiSelection) ||
            (program.condition == ProgramDepthCopies && !depthCopies))
            continue;
        // Creation goes on after a failure, so that every missing program is logged.
        if (program.vertex)
        {
            VertexProgram*& member = programs.*Members[row].vertex;
            member = renderer->CreateVertexProgram({program.shader, program.instancedShader});
            complete = complete && member;
        }
        else
        {
            FragmentShader*& member = programs.*Members[row].fragment;
            member = renderer->CreateFragmentShader({program.shader, nullptr, 0});
            complete = complete && member;
        }
    }
    // The pairs copy the pointers just made, so they have to be filled after the loop and own
    // nothing themselves.
    cadProgram = {programs.ViewportCADVS, programs.ViewportCADFS};
    colorProgram = {programs.ViewportColorVS, programs.ViewportColorFS};
    colorLineProgram = {programs.ViewportColorLineVS, programs.ViewportColorLineFS};
    lineStipplingProgram = {programs.LineStipplingVS, programs.LineStipplingFS};
    return complete;
}

std::unique_ptr<RenderResources> RenderResources::Create(Renderer* renderer)
{
    if (!renderer)
        return nullptr;
    std::unique_ptr<RenderResources> resources(new RenderResources(renderer));
    // Declared after resources, so on an early return the lock is given up before the object is
    // destroyed, and the destructor takes it again for itself.
    RenderLock lock(*resources);
    resources->labelFont = UI::Support::PrimitiveFont::Create(Core::Types::String(u"Verdana"), 128, false, false);
    resources->liveInformationIcons = LoadImage("Images/LiveInformationIcons.png");
    resources->cameraWidget = LoadImage("Images/CameraWidget.png");
    resources->reportItemWidget = LoadImage("Images/ReportItemWidget.png");
    resources->smokeWidget = LoadImage("Images/SmokeWidget.png");
    resources->focusPlaneWidget = LoadImage("Images/FocusPlaneWidget.png");
    resources->reflectionPlaneWidget = LoadImage("Images/ReflectionPlaneWidget.png");
    if (!resources->CreatePrograms())
        return nullptr;

    std::unique_ptr<std::uint8_t[]> noise = BuildNoiseVolume();
    TextureDescription description;
    description.kind = TextureKind3D;
    description.flags = TextureShaderReadable;
    description.format = TextureFormat::R8;
    description.width = description.height = description.depth = NoiseVolumeSize;
    description.mipLevels = 1;
    description.layers = 1;
    description.sampleCount = 1;
    description.debugName = "Volumetric noise";
    // The one-byte texels lie behind the first NoiseVolumeFloatBytes bytes of the built block, so
    // the upload starts there.
    resources->noiseTexture = renderer->CreateTexture(description, noise.get() + NoiseVolumeFloatBytes);
    noise.reset();
    if (!resources->noiseTexture)
        return nullptr;

    // The unit buffers are conveniences: drawing without one does nothing, so their absence is no failure.
    resources->mappingBox =
        CreateUnitBuffer(renderer, &MappingBox[0][0], sizeof MappingBox, false, "Material Mapping Box");
    resources->quadXY = CreateQuad(renderer, 0);
    resources->quadXZ = CreateQuad(renderer, 1);
    return resources;
}

// Each member is set to null as it is released, so a second call finds nothing to do. Rows that
// were skipped or failed are null already.
void RenderResources::ReleasePrograms()
{
    for (std::uint32_t row = 0; row < ProgramCount; ++row)
    {
        if (Members[row].vertex)
        {
            VertexProgram*& member = programs.*Members[row].vertex;
            if (member)
                renderer->ReleaseVertexProgram(std::exchange(member, nullptr));
        }
        else
        {
            FragmentShader*& member = programs.*Members[row].fragment;
            if (member)
                renderer->ReleaseFragmentShader(std::exchange(member, nullptr));
        }
    }
    cadProgram = colorProgram = colorLineProgram = lineStipplingProgram = {};
}

RenderResources::~RenderResources()
{
    // Members are destroyed after this body ends, when the lock is gone. That is why the images,
    // the font and the shader cache are emptied by hand here, while it is still held.
    RenderLock lock(*this);
    if (noiseTexture)
        renderer->ReleaseTexture(noiseTexture);
    for (VertexBuffer* buffer : {mappingBox, quadXY, quadXZ})
        if (buffer)
            renderer->ReleaseVertexBuffer(buffer);
    noiseTexture = nullptr;
    mappingBox = quadXY = quadXZ = nullptr;
    ReleasePrograms();
    reflectionPlaneWidget = nullptr;
    focusPlaneWidget = nullptr;
    smokeWidget = nullptr;
    reportItemWidget = nullptr;
    cameraWidget = nullptr;
    liveInformationIcons = nullptr;
    labelFont = nullptr;
    shaderCache.Clear();
}

// Null can mean an unknown name, a null name, a fragment shader's name or a program whose
// condition did not hold on this device.
VertexProgram* RenderResources::FindVertexProgram(const char* shader) const
{
    for (std::uint32_t row = 0; row < ProgramCount; ++row)
        if (Members[row].vertex && shader && std::strcmp(Rows[row].shader, shader) == 0)
            return programs.*Members[row].vertex;
    return nullptr;
}

FragmentShader* RenderResources::FindFragmentShader(const char* shader) const
{
    for (std::uint32_t row = 0; row < ProgramCount; ++row)
        if (Members[row].fragment && shader && std::strcmp(Rows[row].shader, shader) == 0)
            return programs.*Members[row].fragment;
    return nullptr;
}

} // namespace UI::Gx
