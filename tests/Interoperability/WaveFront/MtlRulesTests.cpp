// The MTL statements: libraries in, materials and reports out; library and texture names stay inside the
// model's folder.

#include "Recording.h"

#include "Core/EmbeddedFiles.h"
#include "Core/Imaging/Image.h"
#include "Core/Imaging/ImageCodecs.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace WaveFrontTests
{
namespace
{

using Core::Types::Color;

void WriteFile(const std::string& path, const std::string& text)
{
    // Binary mode keeps the bytes exactly as given. ByteOrderMarksOfAModelAndItsLibraryOnDisk
    // writes its own CR LF, which text mode on Windows would turn into CR CR LF. The unnamed
    // stream is destroyed at the end of the statement, so the file is flushed and closed before an
    // importer opens it.
    std::ofstream(path, std::ios::binary) << text;
}

// A 2 x 1 PNG image written through the image codecs.
void WritePng(const std::string& path)
{
    // The width of 2 is what FirstTextureWinsAndQuotedNamesKeepSpaces reads back from the decoded
    // image.
    Core::Types::Ref<Core::Imaging::Image> image(Core::Imaging::Image::Create(2, 1, false));
    // ASSERT_TRUE returns from this helper only; the calling test runs on with the failure
    // recorded.
    ASSERT_TRUE(image);
    ASSERT_TRUE(image->Save(Core::Types::String::FromUtf8(path)));
}

// The importer has to hold at least one material, and the reference is valid only while that
// importer lives. EXPECT_EQ is used because ASSERT_EQ does not compile in a function that returns
// a value.
const Importer::Material& Only(const Importer& importer)
{
    EXPECT_EQ(importer.GetMaterials().Count(), 1u);
    return *importer.GetMaterials()[0];
}

// A new material is white in all its colours, has scale 1,1 and no texture, and a statement
// changes only its own field. Kd 1 0 0 gives ARGB 0xFFFF0000, with the alpha byte at FF.
TEST(MtlReader, MaterialWithDefaults)
{
    RecordingImporter importer;
    EXPECT_TRUE(importer.ParseLibrary("newmtl red\nKd 1 0 0\n"));
    const Importer::Material& red = Only(importer);
    EXPECT_EQ(red.Name.ToUtf8String(), "red");
    EXPECT_EQ(red.DiffuseColor.ToArgb(), 0xFFFF0000u);
    EXPECT_EQ(red.AmbientColor, Color::White);
    EXPECT_EQ(red.SpecularColor, Color::White);
    EXPECT_FALSE(red.DiffuseTexture);
    EXPECT_EQ(Point(red.TextureScale), "1,1");
    EXPECT_TRUE(importer.errors.empty());
}

// A component is limited to 0..1, multiplied by 255 and cut, not rounded: 0.5 gives 127.5 and so
// 7F, 0.999 gives 254.745 and so FE, 0.004 gives 1.02 and so 01. Without the limit, 1.2 would give
// 306, which does not fit a byte. Text that is not a number, "nan" included, counts as 0, so "nan
// 2 x" ends as pure green.
TEST(MtlReader, ColoursAreClampedNotWrapped)
{
    struct
    {
        const char* statement;
        std::uint32_t argb;
    } const cases[] = {
        {"Kd 1 0.5 0", 0xFFFF7F00u}, {"Kd 1.2 -0.1 0.2", 0xFFFF0033u},      {"Kd 1e9 -1e9 1", 0xFFFF00FFu},
        {"Kd nan 2 x", 0xFF00FF00u}, {"Kd 0.999 0.001 0.004", 0xFFFE0001u},
    };
    for (const auto& c : cases)
    {
        RecordingImporter importer;
        EXPECT_TRUE(importer.ParseLibrary(std::string("newmtl m\n") + c.statement + "\n"));
        EXPECT_EQ(Only(importer).DiffuseColor.ToArgb(), c.argb) << c.statement;
    }
}

TEST(MtlReader, ColourStatements)
{
    RecordingImporter importer;
    EXPECT_TRUE(importer.ParseLibrary("Kd 0 0 0\n"               // 1: no material yet: nothing
                                      "newmtl a\n"               // 2
                                      "Ka 0 0 1\nKs 0 1 0\n"     // 3, 4
                                      "Kd 1 0\n"                 // 5: broken
                                      "Ka spectral file.rfl 1\n" // 6: unsupported
                                      "Ks spectral file.rfl\n"   // 7: three tokens: broken
                                      "Kd xyz 1 1 1\n"           // 8: five tokens: broken
                                      "kd 0 0 0\nKd\t0 0 0\n")); // 9, 10: skipped
    const Importer::Material& a = Only(importer);
    EXPECT_EQ(a.AmbientColor.ToArgb(), 0xFF0000FFu);
    EXPECT_EQ(a.SpecularColor.ToArgb(), 0xFF00FF00u);
    EXPECT_EQ(a.DiffuseColor, Color::White);
    EXPECT_EQ(importer.errors, (std::vector<std::string>{
                                   "Broken diffuse reflection 'Kd' statement on line 5.",
                                   "Unsupported ambient reflection 'Ka' statement on line 6.",
                                   "Broken specular reflection 'Ks' statement on line 7.",
                                   "Broken diffuse reflection 'Kd' statement on line 8.",
                               }));
}

TEST(MtlReader, BrokenNewmtlSendsColoursNowhere)
{
    RecordingImporter importer;
    EXPECT_TRUE(importer.ParseLibrary("newmtl a\nnewmtl b c\nKd 0 0 0\nnewmtl \"d e\"\nKd 0 0 1\n"));
    ASSERT_EQ(importer.GetMaterials().Count(), 2u);
    EXPECT_EQ(importer.GetMaterials()[0]->DiffuseColor, Color::White);
    EXPECT_EQ(importer.GetMaterials()[1]->Name.ToUtf8String(), "d e");
    EXPECT_EQ(importer.GetMaterials()[1]->DiffuseColor.ToArgb(), 0xFF0000FFu);
    EXPECT_EQ(importer.errors, std::vector<std::string>{"Broken material 'newmtl' statement on line 2."});
}

// The last token is the file name and the options come before it. In "-s 2 3" the 3 is therefore
// the name, which leaves "-s" one number short, and the scale stays 1,1. A negative factor drops
// the whole pair, so "2 -3" does not give "2,1". Of two "-s" options the later one counts, and
// other options such as "-o" and "-bm" are stepped over.
TEST(MtlReader, TextureScaleOption)
{
    TestSupport::TemporaryFolder folder;
    WritePng(folder / "wood.png");
    struct
    {
        const char* statement;
        const char* scale;
        const char* loaded; // the file tried, relative to the folder
    } const cases[] = {
        {"map_Kd -s 2 3 wood.png", "2,3", "wood.png"},
        {"map_Kd -s 2 -3 wood.png", "1,1", "wood.png"},
        {"map_Kd -s 2 3", "1,1", "3"},
        {"map_Kd -o 1 1 -s 4 5 -bm 2 -s 6 7 wood.png", "6,7", "wood.png"},
        {"map_Kd \"wood.png\"", "1,1", "wood.png"},
    };
    for (const auto& c : cases)
    {
        RecordingImporter importer;
        EXPECT_TRUE(importer.ParseLibrary(std::string("newmtl m\n") + c.statement + "\n", folder.Path()));
        EXPECT_EQ(Point(Only(importer).TextureScale), c.scale) << c.statement;
        const std::string path = folder / c.loaded;
        // Only wood.png was written to the folder, so this also decides which report list to look
        // at: information for a loaded texture, errors for a failed one.
        const bool exists = std::string(c.loaded) == "wood.png";
        EXPECT_EQ(bool(Only(importer).DiffuseTexture), exists) << c.statement;
        const std::vector<std::string>& reports = exists ? importer.information : importer.errors;
        // Calling back() on an empty vector is undefined, so the test stops here when there is no
        // report.
        ASSERT_FALSE(reports.empty()) << c.statement;
        EXPECT_EQ(reports.back(), (exists ? "Loaded texture file '" : "Failed to load texture file '") + path + "'.");
    }
}

TEST(MtlReader, TextureStatementWithoutAFileName)
{
    // Nothing names a file: the texture does not load, reported with the path the name would have had, and a
    // later statement of the material still gives it its texture.
    TestSupport::TemporaryFolder folder;
    WritePng(folder / "wood.png");
    struct
    {
        // Two trailing spaces leave an empty last token, which becomes the file name. That is why
        // the last case keeps scale 2,3, while "-s 2 3" without them takes the 3 as the name in
        // TextureScaleOption.
        const char* statement;
        const char* scale;
    } const cases[] = {
        {"map_Kd ", "1,1"},
        {"map_Kd    ", "1,1"},
        {"map_Kd \"\"", "1,1"},
        {"map_Kd -s 2 3  ", "2,3"},
    };
    for (const auto& c : cases)
    {
        RecordingImporter importer;
        // The second statement carries no "-s", so the scale checked below comes from the first
        // one: it is kept even though its file did not load.
        EXPECT_TRUE(
            importer.ParseLibrary(std::string("newmtl m\n") + c.statement + "\nmap_Kd wood.png\n", folder.Path()));
        const Importer::Material& m = Only(importer);
        EXPECT_EQ(Point(m.TextureScale), c.scale) << c.statement;
        // An empty name is reported as a failed load and not as a refused name, although
        // IsConfinedName turns down the empty string.
        EXPECT_EQ(importer.errors, std::vector<std::string>{"Failed to load texture file '" + (folder / "") + "'."})
            << c.statement;
        EXPECT_TRUE(m.DiffuseTexture) << c.statement;
        EXPECT_EQ(importer.information,
                  std::vector<std::string>{"Loaded texture file '" + (folder / "wood.png") + "'."})
            << c.statement;
    }
    // Without a folder the path is the empty name itself.
    RecordingImporter alone;
    EXPECT_TRUE(alone.ParseLibrary("newmtl m\nmap_Kd \n"));
    EXPECT_FALSE(Only(alone).DiffuseTexture);
    EXPECT_EQ(alone.errors, std::vector<std::string>{"Failed to load texture file ''."});
}

TEST(MtlReader, FirstTextureWinsAndQuotedNamesKeepSpaces)
{
    TestSupport::TemporaryFolder folder;
    WritePng(folder / "my wood.png");
    WritePng(folder / "other.png");
    RecordingImporter importer;
    // Both names exist on disk, so only the order of the statements decides which image the
    // material gets.
    EXPECT_TRUE(importer.ParseLibrary("newmtl m\nmap_Kd \"my wood.png\"\nmap_Kd -s 2 2 other.png\n", folder.Path()));
    const Importer::Material& m = Only(importer);
    ASSERT_TRUE(m.DiffuseTexture);
    EXPECT_EQ(m.DiffuseTexture->GetWidth(), 2u);
    EXPECT_EQ(Point(m.TextureScale), "2,2"); // the option of the second line still applies
    // Exactly one entry is expected: the second statement sets the scale but reports no load of
    // other.png.
    EXPECT_EQ(importer.information,
              std::vector<std::string>{"Loaded texture file '" + (folder / "my wood.png") + "'."});
}

TEST(MtlReader, MaterialsThatNameOneFileShareOneDecodedImage)
{
    // Forty materials naming one PNG decode it once for the import (not forty times), and a second file is an
    // image of its own; a file that cannot be read is tried once too.
    TestSupport::TemporaryFolder folder;
    WritePng(folder / "wood.png");
    WritePng(folder / "steel.png");
    std::string library;
    for (int i = 0; i < 40; ++i)
        library += "newmtl m" + std::to_string(i) + "\nmap_Kd wood.png\n";
    library += "newmtl s\nmap_Kd steel.png\nnewmtl x\nmap_Kd missing.png\nnewmtl y\nmap_Kd missing.png\n";
    RecordingImporter importer;
    EXPECT_TRUE(importer.ParseLibrary(library, folder.Path()));
    const auto& materials = importer.GetMaterials();
    // Forty wood materials take indices 0 to 39, then "s" is 40, "x" is 41 and "y" is 42.
    ASSERT_EQ(materials.Count(), 43u);
    // The raw address stands for the identity of the decoded image. It stays meaningful down to
    // the last check because `importer` is still alive there and its materials hold the image;
    // once freed, its address could be given to the image of `other`.
    const Core::Imaging::Image* wood = materials[0]->DiffuseTexture.Get();
    ASSERT_NE(wood, nullptr);
    for (std::uint32_t i = 1; i < 40; ++i)
        EXPECT_EQ(materials[i]->DiffuseTexture.Get(), wood) << i;
    ASSERT_NE(materials[40]->DiffuseTexture.Get(), nullptr);
    EXPECT_NE(materials[40]->DiffuseTexture.Get(), wood);
    EXPECT_FALSE(materials[41]->DiffuseTexture);
    EXPECT_FALSE(materials[42]->DiffuseTexture);
    // Reports are counted by statement and not by decode: 40 for wood.png and 1 for steel.png,
    // then one error each for "x" and "y". The sharing itself shows only in the equal pointers
    // above.
    EXPECT_EQ(importer.information.size(), 41u);
    EXPECT_EQ(importer.errors.size(), 2u);
    // Another import decodes the file again: what one import loaded is not kept past it.
    RecordingImporter other;
    EXPECT_TRUE(other.ParseLibrary("newmtl m\nmap_Kd wood.png\n", folder.Path()));
    ASSERT_EQ(other.GetMaterials().Count(), 1u);
    EXPECT_NE(other.GetMaterials()[0]->DiffuseTexture.Get(), wood);
}

TEST(MtlReader, NamesLeavingTheFolderAreRefused)
{
    // The files outside the model's folder really exist, so an importer that followed one of the
    // names would load something and the test would notice. With missing files a failed read would
    // look much the same as a refusal.
    TestSupport::TemporaryFolder outer;
    std::filesystem::create_directory(outer / "model");
    WritePng(outer / "secret.png");
    WriteFile(outer / "secret.mtl", "newmtl secret\n");
    // The names cover a step up, an absolute path, and a backslash form that goes down one folder
    // and up two. The last one has to be refused on systems where a backslash is an ordinary
    // character as well.
    for (const std::string& name :
         {std::string("../secret.png"), outer / "secret.png", std::string("sub\\..\\..\\secret.png")})
    {
        RecordingImporter importer;
        EXPECT_TRUE(importer.ParseLibrary("newmtl m\nmap_Kd " + name + "\n", outer / "model"));
        EXPECT_FALSE(Only(importer).DiffuseTexture) << name;
        EXPECT_EQ(importer.errors,
                  std::vector<std::string>{"Refused file name '" + name +
                                           "' on line 2: only files inside the model's folder are read."});
    }
    for (const std::string& name : {std::string("../secret.mtl"), outer / "secret.mtl"})
    {
        RecordingImporter importer;
        RecordingConveyor conveyor;
        // A refused library does not stop the import, so Parse still returns true. The two errors
        // expected are the refusal and then the missing material "secret", which "usemtl" cannot
        // find.
        EXPECT_TRUE(importer.Parse("mtllib " + name + "\nusemtl secret\n", conveyor, outer / "model"));
        EXPECT_EQ(importer.GetMaterials().Count(), 0u) << name;
        EXPECT_EQ(importer.errors.size(), 2u);
    }
}

TEST(MtlReader, LibrariesOfAModelOnDisk)
{
    TestSupport::TemporaryFolder folder;
    std::filesystem::create_directory(folder / "sub");
    WritePng(folder / "sub/t.png");
    // Two materials of the same name, differing in colour, show that both are kept and which of
    // them a lookup returns.
    WriteFile(folder / "a lib.mtl", "newmtl red\nKd 1 0 0\nnewmtl red\nKd 0 1 0\n");
    // A Windows-written name: the backslash separates folders; the texture is looked up beside the library.
    WriteFile(folder / "sub/b.mtl", "newmtl tex\nmap_Kd -s 2 4 t.png\n");
    // The first "usemtl tex" comes before any library and is reported as missing, because names
    // are looked up when the statement is read and not at the end. "g part" drops the current
    // material: the face after it arrives without "@red", and the model has to name a material
    // again.
    WriteFile(folder / "model.obj", "v 1 0 0\nv 2 0 0\nv 3 0 0\nvt 0.5 0.25\n"
                                    "usemtl tex\n"
                                    "mtllib \"a lib.mtl\"\nmtllib sub\\b.mtl\nmtllib missing.mtl\n"
                                    "usemtl red\nf 1 2 3\ng part\nf 1 2 3\nusemtl tex\nf 1/1 2/1 3\n");
    RecordingImporter importer;
    RecordingConveyor conveyor;
    EXPECT_TRUE(importer.ImportModelFile(Importer::Source::File, Core::Types::String::FromUtf8(folder / "model.obj"),
                                         conveyor));
    // Both "red" materials and "tex" are stored in reading order, so "tex" is at index 2. Its
    // texture loads only if t.png is looked up in "sub", not in the folder of the model.
    ASSERT_EQ(importer.GetMaterials().Count(), 3u);
    EXPECT_TRUE(importer.GetMaterials()[2]->DiffuseTexture);
    EXPECT_EQ(conveyor.calls,
              (std::vector<std::string>{"tri @red 1 2 3", "group:part", "tri 1 2 3", "tri @tex 1 2 3", "finish"}));
    EXPECT_EQ(importer.errors, (std::vector<std::string>{"Missing material 'tex'.",
                                                         "Failed to read file '" + (folder / "missing.mtl") + "'."}));
    // "usemtl" finds the first of two equal names; texture coordinates take the material's scale.
    EXPECT_EQ(importer.FindMaterial(u"red"), importer.GetMaterials()[0]);
    RecordingConveyor detailed;
    detailed.detailed = true;
    RecordingImporter again;
    EXPECT_TRUE(
        again.ImportModelFile(Importer::Source::File, Core::Types::String::FromUtf8(folder / "model.obj"), detailed));
    // The call is the fourth, after a triangle, a group and another triangle. The coordinate
    // 0.5,0.25 times the scale 2,4 gives 1,1; the third reference names no coordinate and stays
    // 0,0.
    EXPECT_EQ(detailed.calls[3], "tri @tex p1,0,0 t1,1 p2,0,0 t1,1 p3,0,0 t0,0");
    // Each library read reports its own end and the "mtllib" step another; a missing one only the step; then
    // the model.
    EXPECT_EQ(again.progress, 2 + 2 + 1 + 1);
}

TEST(MtlReader, ByteOrderMarksOfAModelAndItsLibraryOnDisk)
{
    // Both files as a Windows editor saves them, each starting with the UTF-8 byte-order mark right before the
    // statement that matters most.
    TestSupport::TemporaryFolder folder;
    // A hexadecimal escape takes in all hex digits that follow it. The text can continue directly
    // after \xBF because "n" here and "m" below are not hex digits; a statement starting with a
    // letter from a to f would need a split literal.
    WriteFile(folder / "model.mtl", "\xEF\xBB\xBFnewmtl red\r\nKd 1 0 0\r\n");
    WriteFile(folder / "model.obj", "\xEF\xBB\xBFmtllib model.mtl\r\nv 1 0 0\r\nv 2 0 0\r\nv 3 0 0\r\n"
                                    "usemtl red\r\nf 1 2 3\r\n");
    RecordingImporter importer;
    RecordingConveyor conveyor;
    EXPECT_TRUE(importer.ImportModelFile(Importer::Source::File, Core::Types::String::FromUtf8(folder / "model.obj"),
                                         conveyor));
    // One call proves both marks were skipped: left in the model it would hide "mtllib", left in
    // the library it would hide "newmtl", and either way the triangle would come without "@red".
    EXPECT_EQ(conveyor.calls, (std::vector<std::string>{"tri @red 1 2 3", "finish"}));
    ASSERT_EQ(importer.GetMaterials().Count(), 1u);
    EXPECT_EQ(importer.GetMaterials()[0]->DiffuseColor.ToArgb(), 0xFFFF0000u);
    EXPECT_TRUE(importer.errors.empty());
}

TEST(ObjReader, LibrariesOfAnEmbeddedModelComeFromTheEmbeddedFiles)
{
    static const char model[] = "v 1 0 0\nv 2 0 0\nv 3 0 0\nmtllib \"my lib.mtl\"\nusemtl blue\nf 1 2 3\n";
    static const char library[] = "newmtl blue\nKd 0 0 1\n";
    // Subtracting 1 from sizeof leaves out the terminating zero, so the record holds the text
    // alone. The record with a null name ends the table. The library is found by joining the
    // model's folder "Models/" with the name in the statement.
    const Core::EmbeddedFiles::Record table[] = {{"Models/Part.obj", sizeof model - 1, model},
                                                 {"Models/my lib.mtl", sizeof library - 1, library},
                                                 {nullptr, 0, nullptr}};
    Core::EmbeddedFiles::SetTable(table);
    RecordingImporter importer;
    RecordingConveyor conveyor;
    const bool read = importer.ImportModelFile(Importer::Source::Resource, u"Models/Part.obj", conveyor);
    // The table is taken away before the checks, because `table` is local to this test and later
    // tests, such as the one for missing resources, must not find it.
    Core::EmbeddedFiles::SetTable(nullptr);
    EXPECT_TRUE(read);
    EXPECT_EQ(conveyor.calls, (std::vector<std::string>{"tri @blue 1 2 3", "finish"}));
    EXPECT_EQ(importer.information, (std::vector<std::string>{"Loading model file 'Models/Part.obj'..",
                                                              "Loading material library 'Models/my lib.mtl'.."}));
    EXPECT_TRUE(importer.errors.empty());
}

TEST(ObjReader, MissingFilesAndSources)
{
    RecordingImporter importer;
    RecordingConveyor conveyor;
    EXPECT_FALSE(importer.ImportModelFile(Importer::Source::File, u"/nonexistent/model.obj", conveyor));
    EXPECT_FALSE(importer.ImportModelFile(Importer::Source::Resource, u"Models/Nothing.obj", conveyor));
    // A source that is neither File nor Resource fails without a report, which is why the list
    // below has two errors for three failed imports.
    EXPECT_FALSE(importer.ImportModelFile(static_cast<Importer::Source>(2), u"Models/Sphere.obj", conveyor));
    // A model that cannot be opened gives the conveyor no call at all, not even "finish". Once
    // reading has started, "finish" does come, even for empty or cancelled input.
    EXPECT_TRUE(conveyor.calls.empty());
    EXPECT_EQ(importer.errors, (std::vector<std::string>{"Failed to read file '/nonexistent/model.obj'.",
                                                         "Failed to locate resource 'Models/Nothing.obj'."}));
    // The loading message is reported before the file is opened, so it is there even when the read
    // fails.
    EXPECT_EQ(importer.information.front(), "Loading model file '/nonexistent/model.obj'..");
}

} // namespace
} // namespace WaveFrontTests
