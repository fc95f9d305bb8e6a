// project-info FILE: reads a project file and prints its version, form, project name and the counts of its lists,
// or "error: N - meaning: reason" with the reader's error code and in words why the read failed and where it
// stopped. Exits 0 only when the file was read. Names and reasons quote the file: they are printed with their
// control characters escaped.

#include "Core/Types/String.h"
#include "Model/Base/Fixtures/Fixture.h"
#include "Model/Base/Fixtures/LightingFixture.h"
#include "Model/Base/Fixtures/MotionFixture.h"
#include "Model/Base/Objects/Object.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Objects/Static.h"
#include "Model/Base/Objects/Truss.h"
#include "Model/Base/Fixtures/LightingShape.h"
#include "Model/Base/Fixtures/WaterJetFixture.h"
#include "Model/Wizards/Wizard.h"
#include "support/CommandLine.h"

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
    void VisitMotionFixture(Model::Base::MotionFixture*) override { ++motionFixtures; }
    void VisitWaterJetFixture(Model::Base::WaterJetFixture*) override { ++waterJets; }
    void VisitLightingShape(Model::Base::LightingShape*) override { ++lightingShapes; }
    void VisitLightingFixture(Model::Base::LightingFixture* fixture) override
    {
        ++lightingFixtures;
        accessories += fixture->HostFixture.Get() ? 1u : 0u;
        lightSources += static_cast<std::uint32_t>(fixture->LightSources.GetCount());
    }

    std::uint32_t groups = 0;
    std::uint32_t fixtures = 0;
    std::uint32_t motionFixtures = 0;
    std::uint32_t waterJets = 0;
    std::uint32_t lightingShapes = 0;
    // Accessories (front mounts and yokes) are lighting fixtures of their own, counted among them.
    std::uint32_t lightingFixtures = 0;
    std::uint32_t accessories = 0;
    std::uint32_t lightSources = 0;
    std::uint32_t controllers = 0;
    std::map<std::int32_t, std::uint32_t> byKind;
    // Set pieces by their kind code.
    std::map<std::int32_t, std::uint32_t> setPieces;
    std::set<const Model::Base::BodyModel*> trussMeshes;
    std::set<const Model::Base::BodyModel*> staticMeshes;
};

// "Static" for "+ Static"; the number for a kind without a text.
std::string KindName(std::int32_t kind)
{
    const char16_t* text = Model::Base::Object::GetKindText(static_cast<Model::Base::Object::Kind>(kind));
    if (!text)
        return "kind " + std::to_string(kind);
    return Core::Types::String(text + 2).ToUtf8String();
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
    std::uint32_t frames = 0;
    for (const Model::Base::Snapshot* snapshot : project->Snapshots)
        frames += snapshot->GetFrames().Count();
    std::uint32_t entries = 0;
    for (const Model::Base::VideoPlayer* player : project->VideoPlayers)
        entries += player->GetPlaylistLength();
    std::uint32_t numbered = 0;
    for (const Model::Base::Universe* universe : project->Universes)
        numbered += universe->PatchBase.Get() != 0 ? 1 : 0;
    const std::uint32_t version = project->GetFileVersion();
    std::printf("version: %u\n", static_cast<unsigned>(version));
    std::printf("form: %s\n", FormName(version));
    std::printf("name: %s\n", Printable(project->ProjectName.Get()).c_str());
    std::printf("library object: %s\n", project->IsLibraryObject() ? "yes" : "no");
    std::printf("ui settings: %u\n", static_cast<unsigned>(project->GetUISettings().GetCount()));
    std::printf("universes: %zu\n", project->Universes.GetCount());
    std::printf("numbered universes: %u\n", static_cast<unsigned>(numbered));
    std::printf("scenes: %zu\n", project->Scenes.GetCount());
    std::printf("current scene: %s\n",
                project->CurrentScene.Get() ? Printable(project->CurrentScene.Get()->Name.Get()).c_str() : "none");
    std::printf("snapshots: %zu\n", project->Snapshots.GetCount());
    std::printf("snapshot frames: %u\n", static_cast<unsigned>(frames));
    std::printf("video captures: %zu\n", project->VideoCaptures.GetCount());
    std::printf("video players: %zu\n", project->VideoPlayers.GetCount());
    std::printf("playlist entries: %u\n", static_cast<unsigned>(entries));
    std::printf("filters: %zu\n", project->Filters.GetCount());
    std::printf("gobos: %zu\n", project->Gobos.GetCount());
    std::printf("plot styles: %zu\n", project->PlotStyles.GetCount());
    std::printf("frame lists: %zu\n", project->FrameLists.GetCount());
    std::printf("texture generators: %zu\n", project->TextureGenerators.GetCount());
    std::printf("materials: %zu\n", project->Materials.GetCount());
    std::printf("mapping regions: %zu\n", project->MappingRegions.GetCount());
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
        std::printf("set pieces %s: %u\n", name ? Core::Types::String(name).ToUtf8String().c_str() : "?",
                    static_cast<unsigned>(count));
    }
    std::printf("fixtures: %u\n", static_cast<unsigned>(counter.fixtures));
    std::printf("fixture controllers: %u\n", static_cast<unsigned>(counter.controllers));
    std::printf("motion fixtures: %u\n", static_cast<unsigned>(counter.motionFixtures));
    std::printf("water-jet fixtures: %u\n", static_cast<unsigned>(counter.waterJets));
    std::printf("lighting fixtures: %u\n", static_cast<unsigned>(counter.lightingFixtures));
    std::printf("lighting shapes: %u\n", static_cast<unsigned>(counter.lightingShapes));
    std::printf("lighting fixture accessories: %u\n", static_cast<unsigned>(counter.accessories));
    std::printf("light sources: %u\n", static_cast<unsigned>(counter.lightSources));
    std::uint32_t members = 0;
    for (const Model::Base::FixtureGroup* group : project->FixtureGroups)
        members += static_cast<std::uint32_t>(group->Fixtures.GetCount());
    std::printf("fixture groups: %zu\n", project->FixtureGroups.GetCount());
    std::printf("fixture group entries: %u\n", static_cast<unsigned>(members));
    return 0;
}
