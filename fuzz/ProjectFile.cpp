// The project file reader over arbitrary bytes: every form (block tree, stream, zlib stream) from the leading size
// on. The bytes go into an in-memory file that the reader opens by its path, so the whole file path is exercised.
// A read either gives a project or an error code, and a failure of the bytes its reason in words; nothing may
// crash, leak or read out of bounds. The read runs under a memory budget far below the fuzzer's memory limit, so
// that a forged count in a compressed body (the seeds hold some) must end in an error code long before the fuzzer
// would count an out-of-memory.
//
// Where the program has no object class yet, an object class of the fuzzer stands in for it (as the tests' test
// objects do): the object part of both forms, the dispatch and the binding of motion-fixture references (loops
// included) are reached through whole files. Fixtures of every kind read with their own readers (a tree's
// "TestMotionFixture" still reads as the stand-in); each lighting fixture read is written again in both forms,
// each lighting shape asked for its boxes and edges and written again as a stream record.
// Test objects ("TestObject" elements, tried after the statics) carry a body-model reference ("Body" and
// "BodyModelHash"), so that the store node of a tree, both reference forms and the sharing between them are read
// from whole files, and each shape read is asked for its box and edges. Statics keep their own readers, with the
// conversions of old files (polygons, transparency, block colours, the split of a mesh of several blocks into a
// group), and each is asked for its boxes, its mapping box, its label's box, its mask and its edges; so are
// measures, each with its handles, its label and its text. Symbols and trusses keep their own readers, and each is
// asked for its
// boxes, its label's box, its edges and its texts (a truss's mesh is generated from what was read); so do haze
// volumes, focus and reflection planes, snappers and report items, each asked for its boxes. Set pieces keep their
// own readers too, and each is asked for its box, its mapping box, its label's box and its edges, and made to
// rebuild. The same bytes also go to the small readers of the object files:
// material colours of each stored form, mapping regions, the polygon elements of a block tree, store nodes and
// body-model references of either form.

#include "Core/IO/BlockTree.h"
#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/MemoryStreamWriter.h"
#include "Core/Types/String.h"
#include "Model/Base/Geometry/Body.h"
#include "Model/Base/Geometry/BodyModelStore.h"
#include "Model/Base/Objects/Group.h"
#include "Model/Base/Geometry/EdgeSink.h"
#include "Model/Base/Fixtures/LightingFixture.h"
#include "Model/Base/Fixtures/LightingShape.h"
#include "Model/Base/Settings/MappingRegion.h"
#include "Model/Base/Library/MaterialColor.h"
#include "Model/Base/Objects/Measure.h"
#include "Model/Base/Objects/MotionSource.h"
#include "Model/Base/Files/ObjectReaders.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Objects/Static.h"
#include "Model/Base/Objects/Symbol.h"
#include "Model/Base/Objects/TextMetrics.h"
#include "Model/Base/Objects/Truss.h"
#include "Model/Plots/PlotStyle.h"
#include "Model/Wizards/Wizard.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{

using namespace Model::Base;

// An object of any kind with one u32 field, the test-file writer's test object ("TestObject" elements, the records
// of TestFiles::TestObjectRecord). Kind 1 stands for motion fixtures ("TestMotionFixture").
class FuzzObject : public Object
{
public:
    FuzzObject(Document* document, Kind kind, std::int32_t typeId = 0x7D0000) : Object(kind, true, document, typeId) {}
    Selectable* Clone(Document*) const override { return nullptr; }

    std::uint32_t marker = 0;
    Core::Types::Ref<StoredBodyModel> shape;
};

const Core::Types::String BodyKey(u"Body");
const Core::Types::String HashKey(u"BodyModelHash");

class FuzzMotionFixture : public FuzzObject, public MotionSource
{
public:
    explicit FuzzMotionFixture(Document* document) : FuzzObject(document, Kind::Fixture, MotionFixtureTypeId) {}
    const Core::Types::Composite::Matrix4f& GetLiveTransformation() const override { return live; }

private:
    Core::Types::Composite::Matrix4f live = Core::Types::Composite::Matrix4f::Translation(1, 2, 3);
};

template <typename T>
Object* ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element, const char16_t* name,
                 std::unique_ptr<T> object)
{
    if (!(element->GetName() == name))
        return nullptr;
    Object::ReadTreeFields(*object, context, element, nullptr);
    element->GetDword(context, u"Marker", object->marker);
    object->shape =
        StoredBodyModel::ReadTree(context, element, dynamic_cast<Project*>(object->GetDocument()), BodyKey, HashKey);
    return context.HasFailed() ? nullptr : object.release();
}

