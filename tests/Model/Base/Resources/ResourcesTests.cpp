// The built-in resources: loaded from the embedded file table through the Wavefront importers; optional members
// may be missing, required ones may not, and a damaged file counts as a missing one.

#include "Support/EmbeddedTable.h"

#include "Interoperability/WaveFront/ResourceImporter.h"
#include "Model/Base/Resources/Resources.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using Core::Types::Ref;
using Core::Types::String;
using Model::Base::Resources;

// Gives the characters alone, without a terminating NUL, as a file would hold them.
std::vector<std::uint8_t> Text(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// The real importers, recording every path asked for, the laser colour, and the release of the meshes they give.
class RecordingImporter : public Interoperability::WaveFront::ResourceImporter
{
public:
    // Reports its path when it is destroyed. It writes into the importer's list through a
    // reference, so the importer must outlive the meshes; the tests declare it before the
    // resources for that reason.
    class Mesh : public Core::Types::Composite::Mesh
    {
    public:
        Mesh(std::vector<std::string>& released, std::string path) : released(released), path(std::move(path)) {}
        ~Mesh() override { released.push_back(path); }

    private:
        std::vector<std::string>& released;
        std::string path;
    };

    Ref<Communication::Base::LaserImage> ImportLaserImage(const String& path, Core::Types::Color colour) override
    {
        // The path is noted before the import is tried, so a file that is missing or damaged is
        // recorded as well.
        asked.push_back(path.ToUtf8String());
        laserColour = colour;
        return ResourceImporter::ImportLaserImage(path, colour);
    }
    Ref<Core::Types::Composite::Mesh> ImportMesh(const String& path) override
    {
        asked.push_back(path.ToUtf8String());
        // The real mesh has no hook for its release, so its polygons are copied into a recording
        // one. A null result is passed on, or a missing model would look like an empty mesh.
        const Ref<Core::Types::Composite::Mesh> real = ResourceImporter::ImportMesh(path);
        if (!real)
            return nullptr;
        Ref<Core::Types::Composite::Mesh> mesh(new Mesh(released, path.ToUtf8String()));
        mesh->Polygons.Assign(real->Polygons.Data(), real->Polygons.Count());
        return mesh;
    }
    Ref<Model::Plots::PlotSymbol::ShapeList> ImportShapes(const String& path) override
    {
        asked.push_back(path.ToUtf8String());
        return ResourceImporter::ImportShapes(path);
    }

    std::vector<std::string> asked;
    std::vector<std::string> released;
    Core::Types::Color laserColour;
};

// The paths stand in the same order as the members in ActorMembers, and the tests pair them by
// index. A part added to one list must be added to the other at the same place.
const char* const ActorParts[] = {
    "Models/ActorHeadBase.k4r",           "Models/ActorHeadEyes.k4r",
    "Models/ActorHeadLips.k4r",           "Models/ActorHeadHairShort.k4r",
    "Models/ActorHeadHairLong.k4r",       "Models/ActorHeadMoustache.k4r",
    "Models/ActorHeadBeard.k4r",          "Models/ActorHandOpenRight.k4r",
    "Models/ActorHandClosedLeft.k4r",     "Models/ActorShoePlainRight.k4r",
    "Models/ActorShoePlainRightFoot.k4r", "Models/ActorShoePlainRightHeel.k4r",
    "Models/ActorShoeHighHeelRight.k4r",  "Models/ActorShoeHighHeelRightFoot.k4r",
};

// The pointers lead into the resources passed in and are valid only as long as those live.
std::vector<const Ref<Model::Wizards::BodyResource>*> ActorMembers(const Resources& r)
{
    return {&r.ActorHeadBase,           &r.ActorHeadEyes,
            &r.ActorHeadLips,           &r.ActorHeadHairShort,
            &r.ActorHeadHairLong,       &r.ActorHeadMoustache,
            &r.ActorHeadBeard,          &r.ActorHandOpenRight,
            &r.ActorHandClosedLeft,     &r.ActorShoePlainRight,
            &r.ActorShoePlainRightFoot, &r.ActorShoePlainRightHeel,
            &r.ActorShoeHighHeelRight,  &r.ActorShoeHighHeelRightFoot};
}

TEST(Resources, EverythingTheProgramCarriesLoads)
{
    // Create is given no table, so the table must stand before the call. True starts it with the
    // program's own files.
    TestSupport::EmbeddedTable table(true);
    RecordingImporter importer;
    const std::unique_ptr<Resources> resources(Resources::Create(importer));
    ASSERT_TRUE(resources);
    const Resources& r = *resources;
    ASSERT_TRUE(r.VideoTestCard);
    EXPECT_EQ(r.VideoTestCard->GetWidth(), 1280u);
    EXPECT_EQ(r.VideoTestCard->GetHeight(), 720u);
    ASSERT_TRUE(r.LaserTestCard);
    EXPECT_GT(r.LaserTestCard->GetPointCount(), 10u);
    EXPECT_EQ(importer.laserColour, Core::Types::Color(255, 255, 255, 255));
    ASSERT_TRUE(r.PowerBoltSymbol);
    EXPECT_EQ(r.PowerBoltSymbol->Type, 0);
    // A null name and an empty name are different states; the power bolt must have the empty one.
    EXPECT_TRUE(r.PowerBoltSymbol->Name.IsNotNull());
    EXPECT_TRUE(r.PowerBoltSymbol->Name.IsEmpty());
    EXPECT_FALSE(r.PowerBoltSymbol->FixtureShowInstrumentNumber);
    EXPECT_GT(r.PowerBoltSymbol->GetShapes().Count(), 0u);
    // The program carries no pump model.
    EXPECT_FALSE(r.PumpSymbol);
    for (std::size_t i = 0; i < std::size(ActorParts); ++i)
    {
        ASSERT_TRUE(*ActorMembers(r)[i]) << ActorParts[i];
        EXPECT_GT((*ActorMembers(r)[i])->GetModel().TriangleCount(), 0u) << ActorParts[i];
    }
    ASSERT_TRUE(r.Sphere);
    // The exact count, 2 x 64 x 31 = 3968, also catches a model that was read only in part, which
    // a check for more than zero would not.
    EXPECT_EQ(r.Sphere->Polygons.Count(), 2u * 64 * 31);
    ASSERT_TRUE(r.SimpleSphereIco);
    // The pump's path is listed although no such model exists, because it is noted before the
    // import. The video test card and the actor parts do not appear, as they are not loaded
    // through the three recorded methods.
    EXPECT_EQ(r.SimpleSphereIco->Polygons.Count(), 20u * 16);
    // The models are imported in the order of the members.
    EXPECT_EQ(importer.asked, (std::vector<std::string>{"Models/LaserTestCard.obj", "Models/PowerBolt.obj",
                                                        "Models/CentrifugalPump.obj", "Models/Sphere.obj",
                                                        "Models/SimpleSphereIco.obj"}));
}

TEST(Resources, ThePumpSymbolComesWithItsModel)
{
    TestSupport::EmbeddedTable table(true);
    // Four corners in the plane y = 0 with one face and one line between opposite corners. The
    // face and the line each become a shape, hence the count of 2 below.
    table.Put("Models/CentrifugalPump.obj", Text("v 0 0 0\nv 1 0 0\nv 1 0 1\nv 0 0 1\nf 1 2 3 4\nl 1 3\n"));
    RecordingImporter importer;
    const std::unique_ptr<Resources> resources(Resources::Create(importer));
    ASSERT_TRUE(resources);
    ASSERT_TRUE(resources->PumpSymbol);
    EXPECT_EQ(resources->PumpSymbol->Name.ToUtf8String(), "Centrifugal Pump");
    EXPECT_EQ(resources->PumpSymbol->Type, 0);
    // Unlike the power bolt, the pump shows the instrument number.
    EXPECT_TRUE(resources->PumpSymbol->FixtureShowInstrumentNumber);
    EXPECT_EQ(resources->PumpSymbol->GetShapes().Count(), 2u);
}

// What a damaged table leads to: either Create gives null, or the resources come with just the
// named sphere missing.
enum class Expect
{
    Fails,
    SphereMissing,
    IcoSphereMissing,
};

// The cases below are brace-initialised by position, so the order of the fields matters. The bytes
// are ignored when the file is removed.
struct DamageCase
{
    std::string what;
    std::string file;
    bool remove; // else the bytes below replace the file's
    std::vector<std::uint8_t> bytes;
    Expect expect;
};

std::vector<std::uint8_t> Cut(const TestSupport::EmbeddedTable& table, const std::string& file, std::size_t keep)
{
    std::vector<std::uint8_t> bytes = table.Bytes(file);
    // The smaller of the two lengths is taken because resize would otherwise pad a short file with
    // zeros instead of cutting it.
    bytes.resize(std::min(bytes.size(), keep));
    return bytes;
}

TEST(Resources, MissingAndDamagedFiles)
{
    std::vector<DamageCase> cases;
    {
        // This table serves only to copy the original bytes; the inner scope ends it before each
        // case makes its own.
        const TestSupport::EmbeddedTable original(true);
        const std::string png = "Images/VideoTestCard.png";
        const std::string head = "Models/ActorHeadBase.k4r";
        std::vector<std::uint8_t> renamed = original.Bytes(head);
        // Only the case of the first letter changes, so the root's name must be compared exactly.
        renamed[0] = 'b'; // "bodyResource"
        // The name fills bytes 0 to 11 and its NUL byte 12, so a 32-bit little-endian size lies in
        // bytes 13 to 16. Setting byte 16, the highest, to 0xF0 makes the size at least
        // 0xF0000000.
        std::vector<std::uint8_t> forged = original.Bytes(head);
        // The root's data size (after its name and NUL) claims more bytes than the file holds.
        forged[16] = 0xF0;
        cases = {
            {"no optional sphere", "Models/Sphere.obj", true, {}, Expect::SphereMissing},
            {"no optional ico-sphere", "Models/SimpleSphereIco.obj", true, {}, Expect::IcoSphereMissing},
            {"a sphere of no triangles", "Models/Sphere.obj", false, Text("this is no model\n\x01\x02"),
             Expect::SphereMissing},
            {"no video test card", png, true, {}, Expect::Fails},
            {"a cut video test card", png, false, Cut(original, png, 200), Expect::Fails},
            {"a video test card that is no image", png, false, Text("GIF89a"), Expect::Fails},
            {"no laser test card", "Models/LaserTestCard.obj", true, {}, Expect::Fails},
            {"a laser test card without lines", "Models/LaserTestCard.obj", false, Text("v 0 0 0\n"), Expect::Fails},
            {"no power-bolt symbol", "Models/PowerBolt.obj", true, {}, Expect::Fails},
            {"a power-bolt symbol without shapes", "Models/PowerBolt.obj", false, Text("# nothing\n"), Expect::Fails},
            {"a cut actor part", head, false, Cut(original, head, 5000), Expect::Fails},
            {"an actor part with another root", head, false, renamed, Expect::Fails},
            {"an actor part whose root claims more bytes than there are", head, false, forged, Expect::Fails},
        };
        // Every actor part is required, so the absence of any single one must make the whole load
        // fail.
        for (const char* part : ActorParts)
            cases.push_back({std::string("no ") + part, part, true, {}, Expect::Fails});
    }
    for (const DamageCase& c : cases)
    {
        // A new table for each case keeps the damage of one from reaching the next.
        TestSupport::EmbeddedTable table(true);
        if (c.remove)
            table.Remove(c.file);
        else
            table.Put(c.file, c.bytes);
        RecordingImporter importer;
        const std::unique_ptr<Resources> resources(Resources::Create(importer));
        if (c.expect == Expect::Fails)
        {
            EXPECT_FALSE(resources) << c.what;
            continue;
        }
        ASSERT_TRUE(resources) << c.what;
        // Comparing both spheres in every remaining case also proves that the loss of one leaves
        // the other in place.
        EXPECT_EQ(!resources->Sphere, c.expect == Expect::SphereMissing) << c.what;
        EXPECT_EQ(!resources->SimpleSphereIco, c.expect == Expect::IcoSphereMissing) << c.what;
        EXPECT_TRUE(resources->ActorShoeHighHeelRightFoot) << c.what;
    }
}

// C++ destroys members in the reverse order of their declaration, and the recording meshes make
// that visible for the two spheres.
TEST(Resources, TheLastMemberIsReleasedFirst)
{
    TestSupport::EmbeddedTable table(true);
    RecordingImporter importer;
    {
        std::unique_ptr<Resources> resources(Resources::Create(importer));
        ASSERT_TRUE(resources);
        // Nothing may be released while the resources live, which shows that they hold the meshes
        // themselves.
        EXPECT_TRUE(importer.released.empty());
    }
    EXPECT_EQ(importer.released, (std::vector<std::string>{"Models/SimpleSphereIco.obj", "Models/Sphere.obj"}));
}

TEST(Resources, APlotSymbolOfTypeZeroFromTheShapesOfAModel)
{
    // False starts without the program's files, so the table holds just the two models put in
    // here.
    TestSupport::EmbeddedTable table(false);
    table.Put("Models/Square.obj", Text("v 0 0 0\nv 2 0 0\nv 2 0 3\nv 0 0 3\nf 1 2 3 4\n"));
    table.Put("Models/Empty.obj", Text("# no shapes\n"));
    RecordingImporter importer;
    const Ref<Model::Plots::PlotSymbol> symbol =
        Resources::ImportPlotSymbol(importer, "Models/Square.obj", String(u"Square"));
    ASSERT_TRUE(symbol);
    EXPECT_EQ(symbol->Type, 0);
    EXPECT_EQ(symbol->Name.ToUtf8String(), "Square");
    // The single face becomes one shape that keeps its four corners.
    ASSERT_EQ(symbol->GetShapes().Count(), 1u);
    EXPECT_EQ(symbol->GetShapes().Get(0)->Vectors.Count(), 4u);
    EXPECT_TRUE(symbol->GetShapeBounds().Valid);
    // A model without shapes and a missing model both give null, so a caller never gets a symbol
    // with nothing to draw.
    EXPECT_FALSE(Resources::ImportPlotSymbol(importer, "Models/Empty.obj", String(u"Empty")));
    EXPECT_FALSE(Resources::ImportPlotSymbol(importer, "Models/Missing.obj", String(u"Missing")));
}

} // namespace
