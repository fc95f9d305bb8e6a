#pragma once

#include "Communication/Base/LaserImage.h"
#include "Core/Destructable.h"
#include "Core/Imaging/Image.h"
#include "Core/Types/Color.h"
#include "Core/Types/Composite/Mesh.h"
#include "Core/Types/Ref.h"
#include "Core/Types/String.h"
#include "Model/Plots/PlotSymbol.h"
#include "Model/Wizards/Assets/BodyResource.h"

namespace Model::Base
{

// The models and images that the program needs without any project, loaded once at start-up from the embedded
// file library: the video and laser test cards (fixtures), the power-bolt and pump plot symbols (the renderer and
// the water jets), the actor's fourteen body parts (the actor set piece) and two spheres (fixtures). The
// application owns the one instance; once made it never changes, so any thread may read the members, and a user
// may keep a member beyond the resources' lifetime through its reference count.
class Resources : public Core::Destructable
{
public:
    // The Wavefront model imports, which live in a layer above the model: the application hands in the
    // Wavefront importers (Interoperability::WaveFront::ResourceImporter). Each looks the path up in the
    // embedded file library and answers null when the model cannot be read.
    class Importer
    {
    public:
        virtual ~Importer() = default;
        // The lines of a model drawn in the XZ plane as a laser path lit in the colour.
        virtual Core::Types::Ref<Communication::Base::LaserImage> ImportLaserImage(const Core::Types::String& path,
                                                                                   Core::Types::Color colour) = 0;
        virtual Core::Types::Ref<Core::Types::Composite::Mesh> ImportMesh(const Core::Types::String& path) = 0;
        // The outlines of a model drawn in the XZ plane.
        virtual Core::Types::Ref<Model::Plots::PlotSymbol::ShapeList> ImportShapes(const Core::Types::String& path) = 0;
    };

    // Loads every member in the order they are declared below. A file that is missing, cannot be decoded or
    // yields nothing (no pixels, points, shapes or triangles) leaves its member null and loading goes on. Null,
    // with everything loaded so far released, when a required member is missing: all but the pump symbol and the
    // two spheres are required.
    static Resources* Create(Importer& importer);
    // A plot symbol of type 0 with the name and the shapes of the embedded model at path; null when the model
    // cannot be read or has no shapes.
    static Core::Types::Ref<Model::Plots::PlotSymbol> ImportPlotSymbol(Importer& importer, const char* path,
                                                                       const Core::Types::String& name);

    // The set the application made, for the model code handed no set: the actor set piece while it builds, the
    // lighting fixtures' test cards on the renderer's thread. Null before the application installs one and after it
    // withdraws it (before deleting it); any thread may ask.
    static const Resources* GetInstalled();
    static void Install(const Resources* resources);

    // Releases the members, last first.
    ~Resources() override;
    Resources(const Resources&) = delete;
    Resources& operator=(const Resources&) = delete;

    // "Images/VideoTestCard.png".
    Core::Types::Ref<Core::Imaging::Image> VideoTestCard;
    // "Models/LaserTestCard.obj", lit white.
    Core::Types::Ref<Communication::Base::LaserImage> LaserTestCard;
    // "Models/PowerBolt.obj", with an empty name.
    Core::Types::Ref<Model::Plots::PlotSymbol> PowerBoltSymbol;
    // "Models/CentrifugalPump.obj", named "Centrifugal Pump", showing the instrument number; optional (the
    // program carries no such model, so it stays null and its users do without).
    Core::Types::Ref<Model::Plots::PlotSymbol> PumpSymbol;
    // The actor's parts, "Models/Actor....k4r". Head parts are in metres around the head origin of a 1.75 m
    // figure; hands in metres with the wrist at the origin; shoes and feet in units of the figure's height with
    // the ankle near the origin. Only the right hand, the closed left hand and right shoes exist: the actor
    // mirrors them for the other side.
    Core::Types::Ref<Model::Wizards::BodyResource> ActorHeadBase;
    Core::Types::Ref<Model::Wizards::BodyResource> ActorHeadEyes;
    Core::Types::Ref<Model::Wizards::BodyResource> ActorHeadLips;
    Core::Types::Ref<Model::Wizards::BodyResource> ActorHeadHairShort;
    Core::Types::Ref<Model::Wizards::BodyResource> ActorHeadHairLong;
    Core::Types::Ref<Model::Wizards::BodyResource> ActorHeadMoustache;
    Core::Types::Ref<Model::Wizards::BodyResource> ActorHeadBeard;
    Core::Types::Ref<Model::Wizards::BodyResource> ActorHandOpenRight;
    Core::Types::Ref<Model::Wizards::BodyResource> ActorHandClosedLeft;
    Core::Types::Ref<Model::Wizards::BodyResource> ActorShoePlainRight;
    Core::Types::Ref<Model::Wizards::BodyResource> ActorShoePlainRightFoot;
    Core::Types::Ref<Model::Wizards::BodyResource> ActorShoePlainRightHeel;
    Core::Types::Ref<Model::Wizards::BodyResource> ActorShoeHighHeelRight;
    Core::Types::Ref<Model::Wizards::BodyResource> ActorShoeHighHeelRightFoot;
    // "Models/Sphere.obj" and "Models/SimpleSphereIco.obj", radius 1; optional.
    Core::Types::Ref<Core::Types::Composite::Mesh> Sphere;
    Core::Types::Ref<Core::Types::Composite::Mesh> SimpleSphereIco;

private:
    Resources() = default;
};

} // namespace Model::Base
