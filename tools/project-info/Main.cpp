// project-info FILE: reads a project file and prints its version, form, project name and the counts of its lists,
// or "error: N - meaning: reason" with the reader's error code and in words why the read failed and where it
// stopped. Exits 0 only when the file was read. Names and reasons quote the file: they are printed with their
// control characters escaped.

#include "Core/Types/String.h"
#include "Model/Base/Fixtures/Fixture.h"
#include "Model/Base/Fixtures/LightingFixture.h"
#include "Model/Base/Files/ObjectReaders.h"
#include "Model/Base/Objects/Object.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Objects/Static.h"
#include "Model/Base/Objects/Truss.h"
#include "Model/Wizards/Wizard.h"
#include "support/CommandLine.h"

#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace
{

constexpr char Usage[] =
    "usage: project-info FILE\n"
    "Reads a project file (.k4p, a presentation file .bin or a library object .k4o) and prints its version, form,\n"
    "name and the counts of its lists. When the file cannot be read it prints \"error: N - meaning: reason\"\n"
    "instead (N the reader's code, the reason saying where the read stopped) and exits with 1.\n"
    "  -h, --help  print this text\n";

std::string Printable(const Core::Types::String& text)
{
    return ToolSupport::PrintableText(text.ToUtf8String());
}

// The groups and the objects of every kind in the venue, at every depth (the cameras of the views are not
// counted), the fixtures among them with their DMX controllers, and the distinct meshes of the trusses and of the
// statics.
class ObjectCounter : public Model::Base::ProjectVisitor
{
public:
    ObjectCounter() : ProjectVisitor(FilterAll, ScopeObjects) {}
    bool EnterSelectable(Model::Base::Selectable* selectable) override
    {
        if (selectable->GetSelectableKind() == Model::Base::Selectable::GroupKind)
            ++groups;
        else if (const auto* object = dynamic_cast<const Model::Base::Object*>(selectable))
            ++byKind[static_cast<std::int32_t>(object->GetKind())];
        if (const auto* setPiece = dynamic_cast<const Model::Wizards::Wizard*>(selectable))
            ++setPieces[setPiece->GetWizardKind()];
        if (const auto* fixture = dynamic_cast<const Model::Base::Fixture*>(selectable))
        {
            ++fixtures;
            controllers += static_cast<std::uint32_t>(fixture->Controllers.GetCount());
        }
        if (const auto* truss = dynamic_cast<const Model::Base::Truss*>(selectable))
        {
            const Model::Base::Body* body = truss->Body.Get();
            if (const Model::Base::StoredBodyModel* handle = body ? body->BodyModel.Get().Get() : nullptr)
                trussMeshes.insert(handle->GetModel().Get());
        }
        if (const auto* drawing = dynamic_cast<const Model::Base::Static*>(selectable))
        {
            if (const Model::Base::BodyModel* model = drawing->GetModel())
                staticMeshes.insert(model);
        }
        return true;
    }
    // Each fixture class counted by its own operation.
#define SHOWDECK_STORED_FIXTURE(Name, Code, Words, Counted, StreamForm)                                           \
    void Visit##Name(Model::Base::Name* fixture) override                                                        \
    {                                                                                                              \
        ++byFixtureClass[Model::Base::ObjectReaders::Name##Class];                                                \
        CountParts(fixture);                                                                                       \
    }
#include "Model/Base/Document/StoredClasses.inc"

    std::uint32_t groups = 0;
    std::uint32_t fixtures = 0;
    std::array<std::uint32_t, Model::Base::ObjectReaders::FixtureClassCount> byFixtureClass{};
    // Accessories (front mounts and yokes) are lighting fixtures of their own, counted among them.
    std::uint32_t accessories = 0;
    std::uint32_t lightSources = 0;
    std::uint32_t controllers = 0;
    std::map<std::int32_t, std::uint32_t> byKind;
    // Set pieces by their kind code.
    std::map<std::int32_t, std::uint32_t> setPieces;
    std::set<const Model::Base::BodyModel*> trussMeshes;
    std::set<const Model::Base::BodyModel*> staticMeshes;

private:
    // What a lighting fixture holds; the other fixture classes are counted alone.
    void CountParts(const Model::Base::LightingFixture* fixture)
    {
        accessories += fixture->HostFixture.Get() ? 1u : 0u;
        lightSources += static_cast<std::uint32_t>(fixture->LightSources.GetCount());
    }
    template <typename Class> void CountParts(const Class*) {}
};

// How project-info counts each fixture class, in the order of ObjectReaders::FixtureClass.
constexpr const char* FixtureClassCounted[] = {
#define SHOWDECK_STORED_FIXTURE(Name, Code, Words, Counted, StreamForm) Counted,
#include "Model/Base/Document/StoredClasses.inc"
};

// "Static" for "+ Static"; the number for a kind without a text.
std::string KindName(std::int32_t kind)
{
    const char16_t* text = Model::Base::Object::GetKindText(static_cast<Model::Base::Object::Kind>(kind));
    if (!text)
        return "kind " + std::to_string(kind);
    return Core::Types::String(text + 2).ToUtf8String();
}

std::string Utf8(const char16_t* words)
{
    return Core::Types::String(words).ToUtf8String();
}

// What project-info says of a list beyond its count: nothing, unless one of these says more.
template <typename T> void PrintDetails(const Model::Base::Project&, const Model::Base::DocumentNodeList<T>&) {}

void PrintDetails(const Model::Base::Project&, const Model::Base::DocumentNodeList<Model::Base::Universe>& universes)
{
    std::uint32_t numbered = 0;
    for (const Model::Base::Universe* universe : universes)
        numbered += universe->PatchBase.Get() != 0 ? 1 : 0;
    std::printf("numbered universes: %u\n", static_cast<unsigned>(numbered));
}

void PrintDetails(const Model::Base::Project& project, const Model::Base::DocumentNodeList<Model::Base::Scene>&)
{
    std::printf("current scene: %s\n",
                project.CurrentScene.Get() ? Printable(project.CurrentScene.Get()->Name.Get()).c_str() : "none");
}

void PrintDetails(const Model::Base::Project&, const Model::Base::DocumentNodeList<Model::Base::Snapshot>& snapshots)
{
    std::uint32_t frames = 0;
    for (const Model::Base::Snapshot* snapshot : snapshots)
        frames += snapshot->GetFrames().Count();
    std::printf("snapshot frames: %u\n", static_cast<unsigned>(frames));
}

void PrintDetails(const Model::Base::Project&, const Model::Base::DocumentNodeList<Model::Base::VideoPlayer>& players)
{
    std::uint32_t entries = 0;
    for (const Model::Base::VideoPlayer* player : players)
        entries += player->GetPlaylistLength();
    std::printf("playlist entries: %u\n", static_cast<unsigned>(entries));
}

void PrintDetails(const Model::Base::Project&,
                  const Model::Base::DocumentNodeList<Model::Base::FixtureGroup>& groups)
{
    std::uint32_t members = 0;
    for (const Model::Base::FixtureGroup* group : groups)
        members += static_cast<std::uint32_t>(group->Fixtures.GetCount());
    std::printf("fixture group entries: %u\n", static_cast<unsigned>(members));
}

// A list of the project: its count under the list's words, then its details.
template <typename T>
void PrintList(const char16_t* words, const Model::Base::Project& project, const Model::Base::DocumentNodeList<T>& list)
{
    std::printf("%s: %zu\n", Utf8(words).c_str(), list.GetCount());
    PrintDetails(project, list);
}

// The objects are counted at every depth by the walk.
void PrintList(const char16_t*, const Model::Base::Project&, const Model::Base::DocumentNodeList<Model::Base::Selectable>&)
{
}

const char* FormName(std::uint32_t version)
{
    if (version < Model::Base::Project::FirstStreamVersion)
        return "block tree";
    return version < Model::Base::Project::FirstCompressedVersion ? "stream" : "zlib stream";
}

} // namespace

int main(int argc, char** argv)
{
    const ToolSupport::CommandLine line(argc, argv, Usage, {}, 1, 1);
    if (line.Ends())
        return line.GetExitCode();
    Model::Base::Project::ReadError error;
    std::unique_ptr<Model::Base::Project> project;
    {
        // The context keeps handles on the project's meshes: it goes first.
        Model::Base::ProjectDeserializationContext context;
        project = Model::Base::Project::ReadFile(context, Core::Types::String::FromUtf8(line.GetArguments()[0]), &error);
    }
    if (!project)
    {
        // "error: N" leads the line: scripts read the code from there.
        std::printf("error: %d - %s\n", static_cast<int>(error.code), Printable(error.Describe()).c_str());
        return 1;
    }
    const std::uint32_t version = project->GetFileVersion();
    std::printf("version: %u\n", static_cast<unsigned>(version));
    std::printf("form: %s\n", FormName(version));
    std::printf("name: %s\n", Printable(project->ProjectName.Get()).c_str());
    std::printf("library object: %s\n", project->IsLibraryObject() ? "yes" : "no");
    std::printf("ui settings: %u\n", static_cast<unsigned>(project->GetUISettings().GetCount()));
#define SHOWDECK_STORED_LIST(Member, Namespace, Name, Words, Since) PrintList(Words, *project, project->Member);
#include "Model/Base/Document/StoredClasses.inc"
    std::printf("shared body models: %u\n", static_cast<unsigned>(project->GetBodyModelStore().GetEntryCount()));
    ObjectCounter counter;
    project->Accept(counter, true);
    std::uint32_t objects = 0;
    for (const auto& [kind, count] : counter.byKind)
        objects += count;
    std::printf("groups: %u\n", static_cast<unsigned>(counter.groups));
    std::printf("objects: %u\n", static_cast<unsigned>(objects));
    for (const auto& [kind, count] : counter.byKind)
        std::printf("objects %s: %u\n", KindName(kind).c_str(), static_cast<unsigned>(count));
    std::printf("truss meshes: %zu\n", counter.trussMeshes.size());
    std::printf("static meshes: %zu\n", counter.staticMeshes.size());
    for (const auto& [kind, count] : counter.setPieces)
    {
        const char16_t* name = Model::Wizards::Wizard::GetKindName(kind);
        std::printf("set pieces %s: %u\n", name ? Utf8(name).c_str() : "?", static_cast<unsigned>(count));
    }
    std::printf("fixtures: %u\n", static_cast<unsigned>(counter.fixtures));
    std::printf("fixture controllers: %u\n", static_cast<unsigned>(counter.controllers));
    for (std::size_t i = 0; i < counter.byFixtureClass.size(); ++i)
        std::printf("%s: %u\n", FixtureClassCounted[i], static_cast<unsigned>(counter.byFixtureClass[i]));
    std::printf("lighting fixture accessories: %u\n", static_cast<unsigned>(counter.accessories));
    std::printf("light sources: %u\n", static_cast<unsigned>(counter.lightSources));
    return 0;
}