// A "Static" element, else a "TestObject".
Object* ReadObjectTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element, Document* document)
{
    if (Object* drawing = Static::ReadTree(context, element, document))
        return drawing;
    if (context.HasFailed())
        return nullptr;
    return ReadTree(context, element, u"TestObject", std::make_unique<FuzzObject>(document, Object::Kind::Static));
}

// The fixture classes of the program first (lighting fixtures among them), then the stand-in.
Object* ReadFixtureTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element, Document* document)
{
    if (Fixture* fixture = Fixture::ReadTree(context, element, document))
        return fixture;
    if (context.HasFailed())
        return nullptr;
    return ReadTree(context, element, u"TestMotionFixture", std::make_unique<FuzzMotionFixture>(document));
}

ObjectReaders FuzzReaders()
{
    // The classes of the program keep their own readers (cameras, fixtures of every kind, statics, measures,
    // symbols, trusses, set pieces, haze volumes, planes, snappers, report items); a tree's fixture slot takes the
    // stand-in motion fixture after the fixture classes, and test objects join the statics' slot of the tree form.
    ObjectReaders readers = ObjectReaders::Standard();
    readers.tree[ObjectReaders::FixtureSlot] = &ReadFixtureTree;
    readers.tree[ObjectReaders::StaticSlot] = &ReadObjectTree;
    return readers;
}

// The small readers over the same bytes; what they read must be whole.
std::uint32_t ReadSmallRecords(const std::uint8_t* data, std::size_t size)
{
    const auto count = static_cast<std::uint32_t>(size);
    std::uint32_t sum = 0;
    for (const std::uint32_t version : {2019000003u, 2019000010u, 2020000021u})
    {
        Core::IO::StreamingContext context(version);
        Core::IO::MemoryStreamReader reader(data, count);
        const MaterialColor colour = MaterialColor::ReadStream(context, reader);
        const Core::Types::Color rgba = colour.ToRgba8();
        const Core::Types::AcesCgColor aces = colour.ToLinearAcesCg();
        sum += rgba.red + (aces.red > 1e30f ? 1u : 0u);
    }
    {
        Core::IO::StreamingContext context;
        Core::IO::MemoryStreamReader reader(data, count);
        std::unique_ptr<MappingRegion> region(MappingRegion::ReadStream(context, reader, nullptr));
        if (region && context.HasFailed())
            std::abort();
        if (region && region->GetTextureRectangle().Valid)
            ++sum;
    }
    std::unique_ptr<Project> project = Project::Create(nullptr);
    {
        Core::IO::StreamingContext context(2020000021u);
        Core::IO::MemoryStreamReader reader(data, count);
        if (const auto handle = StoredBodyModel::ReadStream(context, reader, project.get()))
            sum += handle->GetModel()->TriangleCount();
    }
    Core::IO::MemoryStreamReader reader(data, count);
    std::unique_ptr<Core::IO::BlockTree> tree(Core::IO::BlockTree::Read(nullptr, 1, reader));
    if (tree)
    {
        Core::IO::StreamingContext context;
        for (const Core::IO::BlockTree* child : tree->GetChildren())
        {
            if (const auto polygon = Object::ReadPolygonTree(context, child))
                sum += polygon->EdgeBits;
            Core::IO::StreamingContext storeContext;
            std::unique_ptr<BodyModelStore> store(BodyModelStore::ReadTree(storeContext, child, nullptr));
            if (store && storeContext.HasFailed())
                std::abort();
            if (store)
                sum += store->GetEntryCount();
            Core::IO::StreamingContext referenceContext;
            if (const auto handle = StoredBodyModel::ReadTree(referenceContext, child, project.get(), BodyKey, HashKey))
                sum += handle->GetModel()->TriangleCount();
        }
    }
    return sum;
}

// Counts what a shape hands to a line drawing.
struct CountingSink : EdgeSink
{
    void AddLine(const Core::Types::Composite::Vector3f&, const Core::Types::Composite::Vector3f&) override { ++count; }
    void AddTriangle(const Core::Types::Composite::Polygon3f&, std::uint8_t bits) override { count += 1u + bits; }
    std::uint32_t count = 0;
};

