/*
 * Loads the embedded models and images into one Resources object and publishes a pointer to it for
 * code that was handed none. Create attempts the loads one after another, carries on when one
 * fails, and decides at the end whether the set may be handed out. Laser paths, shapes and meshes
 * come through the caller's Importer, while the PNG and the body parts are read without it.
 * Install and GetInstalled share a single atomic pointer that owns nothing, so the object must
 * outlive its installation.
 */
#include "Model/Base/Resources/Resources.h"

#include "Core/EmbeddedFiles.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <new>

namespace Model::Base
{

using Core::Types::Ref;
using Core::Types::String;
using Model::Wizards::BodyResource;

namespace
{

std::atomic<const Resources*> installed{nullptr};

// The actor's parts in the order they are loaded.
struct ActorPart
{
    // A pointer to member lets one loop in Create fill differently named fields; a new part needs
    // a field and a row in the table.
    Ref<BodyResource> Resources::*member;
    const char16_t* file;
};

constexpr ActorPart ActorParts[] = {
    {&Resources::ActorHeadBase, u"Models/ActorHeadBase.k4r"},
    {&Resources::ActorHeadEyes, u"Models/ActorHeadEyes.k4r"},
    {&Resources::ActorHeadLips, u"Models/ActorHeadLips.k4r"},
    {&Resources::ActorHeadHairShort, u"Models/ActorHeadHairShort.k4r"},
    {&Resources::ActorHeadHairLong, u"Models/ActorHeadHairLong.k4r"},
    {&Resources::ActorHeadMoustache, u"Models/ActorHeadMoustache.k4r"},
    {&Resources::ActorHeadBeard, u"Models/ActorHeadBeard.k4r"},
    {&Resources::ActorHandOpenRight, u"Models/ActorHandOpenRight.k4r"},
    {&Resources::ActorHandClosedLeft, u"Models/ActorHandClosedLeft.k4r"},
    {&Resources::ActorShoePlainRight, u"Models/ActorShoePlainRight.k4r"},
    {&Resources::ActorShoePlainRightFoot, u"Models/ActorShoePlainRightFoot.k4r"},
    {&Resources::ActorShoePlainRightHeel, u"Models/ActorShoePlainRightHeel.k4r"},
    {&Resources::ActorShoeHighHeelRight, u"Models/ActorShoeHighHeelRight.k4r"},
    {&Resources::ActorShoeHighHeelRightFoot, u"Models/ActorShoeHighHeelRightFoot.k4r"},
};

Ref<Core::Imaging::Image> DecodeImage(const char* name)
{
    const Core::EmbeddedFiles::Record* file = Core::EmbeddedFiles::Find(name);
    // Decode takes a 32-bit size, so a larger file is refused here rather than cut short by the
    // cast below.
    if (file == nullptr || file->size > UINT32_MAX)
        return nullptr;
    return Ref<Core::Imaging::Image>(
        Core::Imaging::Image::Decode(static_cast<const std::uint8_t*>(file->data), std::uint32_t(file->size)));
}

// A model that imports as nothing at all (a broken file reads as no statements) counts as one that cannot be
// read: the users of a sphere or a test card expect a sphere or a test card.
Ref<Core::Types::Composite::Mesh> ImportMesh(Resources::Importer& importer, const char16_t* path)
{
    Ref<Core::Types::Composite::Mesh> mesh = importer.ImportMesh(String(path, String::Constant));
    return mesh && !mesh->Polygons.IsEmpty() ? mesh : nullptr;
}

} // namespace

Ref<Model::Plots::PlotSymbol> Resources::ImportPlotSymbol(Importer& importer, const char* path, const String& name)
{
    const Ref<Model::Plots::PlotSymbol::ShapeList> shapes =
        importer.ImportShapes(String(path, -1, String::Encoding::Latin1));
    if (!shapes || shapes->IsEmpty())
        return nullptr;
    return Model::Plots::PlotSymbol::CreateFromShapes(name, *shapes);
}

Resources* Resources::Create(Importer& importer)
{
    // Until release() at the end, the unique_ptr deletes the partly filled object on the way out.
    std::unique_ptr<Resources> resources(new (std::nothrow) Resources());
    if (!resources)
        return nullptr;
    Resources& r = *resources;

    r.VideoTestCard = DecodeImage("Images/VideoTestCard.png");
    r.LaserTestCard =
        importer.ImportLaserImage(String(u"Models/LaserTestCard.obj", String::Constant), Core::Types::Color::White);
    // A path without points is turned into null so that the completeness test below counts it as
    // missing.
    if (r.LaserTestCard && r.LaserTestCard->GetPointCount() == 0)
        r.LaserTestCard = nullptr;
    r.PowerBoltSymbol = ImportPlotSymbol(importer, "Models/PowerBolt.obj", String(u"", String::Constant));
    r.PumpSymbol =
        ImportPlotSymbol(importer, "Models/CentrifugalPump.obj", String(u"Centrifugal Pump", String::Constant));
    if (r.PumpSymbol)
        r.PumpSymbol->FixtureShowInstrumentNumber = true;
    bool complete = r.VideoTestCard && r.LaserTestCard && r.PowerBoltSymbol;
    for (const ActorPart& part : ActorParts)
    {
        // The load is a statement of its own: inside the && below it would be skipped once
        // complete had turned false.
        r.*part.member = BodyResource::Load(String(part.file, String::Constant));
        complete = complete && r.*part.member;
    }
    // The spheres are loaded after complete has been settled, so a null here does not make Create
    // fail.
    r.Sphere = ImportMesh(importer, u"Models/Sphere.obj");
    r.SimpleSphereIco = ImportMesh(importer, u"Models/SimpleSphereIco.obj");

    return complete ? resources.release() : nullptr;
}

const Resources* Resources::GetInstalled()
{
    return installed.load(std::memory_order_acquire);
}

void Resources::Install(const Resources* resources)
{
    // Pairs with the acquire load in GetInstalled: a thread that sees the pointer also sees the
    // members written before it was stored. The previous set is not deleted.
    installed.store(resources, std::memory_order_release);
}

// Members go in the reverse order of their declaration, the last member first.
Resources::~Resources() = default;

} // namespace Model::Base
