/*
 * Runs the material cache against a capturing null device and checks how its counted entries are
 * built, shared and ended. Acquiring computes a key from an assignment's values, then adds a use
 * to the entry under that key or builds a new one; releasing the last use destroys it. An image's
 * revision is not in the key, so a holder calls RefreshTexture on its entry and, when that returns
 * false, releases it and acquires again. The counts of live materials and cache entries show what
 * was created and destroyed.
 */
#include "UI/Gx/MaterialCache.h"

#include "Communication/Base/CommunicationFakes.h"
#include "Communication/Base/Manager.h"
#include "Model/Base/Library/Material.h"
#include "Model/Base/MaterialTesting.h"
#include "Model/Base/Project/Project.h"
#include "UI/Gx/RenderCommandEncoder.h"
#include "UI/Gx/TextureCache.h"

#include "BufferCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace
{

using namespace UI::Gx;
using Core::Imaging::Image;
using Core::Types::Ref;
using Core::Types::String;
using Core::Types::Composite::Matrix4f;
using Model::Base::Material;
using Model::Base::MaterialProperty;
using Entry = MaterialCache::Entry;

// The expected numbers carry six decimals, so up to 0.0000005 of a difference is their own
// rounding; 0.000002 leaves room for that and for float arithmetic. The text in what names the
// case when a loop runs several.
void ExpectColour(const float got[3], float r, float g, float b, const char* what)
{
    EXPECT_NEAR(got[0], r, 2e-6) << what;
    EXPECT_NEAR(got[1], g, 2e-6) << what;
    EXPECT_NEAR(got[2], b, 2e-6) << what;
}

// A project (on a manager with one media server), a cache on the null device with its texture cache, and
// objects that each own a material assignment.
struct Fixture
{
    // The initialisers run in the order the members are declared, so the device exists before its
    // command buffer is acquired, and the buffer before the encoder is built on it.
    Fixture() : commands(device.nullDevice->AcquireCommandBuffer()), encoder(commands)
    {
        // The manager comes first because the server and the project both take it. The texture
        // cache gets its device before it is handed to the material cache.
        manager.reset(Communication::Base::Manager::Create(nullptr, 0x7FFF));
        server = std::make_unique<CommunicationFakes::FakeMediaServer>(*manager, u"Server");
        project = Model::Base::Project::Create(manager.get());
        textures.SetRenderer(&device);
        cache.Setup(&device, &textures);
    }
    // Entries point at textures that belong to the texture cache, so the material cache lets go
    // first. The remaining members are destroyed after this body in reverse order, the server
    // before the manager it refers to. A test may already have called ReleaseAll, so a second call
    // must do no harm.
    ~Fixture()
    {
        cache.ReleaseAll();
        textures.Clear();
        commands->Commit();
        project.reset();
    }
    // An object of the project with a material of default values, changed by set.
    MaterialProperty& Object(const std::function<void(Material&)>& set = nullptr)
    {
        // The object is handed to the project's list, so a test does not delete it. The returned
        // reference is a member of that object and is good as long as the project keeps the
        // object.
        auto* object = new MaterialTesting::MaterialObject(project.get());
        auto* material = new Material(project.get());
        // Calling an empty std::function would throw; without one the material keeps its defaults.
        if (set)
            set(*material);
        object->Assignment.SetMaterial(material, false);
        project->Objects.AddWithoutUndo(object);
        return object->Assignment;
    }

    // The capture counts live materials and records texture descriptions, which is how the tests
    // see what the cache created on the device.
    TestSupport::BufferCapture device;
    CommandBuffer* commands;
    RenderCommandEncoder encoder;
    TextureCache textures;
    MaterialCache cache;
    std::unique_ptr<Communication::Base::Manager> manager;
    std::unique_ptr<CommunicationFakes::FakeMediaServer> server;
    std::unique_ptr<Model::Base::Project> project;
};

TEST(GxMaterialCache, ColoursGoToTheWorkingSpace)
{
    struct Case
    {
        std::uint8_t r, g, b;
        float expected[3];
    };
    // Equal bytes do not give equal channels: 200, 200, 200 becomes about 0.565, 0.579, 0.623, so
    // a conversion that treated the three channels alike would fail. Black stays exactly at the
    // origin.
    const Case cases[] = {
        {0, 0, 255, {0.048032f, 0.012763f, 0.940987f}},
        {200, 200, 200, {0.564598f, 0.579179f, 0.623336f}},
        {0, 0, 0, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        float got[3];
        MaterialCache::ToWorkingSpace(c.r, c.g, c.b, got);
        ExpectColour(got, c.expected[0], c.expected[1], c.expected[2], "bytes");
    }
    // The colour materials take their bytes blue first.
    Fixture f;
    // Index 0 is blue here, so these bytes are the first case's colour in the other order and must
    // give the same three numbers.
    const std::uint8_t blue[4] = {255, 0, 0, 255};
    Entry* entry = f.cache.GetColorMaterial(blue, 0.5f, 0.25f);
    ExpectColour(entry->description.baseColor, 0.048032f, 0.012763f, 0.940987f, "blue bytes");
    EXPECT_EQ(entry->description.glossiness, 0.5f);
    EXPECT_EQ(entry->description.metallic, 0.25f);
    EXPECT_EQ(entry->description.tint, 0.0f);
    EXPECT_EQ(entry->name, "Color material");
    EXPECT_FALSE(entry->transparent || entry->emissive || entry->frosted);
    f.cache.ReleaseEntry(entry);
}

// Both fixed entries have the colour that bytes 200, 200, 200 give in the test above. Water is
// flagged transparent although its transparency is 0, so here the flag does not follow from the
// value as it does for a property's material.
TEST(GxMaterialCache, TheFixedMaterials)
{
    Fixture f;
    struct Case
    {
        // A reference, because the test changes the use count of the cache's own entry; a count
        // raised on a copy would not reach the cache.
        Entry& entry;
        const char* name;
        bool transparent;
    };
    const Case cases[] = {{f.cache.GetDefaultMaterial(), "Default Material", false},
                          {f.cache.GetWaterMaterial(), "Water Material", true}};
    for (const Case& c : cases)
    {
        ExpectColour(c.entry.description.baseColor, 0.564598f, 0.579179f, 0.623336f, c.name);
        EXPECT_EQ(c.entry.description.glossiness, 0.2f) << c.name;
        EXPECT_EQ(c.entry.description.tint, 1.0f) << c.name;
        EXPECT_EQ(c.entry.transparent, c.transparent) << c.name;
        EXPECT_EQ(c.entry.transparency, 0.0f) << c.name;
        EXPECT_EQ(c.entry.name, c.name);
        EXPECT_EQ(c.entry.key, 0u);
        // This one use is the cache's own. A user raises it to 2 and the release brings it back to
        // 1, never to 0, so the material stays.
        EXPECT_EQ(c.entry.useCount, 1);
        EXPECT_TRUE(c.entry.material) << c.name;
        // A user's release gives back its use and never destroys a fixed entry.
        ++c.entry.useCount;
        f.cache.ReleaseEntry(&c.entry);
        EXPECT_EQ(c.entry.useCount, 1) << c.name;
        EXPECT_TRUE(c.entry.material) << c.name;
    }
    EXPECT_EQ(f.device.liveMaterials, 2);
    // After this the fixed entries can still be asked for, but their material is empty.
    f.cache.ReleaseAll();
    EXPECT_EQ(f.device.liveMaterials, 0);
    EXPECT_FALSE(f.cache.GetDefaultMaterial().material);
}

// The twelve bytes are four of colour and four for each of the two floats. Alpha is among them, so
// half alpha makes an entry of its own although red, green and blue are equal.
TEST(GxMaterialCache, ColourMaterialsAreSharedByTheirTwelveBytes)
{
    Fixture f;
    const std::uint8_t red[4] = {0, 0, 255, 255};
    const std::uint8_t redHalfAlpha[4] = {0, 0, 255, 128};
    Entry* a = f.cache.GetColorMaterial(red, 0.2f, 0.0f);
    struct Case
    {
        const char* name;
        const std::uint8_t* bytes;
        float smoothness, metallic;
        bool shared;
    };
    const Case cases[] = {
        {"the same", red, 0.2f, 0.0f, true},
        {"another alpha", redHalfAlpha, 0.2f, 0.0f, false},
        {"another smoothness", red, 0.3f, 0.0f, false},
        {"another metallic", red, 0.2f, 1.0f, false},
    };
    for (const Case& c : cases)
    {
        // When shared, b is a second use of a, so a's count reads 2; otherwise b is a new entry
        // and a stays at 1. Releasing b in the same round leaves a alone for the next case.
        Entry* b = f.cache.GetColorMaterial(c.bytes, c.smoothness, c.metallic);
        EXPECT_EQ(b == a, c.shared) << c.name;
        EXPECT_EQ(a->useCount, c.shared ? 2 : 1) << c.name;
        f.cache.ReleaseEntry(b);
    }
    EXPECT_EQ(a->useCount, 1);
    // The fixed materials are not in this count: below it falls to 0 while two materials are still
    // alive on the device.
    EXPECT_EQ(f.cache.GetEntryCount(), 1u);
    f.cache.ReleaseEntry(a);
    EXPECT_EQ(f.cache.GetEntryCount(), 0u);
    EXPECT_EQ(f.device.liveMaterials, 2) << "only the fixed ones";
}

// The flags follow from the material's values: a luminance of 3 makes the entry emissive, a
// transparency of 0.25 transparent and an AuxiliaryShading2 of 0.5 frosted, while the defaults set
// none of them.
TEST(GxMaterialCache, PropertyMaterialValues)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // With 0 as its first diagonal element the matrix has no inverse. Style 1 then falls back to
    // the matrix without mapping, but still asks for generated coordinates.
    Matrix4f singular;
    singular(0, 0) = 0;
    // The inverse halves x and takes 3 from y, then the size matrix turns y: the point (4, 5) goes
    // to (2, 2) and on to (2, -2). The expected matrix gives the same, 4 * 0.5 and 5 * -1 + 3,
    // with that 3 at element 13, the y of the last column.
    Matrix4f mapping = Matrix4f::Identity;
    mapping(0, 0) = 2; // x doubled, moved 3 along y
    mapping(1, 3) = 3;
    struct Case
    {
        const char* name;
        std::function<void(Material&)> set;
        std::int32_t style;
        Matrix4f transformation;
        bool emissive, transparent, frosted;
        bool generate;
        std::array<float, 16> matrix; // column by column
    };
    const std::array<float, 16> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The size matrix scales x by 1 / width and y by -1 / height, so width and height 1 give this
    // one, and 2 by 4 gives 0.5 and -0.25. A width of 0 cannot be divided by; the result is then
    // the plain identity, without the turn of y.
    const std::array<float, 16> unit = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const Case cases[] = {
        {"defaults", nullptr, 0, Matrix4f::Identity, false, false, false, false, unit},
        {"transparency 0.25",
         [](Material& m) { m.Transparency.Set(0.25f, false); }, 0, Matrix4f::Identity, false, true, false, false,
         unit},
        {"luminance 3", [](Material& m) { m.Luminance.Set(3.0f, false); }, 0, Matrix4f::Identity, true, false, false,
         false, unit},
        {"frost", [](Material& m) { m.AuxiliaryShading2.Set(0.5f, false); }, 0, Matrix4f::Identity, false, false,
         true, false, unit},
        {"width 0", [](Material& m) { m.Width.Set(0.0f, false); }, 0, Matrix4f::Identity, false, false, false, false,
         identity},
        {"2 by 4",
         [](Material& m) {
             m.Width.Set(2.0f, false);
             m.Height.Set(4.0f, false);
         },
         0, Matrix4f::Identity, false, false, false, false, {0.5f, 0, 0, 0, 0, -0.25f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"mapped, singular", nullptr, 1, singular, false, false, false, true, unit},
        // S x B^-1: x halved, then y moved back by 3 and turned.
        {"mapped", nullptr, 1, mapping, false, false, false, true,
         {0.5f, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 3, 0, 1}},
        {"another style", nullptr, 7, mapping, false, false, false, false, unit},
    };
    for (const Case& c : cases)
    {
        Fixture f;
        MaterialProperty& property = f.Object(c.set);
        // The cast lets a case pass 7, a style under which the transformation is not used and no
        // coordinates are generated.
        property.MappingStyle.Set(MaterialProperty::MappingStyles(c.style), false);
        property.MappingTransformation.Set(c.transformation, false);
        Entry* entry = f.cache.AcquireMaterial(f.encoder, property);
        ASSERT_NE(entry, nullptr) << c.name;
        const Material& m = *property.GetMaterial();
        EXPECT_EQ(entry->emissive, c.emissive) << c.name;
        EXPECT_EQ(entry->transparent, c.transparent) << c.name;
        EXPECT_EQ(entry->frosted, c.frosted) << c.name;
        EXPECT_EQ(entry->transparency, m.Transparency.Get()) << c.name;
        EXPECT_EQ(entry->description.transparency, m.Transparency.Get()) << c.name;
        EXPECT_EQ(entry->description.emissivity, m.Luminance.Get()) << c.name;
        EXPECT_EQ(entry->description.tint, 1.0f) << c.name;
        EXPECT_EQ(entry->description.glossiness, 0.2f) << c.name;
        EXPECT_EQ(entry->description.generateTextureCoordinates, c.generate ? 1 : 0) << c.name;
        ExpectColour(entry->description.baseColor, 0.564598f, 0.579179f, 0.623336f, c.name);
        // Exact comparison works because the halves and quarters expected here have exact float
        // values, and a negative zero from the arithmetic still equals 0.
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(entry->description.textureMatrix[k], c.matrix[k]) << c.name << " " << k;
        EXPECT_EQ(entry->texture, nullptr) << c.name;
        EXPECT_FALSE(entry->dynamic) << c.name;
        f.cache.ReleaseEntry(entry);
    }

    // A NaN width counts as not 0: it scales, and the NaN shows.
    Fixture f;
    // Dividing by the NaN puts a NaN into element 0, the x scale. Element 5 comes from the height,
    // which is still 1, so it stays -1.
    MaterialProperty& property = f.Object([&](Material& m) { m.Width.Set(nan, false); });
    Entry* entry = f.cache.AcquireMaterial(f.encoder, property);
    EXPECT_TRUE(std::isnan(entry->description.textureMatrix[0]));
    EXPECT_EQ(entry->description.textureMatrix[5], -1.0f);
    f.cache.ReleaseEntry(entry);
}

// The key is made from the material's values and the assignment's mapping, not from the object
// they belong to. The name is left out, so a material that differs by name alone shares the entry,
// and the entry keeps the name it was built with.
TEST(GxMaterialCache, EqualValuesShareOneEntryAndOtherValuesDoNot)
{
    Fixture f;
    auto wall = [](Material& m) {
        m.Name.Set(String(u"Wall"), false);
        m.Smoothness.Set(0.7f, false);
    };
    Entry* first = f.cache.AcquireMaterial(f.encoder, f.Object(wall));
    struct Case
    {
        const char* name;
        std::function<void(Material&)> set;
        // Applied to the assignment after the object is made, because the mapping belongs to the
        // assignment and not to the material.
        std::function<void(MaterialProperty&)> map;
        bool shared;
    };
    const Case cases[] = {
        {"equal values, another node", wall, nullptr, true},
        {"another name only",
         [&](Material& m) {
             wall(m);
             m.Name.Set(String(u"Other"), false);
         },
         nullptr, true},
        {"another width",
         [&](Material& m) {
             wall(m);
             m.Width.Set(3.0f, false);
         },
         nullptr, false},
        {"another colour",
         [&](Material& m) {
             wall(m);
             m.BaseColor.Set(Model::Base::MaterialColor::FromRgb8(10, 20, 30), false);
         },
         nullptr, false},
        {"another mapping style", wall,
         [](MaterialProperty& p) { p.MappingStyle.Set(MaterialProperty::Explicit, false); }, false},
        {"another mapping", wall,
         [](MaterialProperty& p) {
             Matrix4f m;
             m(2, 3) = 1;
             p.MappingTransformation.Set(m, false);
         },
         false},
    };
    for (const Case& c : cases)
    {
        MaterialProperty& property = f.Object(c.set);
        if (c.map)
            c.map(property);
        Entry* entry = f.cache.AcquireMaterial(f.encoder, property);
        EXPECT_EQ(entry == first, c.shared) << c.name;
        f.cache.ReleaseEntry(entry);
    }
    EXPECT_EQ(first->name, "Wall") << "the first user's name";
    EXPECT_EQ(first->useCount, 1);
    // Two fixed materials and the one of first are alive here. Releasing the last use destroys the
    // material at once, not at some later clean-up.
    const int materials = f.device.liveMaterials;
    f.cache.ReleaseEntry(first);
    EXPECT_EQ(f.device.liveMaterials, materials - 1);
    EXPECT_EQ(f.cache.GetEntryCount(), 0u);
    // This use is not given back; the fixture's ReleaseAll has to end an entry that is still in
    // use.
    EXPECT_EQ(f.cache.AcquireMaterial(f.encoder, f.Object(wall))->useCount, 1) << "built again";
}

// With the revision left out, computing the key again cannot reveal an edited picture; that is
// left to RefreshTexture. The key stays steady, so assignments with the same picture still meet on
// one entry after an edit.
TEST(GxMaterialCache, AStaticImageIsAMipMappedSrgbTextureAndItsRevisionIsNotInTheKey)
{
    Fixture f;
    Ref<Image> picture(Image::Create(4, 2, false));
    Ref<Model::Base::ImageStoredImage> stored(new Model::Base::ImageStoredImage(nullptr, picture));
    MaterialProperty& property = f.Object([&](Material& m) { m.Image.Set(stored, false); });
    const std::uint32_t key = MaterialCache::ComputeMaterialKey(property);
    Entry* entry = f.cache.AcquireMaterial(f.encoder, property);
    ASSERT_NE(entry->texture, nullptr);
    EXPECT_FALSE(entry->dynamic);
    EXPECT_EQ(entry->samplerMode, 0u);
    EXPECT_EQ(entry->image.Get(), picture.Get());
    EXPECT_EQ(entry->description.texture, entry->texture);
    ASSERT_FALSE(f.device.textureDescriptions.empty());
    EXPECT_EQ(f.device.textureDescriptions.back().format, TextureFormat::Bgra8Srgb);
    EXPECT_NE(f.device.textureDescriptions.back().flags & TextureMipMapped, 0u);
    EXPECT_TRUE(f.cache.RefreshTexture(f.encoder, *entry, property)) << "an unchanged image keeps the entry";
    picture->IncrementRevision();
    EXPECT_EQ(MaterialCache::ComputeMaterialKey(property), key);
    f.cache.ReleaseEntry(entry);
}

TEST(GxMaterialCache, AChangedImageReplacesTheEntryForEveryInstanceThatSharesIt)
{
    Fixture f;
    Ref<Image> picture(Image::Create(4, 4, false));
    Ref<Model::Base::ImageStoredImage> stored(new Model::Base::ImageStoredImage(nullptr, picture));
    auto textured = [&](Material& m) { m.Image.Set(stored, false); };
    MaterialProperty& one = f.Object(textured);
    MaterialProperty& two = f.Object(textured);
    // Two instances, each holding its entry as the body renderer does.
    struct Instance
    {
        MaterialProperty& property;
        Entry* entry;
    };
    Instance instances[] = {{one, f.cache.AcquireMaterial(f.encoder, one)},
                            {two, f.cache.AcquireMaterial(f.encoder, two)}};
    Entry* old = instances[0].entry;
    ASSERT_EQ(instances[1].entry, old);
    Texture* before = old->texture;

    // The first instance finds the entry stale, gives back its use (2 to 1) and acquires: the key
    // is the same, but the stale entry must not be handed out, so a fresh one takes the key. The
    // second instance still holds the old entry and also gets false; its release ends that entry
    // (1 to 0), and its acquire raises the fresh one from 1 to 2.
    picture->IncrementRevision();
    // A pass: each instance refreshes; a stale entry is released and acquired again.
    for (Instance& instance : instances)
    {
        if (!f.cache.RefreshTexture(f.encoder, *instance.entry, instance.property))
        {
            // The release comes before the acquire because the assignment overwrites the pointer,
            // after which the old use could no longer be given back.
            f.cache.ReleaseEntry(instance.entry);
            instance.entry = f.cache.AcquireMaterial(f.encoder, instance.property);
        }
    }
    ASSERT_NE(instances[0].entry, nullptr);
    EXPECT_EQ(instances[0].entry, instances[1].entry) << "both on one fresh entry";
    EXPECT_EQ(instances[0].entry->useCount, 2);
    EXPECT_TRUE(instances[0].entry->valid);
    EXPECT_NE(instances[0].entry->texture, before) << "built on the new texture";
    EXPECT_EQ(instances[0].entry->description.texture, instances[0].entry->texture);
    // Both entries had the same key, and the old one ends after the fresh one was stored under it.
    // If its end removed the key regardless, the fresh entry would drop out of the cache and the
    // next acquire would build a duplicate.
    EXPECT_EQ(f.cache.Find(instances[0].entry->key), instances[0].entry) << "the old entry's end kept the key";
    EXPECT_EQ(f.cache.GetEntryCount(), 1u);
    EXPECT_EQ(f.device.liveMaterials, 3) << "the old material is gone";

    // The next pass changes nothing.
    for (Instance& instance : instances)
        EXPECT_TRUE(f.cache.RefreshTexture(f.encoder, *instance.entry, instance.property));
    for (Instance& instance : instances)
        f.cache.ReleaseEntry(instance.entry);
    EXPECT_EQ(f.cache.GetEntryCount(), 0u);
    EXPECT_EQ(f.device.liveMaterials, 2);
}

// A dynamic entry goes stale when its source turns to another image, not when the same image gets
// a new revision. For a static image a new revision does replace the entry, as the test above
// shows.
TEST(GxMaterialCache, DynamicSources)
{
    Fixture f;
    // Declared after the fixture, so it is destroyed first, while the server it refers to still
    // exists.
    CommunicationFakes::FakeMediaStream stream(*f.server, u"Live", u"Fake/Live");
    stream.Announce();
    Ref<Image> frame(Image::Create(8, 8, false));
    auto generator = std::make_unique<Model::Base::TextureGenerator>(f.project.get());
    // The project takes over the generator below; this plain pointer stays usable as long as the
    // project keeps it.
    Model::Base::TextureGenerator* patched = generator.get();
    f.project->TextureGenerators.AddWithoutUndo(generator.release());
    Model::Base::MediaStreamBinding binding;
    // The path has to be the one the stream was made with, or the broker finds nothing; the
    // assertion on IsConnected checks this before the rest relies on it.
    binding.path = String(u"Fake/Live");

    MaterialProperty& video = f.Object([&](Material& m) { *m.VideoStream.GetValuePointer() = binding; });
    MaterialProperty& generated = f.Object([&](Material& m) { m.Generator.Set(patched, false); });
    ASSERT_TRUE(video.GetMaterial()->GetVideoStreamBroker().IsConnected());

    // A stream without a frame samples the white image.
    EXPECT_TRUE(MaterialCache::GetFrameImage(video).IsNull());
    Entry* entry = f.cache.AcquireMaterial(f.encoder, video);
    EXPECT_TRUE(entry->dynamic);
    EXPECT_EQ(entry->samplerMode, 0u);
    ASSERT_NE(entry->texture, nullptr);
    const TextureCacheEntry* white = f.textures.Find(f.cache.GetWhiteImage()->GetIdentity());
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(entry->texture, white->texture);
    EXPECT_EQ(f.cache.GetWhiteImage()->GetPixels()[0], 0xFFFFFFFFu);
    // The refresh looks for a frame again, finds none and arrives at the same white texture, so
    // there is nothing to replace.
    EXPECT_TRUE(f.cache.RefreshTexture(f.encoder, *entry, video)) << "still no frame";

    // The first frame gives another texture: the entry goes stale, and the one acquired next samples the frame.
    stream.GetConduit()->SetVideoFrame(frame);
    EXPECT_EQ(MaterialCache::GetFrameImage(video).Get(), frame.Get());
    EXPECT_FALSE(f.cache.RefreshTexture(f.encoder, *entry, video));
    f.cache.ReleaseEntry(entry);
    entry = f.cache.AcquireMaterial(f.encoder, video);
    EXPECT_TRUE(entry->valid);
    const TextureCacheEntry* framed = f.textures.Find(frame->GetIdentity());
    ASSERT_NE(framed, nullptr);
    EXPECT_EQ(entry->texture, framed->texture);
    // A new revision of the same frame refills the same texture.
    frame->IncrementRevision();
    EXPECT_TRUE(f.cache.RefreshTexture(f.encoder, *entry, video));
    f.cache.ReleaseEntry(entry);

    // A generator: dynamic, sampler mode 1, its image.
    Entry* painted = f.cache.AcquireMaterial(f.encoder, generated);
    // The sampler mode is kept both on the entry and in the description of its material, and the
    // two must agree.
    EXPECT_TRUE(painted->dynamic);
    EXPECT_EQ(painted->samplerMode, 1u);
    EXPECT_EQ(painted->description.samplerMode, 1u);
    EXPECT_EQ(MaterialCache::GetFrameImage(generated).Get(), patched->GetImage().Get());
    f.cache.ReleaseEntry(painted);
}

// A missing picture, or one with zero columns or rows, has nothing to upload. Unlike a stream
// without a frame, it does not fall back to the white image: the device sees no texture created at
// all.
TEST(GxMaterialCache, AnImageWithoutPixelsGivesAMaterialWithoutTexture)
{
    struct Case
    {
        const char* name;
        Ref<Image> image;
    };
    const Case cases[] = {
        {"a stored image whose picture is gone", Ref<Image>()},
        {"no columns", Ref<Image>(Image::Create(0, 4, false))},
        {"no rows", Ref<Image>(Image::Create(4, 0, false))},
    };
    for (const Case& c : cases)
    {
        Fixture f;
        Ref<Model::Base::ImageStoredImage> stored(new Model::Base::ImageStoredImage(nullptr, c.image));
        MaterialProperty& property = f.Object([&](Material& m) { m.Image.Set(stored, false); });
        Entry* entry = f.cache.AcquireMaterial(f.encoder, property);
        ASSERT_NE(entry, nullptr) << c.name;
        EXPECT_EQ(entry->texture, nullptr) << c.name;
        EXPECT_EQ(entry->description.texture, nullptr) << c.name;
        EXPECT_TRUE(entry->material) << c.name;
        // No texture before and none now counts as unchanged. A false here would make a holder
        // build the entry again on each pass.
        EXPECT_TRUE(f.cache.RefreshTexture(f.encoder, *entry, property)) << c.name;
        EXPECT_TRUE(f.device.textureDescriptions.empty()) << c.name;
        f.cache.ReleaseEntry(entry);
    }
}

// An assignment without a material has key 0, as the fixed entries do, and gives a null entry. A
// caller may pass that null straight back to ReleaseEntry.
TEST(GxMaterialCache, WithoutAMaterialThereIsNoEntry)
{
    Fixture f;
    auto* object = new MaterialTesting::MaterialObject(f.project.get());
    f.project->Objects.AddWithoutUndo(object);
    EXPECT_EQ(f.cache.AcquireMaterial(f.encoder, object->Assignment), nullptr);
    EXPECT_EQ(MaterialCache::ComputeMaterialKey(object->Assignment), 0u);
    EXPECT_TRUE(MaterialCache::GetFrameImage(object->Assignment).IsNull());
    f.cache.ReleaseEntry(nullptr);
}

} // namespace