// Every shape the objects read: its box under two placements (the second query a cache hit) and its edges.
std::uint32_t AskShapes(Project& project)
{
    std::uint32_t sum = 0;
    Body body(&project);
    CountingSink sink;
    for (Selectable* selectable : project.Objects)
    {
        const auto* object = dynamic_cast<const FuzzObject*>(selectable);
        if (!object || !object->shape)
            continue;
        body.BodyModel.Set(object->shape, false);
        for (const auto& matrix :
             {Core::Types::Composite::Matrix4f::Identity, Core::Types::Composite::Matrix4f::Identity,
              Core::Types::Composite::Matrix4f::Translation(1, 2, 3)})
            sum += body.GetExtent(matrix).Valid ? 1u : 0u;
        body.EmitEdges(Core::Types::Composite::Matrix4f::Identity, sink);
        if (object->shape->GetModel()->TriangleCount() > 0)
            body.GetTriangle(0);
    }
    return sum + sink.count;
}

// Every object of a class of the program that is not a symbol: its box for each question, with and without a
// plot style.
std::uint32_t AskPlacedObjects(Project& project)
{
    std::uint32_t sum = 0;
    Model::Plots::PlotStyle style(&project);
    for (Selectable* selectable : project.Objects)
    {
        const auto* object = dynamic_cast<const Object*>(selectable);
        if (!object || dynamic_cast<const FuzzObject*>(object) || dynamic_cast<const Symbol*>(object))
            continue;
        for (std::uint32_t options : {0u, 1u, 2u})
            for (const Model::Plots::PlotStyle* plotStyle : {static_cast<Model::Plots::PlotStyle*>(nullptr), &style})
                sum += object->GetExtent(3, Core::Types::Composite::Matrix4f::Identity, 0, options, plotStyle, nullptr)
                               .Valid
                           ? 1u
                           : 0u;
    }
    return sum;
}

// Every lighting fixture read (accessories inside their hosts): its beams, and both writers, which must write
// what was read.
std::uint32_t AskLightingFixtures(Project& project)
{
    std::uint32_t sum = 0;
    for (Selectable* selectable : project.Objects)
    {
        const LightingFixture* fixture = LightingFixture::AsLightingFixture(selectable);
        if (!fixture)
            continue;
        sum += fixture->GetBeamCount();
        Core::IO::StreamingContext context(project.GetFileVersion());
        Core::Types::Collections::ValBuffer<std::uint8_t> bytes;
        Core::IO::MemoryStreamWriter writer(&bytes);
        if (!fixture->WriteStream(context, writer))
            std::abort();
        std::unique_ptr<Core::IO::BlockTree> parent(Core::IO::BlockTree::Create(u"Selectable", nullptr));
        if (!fixture->WriteTreeContent(context, parent.get()))
            std::abort();
        sum += bytes.Count();
    }
    return sum;
}

// Every lighting shape read: its boxes and bounds, its edges, and its stream record, which must write.
std::uint32_t AskLightingShapes(Project& project)
{
    std::uint32_t sum = 0;
    for (Selectable* selectable : project.Objects)
    {
        const LightingShape* shape = LightingShape::AsLightingShape(selectable);
        if (!shape)
            continue;
        for (std::int32_t mode : {0, 1, 2})
            sum += shape->GetExtent(0, Core::Types::Composite::Matrix4f::Identity, mode, 0, nullptr, nullptr).Valid;
        sum += shape->GetBodyBounds(Core::Types::Composite::Matrix4f::Identity).Valid;
        CountingSink edges;
        shape->EmitEdges(edges, Core::Types::Composite::Matrix4f::Identity);
        sum += edges.count;
        Core::IO::StreamingContext context(project.GetFileVersion());
        Core::Types::Collections::ValBuffer<std::uint8_t> bytes;
        Core::IO::MemoryStreamWriter writer(&bytes);
        if (!shape->WriteStream(context, writer))
            std::abort();
        sum += bytes.Count();
    }
    return sum;
}

// Each character half a text height wide.
struct HalfWidths : TextMetrics
{
    Core::Types::Composite::Vector2f MeasureText(const Core::Types::String& text) const override
    {
        return {0.5f * static_cast<float>(text.Length()), 1.0f};
    }
};

// Every symbol read: its box and its label's box in each view, with and without a plot style, its edges and its
// texts.
std::uint32_t AskSymbols(Project& project)
{
    std::uint32_t sum = 0;
    const HalfWidths metrics;
    Model::Plots::PlotStyle style(&project);
    CountingSink sink;
    for (Selectable* selectable : project.Objects)
    {
        auto* symbol = dynamic_cast<Symbol*>(selectable);
        if (!symbol)
            continue;
        for (std::int32_t view = 0; view < 4; ++view)
        {
            for (const Model::Plots::PlotStyle* plotStyle : {static_cast<Model::Plots::PlotStyle*>(nullptr), &style})
            {
                const auto matrix = Core::Types::Composite::Matrix4f::Identity;
                sum += symbol->GetExtent(view, matrix, Object::ModePlot, 0, plotStyle, &metrics).Valid ? 1u : 0u;
                sum += symbol->GetAnnotation()->GetExtent(view, matrix, Object::ModePlot, 0, plotStyle, &metrics).Valid
                           ? 1u
                           : 0u;
            }
        }
        symbol->EmitEdges(sink, Core::Types::Composite::Matrix4f::Identity);
        const SymbolAnnotation::Texts texts = symbol->GetAnnotation()->GetTexts();
        sum += static_cast<std::uint32_t>(texts.text.Length() + symbol->GetCoordinateText().Length());
    }
    return sum + sink.count;
}

// Every truss read: its box in each view and mode, its label's box with and without a plot style, its edges and
// its label text.
std::uint32_t AskTrusses(Project& project)
{
    std::uint32_t sum = 0;
    const HalfWidths metrics;
    Model::Plots::PlotStyle style(&project);
    CountingSink sink;
    for (Selectable* selectable : project.Objects)
    {
        auto* truss = dynamic_cast<Truss*>(selectable);
        if (!truss)
            continue;
        const auto matrix = Core::Types::Composite::Matrix4f::Identity;
        for (std::int32_t view = 0; view < 4; ++view)
        {
            for (const std::int32_t mode : {0, 1, 2})
                sum += truss->GetExtent(view, matrix, mode, 0, nullptr, &metrics).Valid ? 1u : 0u;
            for (const Model::Plots::PlotStyle* plotStyle : {static_cast<Model::Plots::PlotStyle*>(nullptr), &style})
                sum += truss->GetAnnotation()->GetExtent(view, matrix, Object::ModePlot, 0, plotStyle, &metrics).Valid
                           ? 1u
                           : 0u;
        }
        truss->EmitEdges(sink, matrix);
        sum += static_cast<std::uint32_t>(truss->GetAnnotation()->GetText().Length());
    }
    return sum + sink.count;
}

// Every set piece read: its boxes in the scene and in a plot view, its mapping box, its label's box and its
// edges, after a rebuild of its parts (the box builds only when attached, which a read project is).
std::uint32_t AskSetPieces(Project& project)
{
    std::uint32_t sum = 0;
    const HalfWidths metrics;
    CountingSink sink;
    for (Selectable* selectable : project.Objects)
    {
        auto* wizard = dynamic_cast<Model::Wizards::Wizard*>(selectable);
        if (!wizard)
            continue;
        wizard->Build();
        const auto identity = Core::Types::Composite::Matrix4f::Identity;
        sum += wizard->GetExtent(3, identity, 0, 0, nullptr, &metrics).Valid ? 1u : 0u;
        sum += wizard->GetExtent(0, identity, Object::ModePlot, 0, nullptr, &metrics).Valid ? 1u : 0u;
        sum += wizard->GetMaterialMappingExtent(nullptr).Valid ? 1u : 0u;
        sum += wizard->GetAnnotation()->GetExtent(0, identity, Object::ModePlot, 0, nullptr, &metrics).Valid ? 1u : 0u;
        wizard->EmitEdges(sink, identity);
        for (const Model::Wizards::WizardPart* part : wizard->GetParts())
            if (const BodyModel* model = part->GetModel())
                sum += model->TriangleCount();
    }
    return sum + sink.count;
}

// Every static and measure read, also inside groups (a split's statics): their boxes, mapping boxes, labels,
// masks, edges and texts.
class DrawingQuestions : public ProjectVisitor
{
public:
    explicit DrawingQuestions(Project& project) : ProjectVisitor(FilterAll, ScopeObjects), style(&project) {}

    void VisitStatic(Static* drawing) override
    {
        const auto identity = Core::Types::Composite::Matrix4f::Identity;
        for (const std::int32_t mode : {0, 1, 2})
            Count(drawing->GetExtent(0, identity, mode, 0, nullptr, &metrics).Valid);
        Count(drawing->GetMaterialMappingExtent(nullptr).Valid);
        for (const Model::Plots::PlotStyle* plotStyle : {static_cast<Model::Plots::PlotStyle*>(nullptr), &style})
            Count(drawing->GetAnnotation()->GetExtent(0, identity, Object::ModePlot, 0, plotStyle, &metrics).Valid);
        OperationsMask mask;
        drawing->GetOperationsMask(mask);
        Count(mask.IsSet(OperationsMask::HideDistractingEdges));
        drawing->EmitEdges(sink, identity);
        drawing->ResetMaterialMappingTransformation(false);
        drawing->TransformMaterialMapping(Core::Types::Composite::Matrix4f::Translation(1, 0, 0), false);
    }
    void VisitMeasure(Measure* measure) override
    {
        const auto identity = Core::Types::Composite::Matrix4f::Identity;
        sum += static_cast<std::uint32_t>(measure->GetText().Length());
        Count(measure->GetExtent(0, identity, 0, 0, nullptr, &metrics).Valid);
        for (const Object* handle : {static_cast<const Object*>(measure->GetStartHandle()),
                                     static_cast<const Object*>(measure->GetEndHandle())})
            for (const std::uint32_t options : {0u, 1u})
                Count(handle->GetExtent(0, identity, 0, options, &style, &metrics).Valid);
        for (std::int32_t view = 0; view < 3; ++view)
            Count(measure->GetAnnotation()->GetExtent(view, identity, Object::ModePlot, 0, nullptr, &metrics).Valid);
    }

    std::uint32_t Total() const { return sum + sink.count; }

private:
    void Count(bool valid) { sum += valid ? 1u : 0u; }

    Model::Plots::PlotStyle style;
    HalfWidths metrics;
    CountingSink sink;
    std::uint32_t sum = 0;
};

std::uint32_t AskDrawings(Project& project)
{
    DrawingQuestions questions(project);
    project.Accept(questions, true);
    return questions.Total();
}

struct MemoryFile
{
    MemoryFile()
    {
        descriptor = memfd_create("project.k4p", 0);
        if (descriptor < 0)
            std::abort();
        path = "/proc/self/fd/" + std::to_string(descriptor);
    }
    void Fill(const std::uint8_t* data, std::size_t size)
    {
        if (ftruncate(descriptor, 0) != 0)
            std::abort();
        std::size_t written = 0;
        while (written < size)
        {
            const ssize_t got = pwrite(descriptor, data + written, size - written, static_cast<off_t>(written));
            if (got <= 0)
                std::abort();
            written += static_cast<std::size_t>(got);
        }
    }

    int descriptor = -1;
    std::string path;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static MemoryFile file;
    static const ObjectReaders readers = FuzzReaders();
    static const ObjectReaders::Scope scope(readers);
    file.Fill(data, size);
    const std::uint32_t small = ReadSmallRecords(data, size);
    // The context keeps handles on the project's meshes (a split static's whole mesh): it goes first.
    std::unique_ptr<Model::Base::Project> project;
    Model::Base::ProjectDeserializationContext context;
    context.SetMemoryLimit(std::uint64_t(64) << 20);
    Model::Base::Project::ReadError error;
    project = Model::Base::Project::ReadFile(context, Core::Types::String::FromUtf8(file.path), &error);
    if (!project)
    {
        switch (error.code)
        {
        case Model::Base::Project::WrongFileSize:
        case Model::Base::Project::ReadFailed:
        case Model::Base::Project::NotAProject:
        case Model::Base::Project::NewerVersion:
            // A failed read of the bytes themselves says why in words, not only by its code.
            if (error.reason.IsEmpty())
                std::abort();
            break;
        case Model::Base::Project::FileNotFound:
        case Model::Base::Project::CannotOpen:
            break;
        default:
            // A failed read must say why.
            std::abort();
        }
        return small == 0xFFFFFFFFu ? 1 : 0;
    }
    // A project that was read is whole: walk what it holds.
    std::uint32_t frames = small;
    for (const MappingRegion* region : project->MappingRegions)
        frames += static_cast<std::uint32_t>(region->Width.Get());
    for (const Model::Base::Snapshot* snapshot : project->Snapshots)
        frames += snapshot->GetFrames().Count();
    for (const Model::Base::Universe* universe : project->Universes)
        frames += static_cast<std::uint32_t>(universe->PatchBase.Get());
    for (const Model::Base::FrameList* list : project->FrameLists)
        frames += static_cast<std::uint32_t>(list->Frames.GetCount()) + (list->HasGobo() ? 1u : 0u);
    frames += AskShapes(*project);
    frames += AskSymbols(*project);
    frames += AskPlacedObjects(*project);
    frames += AskTrusses(*project);
    frames += AskSetPieces(*project);
    frames += AskDrawings(*project);
    frames += AskLightingFixtures(*project);
    frames += AskLightingShapes(*project);
    return frames == 0xFFFFFFFFu ? 1 : 0;
}
