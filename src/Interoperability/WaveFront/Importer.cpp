/*
 * Turns OBJ text into conveyor calls. ImportModelFile opens a reader and ParseObj works through
 * its lines: vertex statements fill three buffers, while face and line statements look those
 * buffers up by 1-based index and go to the conveyor at once, so a vertex has to be stored before
 * it is used. A library statement runs ParseMtl in the middle of that loop, and a later usemtl
 * finds the new materials by name. Buffers and materials are members that nothing here clears, so
 * they keep growing over all calls on one importer.
 */
#include "Interoperability/WaveFront/Importer.h"

#include "Core/EmbeddedFiles.h"
#include "Core/IO/File.h"
#include "Core/IO/FileStreamReader.h"
#include "Core/IO/MemoryStreamReader.h"
#include "Interoperability/WaveFront/ImportConveyor.h"
#include "Interoperability/WaveFront/ObjText.h"

#include <chrono>
#include <cmath>
#include <memory>

namespace Interoperability::WaveFront
{

using Core::Types::String;
using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector3f;

namespace
{

// A steady clock, so setting the system time cannot disturb the interval. The value means nothing
// by itself; callers subtract two of them.
std::uint64_t Milliseconds()
{
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

String Text(const char16_t* text)
{
    return String(text);
}

// The length is passed along because a token is a view into its line and has no terminator of its
// own.
String TokenString(std::u16string_view token)
{
    return String(token.data(), static_cast<int>(token.size()), String::Unchanged);
}

// substr stops at the end of the line, so a line shorter than the keyword compares unequal. The
// keywords passed for statements end in a blank, which keeps "v " from matching a "vt" or "vn"
// line.
bool StartsWith(std::u16string_view line, std::u16string_view keyword)
{
    return line.substr(0, keyword.size()) == keyword;
}

// A UTF-8 byte-order mark as the 8-bit line reading shows it, one character per byte.
constexpr std::u16string_view ByteOrderMark = u"\u00EF\u00BB\u00BF";

// The line with its leading blanks, tabs, CRs and LFs removed; trailing characters stay. The first line of a file
// also loses a UTF-8 byte-order mark, which many Windows programs write at the start of their text files.
std::u16string_view TrimmedStart(const String& line, bool firstLine)
{
    // The result is a view of the String's characters, so the String must outlive it and every
    // token cut from it.
    std::u16string_view text(line.Text() ? line.Text() : u"", static_cast<std::size_t>(line.Length()));
    if (firstLine && StartsWith(text, ByteOrderMark))
        text.remove_prefix(ByteOrderMark.size());
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\r' || text[i] == u'\n'))
        ++i;
    return text.substr(i);
}

// An open model or library: the reader over the file or over the embedded bytes, and its folder.
class OpenedFile
{
public:
    // Opens path from source; a failure is reported through the importer and leaves no reader.
    OpenedFile(Importer& importer, Importer::Source source, const String& path) : file(path)
    {
        if (source == Importer::Source::Resource)
        {
            const Core::EmbeddedFiles::Record* record = Core::EmbeddedFiles::Find(path);
            // The memory reader takes a 32-bit size. Larger records are refused here, as if not
            // found, so that the cast below cannot cut the size short.
            if (!record || record->size > 0xFFFFFFFFu)
            {
                importer.Report(1, Text(u"Failed to locate resource '{0}'.").Format(path));
                return;
            }
            reader =
                std::make_unique<Core::IO::MemoryStreamReader>(record->data, static_cast<std::uint32_t>(record->size));
        }
        else if (source == Importer::Source::File)
        {
            if (!file.OpenForReading())
            {
                importer.Report(1, Text(u"Failed to read file '{0}'.").Format(path));
                return;
            }
            // The reader works on the file member through a pointer, so this object must stay in
            // place while the reader exists; copying is deleted below.
            reader = std::make_unique<Core::IO::FileStreamReader>(&file);
        }
        else
            return;
        folder = Core::IO::File::GetDirectoryPart(path);
    }
    ~OpenedFile()
    {
        // The reader goes first because it still points to the file that is closed next.
        reader.reset();
        file.Close();
    }
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;

    Core::IO::StreamReader* Reader() const { return reader.get(); }
    const String& Folder() const { return folder; }

private:
    Core::IO::File file;
    std::unique_ptr<Core::IO::StreamReader> reader;
    String folder;
};

// Colour channel of a number: clamped to 0-1 (not a number counts as 0), times 255, truncated.
std::uint8_t ColorChannel(std::u16string_view token)
{
    float value = static_cast<float>(ObjText::ReadNumber(token));
    // The test is negated because every comparison with a NaN is false: value <= 0 would let one
    // through to the integer conversion, which is undefined for it. In range, 0.5 gives 127.5 and
    // is cut to 127.
    if (!(value > 0.0f))
        value = 0.0f;
    else if (value > 1.0f)
        value = 1.0f;
    return static_cast<std::uint8_t>(static_cast<int>(value * 255.0f));
}

} // namespace

const Importer::Material* Importer::FindMaterial(std::u16string_view name) const
{
    // The comparison is exact, so "Red" and "red" are two materials. When a name is defined twice,
    // the earlier definition keeps being returned. Materials with a null name are passed over
    // before a view is made of it.
    return materials.FindFirst([name](const Material* material) {
        return material->Name.IsNotNull() &&
               std::u16string_view(material->Name.Text(), static_cast<std::size_t>(material->Name.Length())) == name;
    });
}

// The format has to hold {0}, which receives the line number; the message goes out as an error.
void Importer::ReportLine(const char16_t* format, std::uint32_t line)
{
    Report(1, Text(format).Format(line));
}

String Importer::ResolveName(const String& folder, std::u16string_view name, std::uint32_t line)
{
    String named = TokenString(name);
    // The name is judged as it was written, before its backslashes are replaced, and the report
    // shows it in that form too.
    if (!ObjText::IsConfinedName(name))
    {
        Report(1, Text(u"Refused file name '{0}' on line {1}: only files inside the model's folder are read.")
                      .Format(named)
                      .Format(line));
        // A null string, as opposed to an empty one, tells the caller that the name was refused
        // and already reported.
        return String();
    }
    // With the folder "models", the name "tex\wood.png" becomes "tex/wood.png" and is then joined
    // to "models".
    named.Replace(u'\\', u'/');
    if (folder.IsNotNull() && !folder.IsEmpty())
        return Core::IO::File::CombinePath(folder, named);
    return named;
}

bool Importer::ImportModelFile(Source source, const String& path, ImportConveyor& conveyor)
{
    Report(0, Text(u"Loading model file '{0}'..").Format(path));
    // An unknown source is turned away without an error report, before anything is opened.
    if (source != Source::File && source != Source::Resource)
        return false;
    OpenedFile opened(*this, source, path);
    // The constructor has already reported why there is no reader, so nothing is added here.
    if (!opened.Reader())
        return false;
    const bool result = ParseObj(source, *opened.Reader(), opened.Folder(), conveyor);
    ReportProgress();
    return result;
}

bool Importer::ImportMaterialLibrary(Source source, const String& path)
{
    Report(0, Text(u"Loading material library '{0}'..").Format(path));
    if (source != Source::File && source != Source::Resource)
        return false;
    // Reached from ParseObj too, while the model's own reader is still open; each OpenedFile has
    // its own file and reader.
    OpenedFile opened(*this, source, path);
    if (!opened.Reader())
        return false;
    const bool result = ParseMtl(*opened.Reader(), opened.Folder());
    ReportProgress();
    return result;
}

bool Importer::AddVector(Core::Types::Collections::ValBuffer<Vector3f>& buffer, const Tokens& tokens)
{
    // Token 0 is the keyword, so callers must have checked that there are four tokens. False means
    // that the buffer could not take the value, which ParseObj treats as running out of memory.
    const Vector3f value(static_cast<float>(ObjText::ReadNumber(tokens[1])),
                         static_cast<float>(ObjText::ReadNumber(tokens[2])),
                         static_cast<float>(ObjText::ReadNumber(tokens[3])));
    return buffer.Add(value);
}

bool Importer::ParseObj(Source source, Core::IO::StreamReader& reader, const String& folder, ImportConveyor& conveyor)
{
    bool result = true;
    std::uint64_t noted = Milliseconds();
    std::uint32_t line = 0;
    const Material* material = nullptr;
    // Kept outside the loop so that its storage can be reused. The views in it point into the line
    // just read and are stale once that line is gone, so each branch splits again before it looks
    // at them.
    Tokens tokens;
    // An empty model skips the loop, yet still reaches Finish and counts as a success.
    if (reader.GetRemaining() != 0)
    {
        for (;;)
        {
            if (IsCancelled())
            {
                result = false;
                break;
            }
            const String read = reader.ReadLatin1Line();
            // The counter is still 0 for the first line and is raised right after, so that
            // messages count lines from 1.
            const std::u16string_view text = TrimmedStart(read, line == 0);
            ++line;
            // The clock is consulted at every 1000th line only, and progress is reported if more
            // than a second has passed since the last note. A file of 999 lines never gets here.
            if (line % 1000 == 0 && Milliseconds() - noted > 1000)
            {
                ReportProgress();
                noted = Milliseconds();
            }
            // Turns false only when a buffer cannot grow. A broken statement leaves it true, so
            // reading goes on.
            bool stored = true;
            if (StartsWith(text, u"v "))
            {
                ObjText::SplitTokens(text, false, tokens);
                // The keyword and three numbers. A vertex with a fourth value has five tokens and
                // is reported as broken.
                if (tokens.size() == 4)
                    stored = AddVector(positions, tokens);
                else
                    ReportLine(u"Broken vertex 'v' statement on line {0}.", line);
            }
            else if (StartsWith(text, u"f "))
            {
                ObjText::SplitTokens(text, false, tokens);
                HandleFace(tokens, material, line, conveyor);
            }
            else if (StartsWith(text, u"vt "))
            {
                ObjText::SplitTokens(text, false, tokens);
                // A third coordinate is accepted but dropped: "vt 0.5 0.25 0" stores (0.5, 0.25).
                if (tokens.size() == 3 || tokens.size() == 4)
                    stored = textureCoordinates.Add(Vector2f(static_cast<float>(ObjText::ReadNumber(tokens[1])),
                                                             static_cast<float>(ObjText::ReadNumber(tokens[2]))));
                else
                    ReportLine(u"Broken or unsupported texture coordinate 'vt' statement on line {0}.", line);
            }
            else if (StartsWith(text, u"vn "))
            {
                ObjText::SplitTokens(text, false, tokens);
                if (tokens.size() == 4)
                    stored = AddVector(normals, tokens);
                else
                    ReportLine(u"Broken normal 'vn' statement on line {0}.", line);
            }
            else if (StartsWith(text, u"l "))
            {
                ObjText::SplitTokens(text, false, tokens);
                HandleLine(tokens, material, line, conveyor);
            }
            else if (StartsWith(text, u"g "))
            {
                // The name is the whole rest of the line, inner and trailing blanks included. The
                // group starts without a material, so what follows is handed over with null until
                // the next usemtl.
                conveyor.BeginGroup(TokenString(text.substr(2)));
                material = nullptr;
            }
            else if (StartsWith(text, u"mtllib "))
            {
                ObjText::SplitTokens(text, true, tokens);
                if (tokens.size() != 2)
                    ReportLine(u"Broken material library 'mtllib' statement on line {0}.", line);
                else
                {
                    const String path = ResolveName(folder, tokens[1], line);
                    if (path.IsNotNull())
                    {
                        // The result is ignored on purpose of the loop's rule that a model
                        // outlives its broken parts: a library that cannot be opened has been
                        // reported, and the model is read on without it. The library is looked up
                        // in the same source as the model.
                        ImportMaterialLibrary(source, path);
                        ReportProgress();
                    }
                }
            }
            else if (StartsWith(text, u"usemtl "))
            {
                ObjText::SplitTokens(text, true, tokens);
                if (tokens.size() != 2)
                    ReportLine(u"Broken material reference 'usemtl' statement on line {0}.", line);
                else
                {
                    // An unknown name leaves null, so the faces that follow are still delivered,
                    // just without a material, rather than with the previous one.
                    material = FindMaterial(tokens[1]);
                    if (!material)
                        Report(1, Text(u"Missing material '{0}'.").Format(TokenString(tokens[1])));
                }
            }
            if (!stored)
            {
                ReportLine(u"Out of memory on line {0}.", line);
                result = false;
                break;
            }
            // Checked after the line has been handled, so the last line counts even when no line
            // end follows it.
            if (reader.GetRemaining() == 0)
                break;
        }
    }
    // Every way out of the loop is a break, not a return, so that cancelled and failed readings
    // also get here.
    conveyor.Finish();
    return result;
}

bool Importer::ReadReference(std::u16string_view token, FaceVertex& reference) const
{
    // The caller may pass an element still filled from an earlier face, so all three fields go
    // back to -1 first.
    reference = FaceVertex();
    if (token.empty())
        return true;
    // The order of the fields in the text, position/texture/normal, which differs from their order
    // in FaceVertex. "7//3" sets Position to 7 and Normal to 3; the empty middle part leaves
    // TextureCoordinate at -1.
    std::int32_t* const fields[3] = {&reference.Position, &reference.TextureCoordinate, &reference.Normal};
    std::size_t start = 0;
    for (int field = 0; field < 3; ++field)
    {
        std::size_t stop = token.find(u'/', start);
        const std::u16string_view text =
            token.substr(start, stop == std::u16string_view::npos ? std::u16string_view::npos : stop - start);
        if (!text.empty())
            *fields[field] = ObjText::ReadIndex(text);
        if (stop == std::u16string_view::npos)
            break;
        start = stop + 1;
    }
    return true;
}

bool Importer::IsGood(const FaceVertex& reference) const
{
    // Indexes start at 1: with 8 positions stored, 1 to 8 pass while 0 and 9 fail. The lower bound
    // is tested first, so a negative index never reaches the unsigned cast. -1 stands for "not
    // given", which is fine for a texture coordinate or a normal but not for a position.
    const auto good = [](std::int32_t index, std::uint32_t count, bool optional) {
        if (index == -1)
            return optional;
        return index >= 1 && static_cast<std::uint32_t>(index) <= count;
    };
    return good(reference.Position, positions.Count(), false) &&
           good(reference.TextureCoordinate, textureCoordinates.Count(), true) &&
           good(reference.Normal, normals.Count(), true);
}

void Importer::HandleLine(const Tokens& tokens, const Material* material, std::uint32_t line, ImportConveyor& conveyor)
{
    if (tokens.size() < 3)
    {
        ReportLine(u"Broken or unsupported line 'l' statement on line {0}.", line);
        return;
    }
    // Only the position is checked, because a line segment uses neither the texture coordinate nor
    // the normal.
    const auto good = [this](const FaceVertex& reference) {
        return reference.Position >= 1 && static_cast<std::uint32_t>(reference.Position) <= positions.Count();
    };
    FaceVertex previous;
    ReadReference(tokens[1], previous);
    // Each reference is joined to the one before it: "l 1 2 3" gives the segments 1-2 and 2-3.
    for (std::size_t k = 2; k < tokens.size(); ++k)
    {
        FaceVertex current;
        ReadReference(tokens[k], current);
        if (good(previous) && good(current))
            conveyor.AddLine(material, positions[previous.Position - 1], positions[current.Position - 1]);
        else
            ReportLine(u"Broken or unsupported vertex indexes in line 'l' statement on line {0}.", line);
        // Moves on even past a bad reference, so that no segment bridges the gap. With three
        // positions, "l 1 99 3" draws nothing and is reported twice, for 1-99 and for 99-3.
        previous = current;
    }
}

void Importer::HandleFace(const Tokens& tokens, const Material* material, std::uint32_t line, ImportConveyor& conveyor)
{
    if (tokens.size() < 4)
    {
        ReportLine(u"Broken or unsupported face 'f' statement on line {0}.", line);
        return;
    }
    const std::size_t n = tokens.size() - 1;
    // A member reused from face to face to spare allocations. Old contents survive the resize,
    // which is harmless since ReadReference resets every element.
    references.resize(n);
    // One corner without a normal is enough to send the whole face through the operations that
    // take no normals.
    bool allNormals = true;
    for (std::size_t i = 0; i < n; ++i)
    {
        ReadReference(tokens[i + 1], references[i]);
        allNormals = allNormals && references[i].Normal != -1;
    }
    // The scale is applied to the coordinates on their way out, and the stored ones stay as read.
    // A scale of (2, 2) delivers (0.5, 0.25) as (1, 0.5).
    const Vector2f scale = material ? material->TextureScale : Vector2f(1.0f, 1.0f);
    Vector3f p[4];
    Vector3f nrm[4];
    Vector2f t[4];
    // Indexes the buffers without checking, so each reference must have passed IsGood first.
    const auto fetch = [&](const FaceVertex& reference, int corner) {
        p[corner] = positions[reference.Position - 1];
        nrm[corner] = reference.Normal != -1 ? normals[reference.Normal - 1] : Vector3f();
        if (reference.TextureCoordinate != -1)
        {
            const Vector2f& uv = textureCoordinates[reference.TextureCoordinate - 1];
            t[corner] = Vector2f(uv.x * scale.x, uv.y * scale.y);
        }
        else
            t[corner] = Vector2f();
    };
    // All triangles of a face share the arrays p, nrm and t, which are overwritten by the next one
    // and end with this call. A conveyor has to copy what it wants to keep.
    const auto triangle = [&](const FaceVertex& a, const FaceVertex& b, const FaceVertex& c) {
        if (!IsGood(a) || !IsGood(b) || !IsGood(c))
        {
            ReportLine(u"Broken or unsupported vertex indexes in face 'f' statement on line {0}.", line);
            return;
        }
        fetch(a, 0);
        fetch(b, 1);
        fetch(c, 2);
        if (allNormals)
            conveyor.AddTriangleWithNormals(material, p, nrm, t);
        else
            conveyor.AddTriangle(material, p, t);
    };
    if (n == 3)
        triangle(references[0], references[1], references[2]);
    else if (n == 4)
    {
        // All four corners are checked before any is fetched, so a bad quad is reported once and
        // nothing of it is delivered.
        for (int i = 0; i < 4; ++i)
        {
            if (!IsGood(references[i]))
            {
                ReportLine(u"Broken or unsupported vertex indexes in face 'f' statement on line {0}.", line);
                return;
            }
        }
        for (int i = 0; i < 4; ++i)
            fetch(references[i], i);
        if (allNormals)
            conveyor.AddQuadWithNormals(material, p, nrm, t);
        else
            conveyor.AddQuad(material, p, t);
    }
    else
    {
        // Larger faces become a fan around the first corner: five corners give (0,1,2), (0,2,3)
        // and (0,3,4). Each triangle is checked by itself, so a bad corner costs only the
        // triangles that touch it, with one report for each.
        for (std::size_t k = 1; k + 1 < n; ++k)
            triangle(references[0], references[k], references[k + 1]);
    }
}

bool Importer::ParseMtl(Core::IO::StreamReader& reader, const String& folder)
{
    if (reader.GetRemaining() == 0)
        return true;
    std::uint32_t line = 0;
    // The material that statements apply to. It is null before the first newmtl and after a broken
    // one; statements are then still checked for their form, but change nothing.
    Material* material = nullptr;
    Tokens tokens;
    for (;;)
    {
        if (IsCancelled())
            return false;
        const String read = reader.ReadLatin1Line();
        const std::u16string_view text = TrimmedStart(read, line == 0);
        ++line;
        struct ColorStatement
        {
            const char16_t* keyword;
            Core::Types::Color Material::*target;
            const char16_t* unsupported;
            const char16_t* broken;
        };
        // The three colour statements differ only in keyword, target member and messages, so one
        // loop below serves them all. Each target is a member pointer, applied to the current
        // material.
        static const ColorStatement colors[] = {
            {u"Ka ", &Material::AmbientColor, u"Unsupported ambient reflection 'Ka' statement on line {0}.",
             u"Broken ambient reflection 'Ka' statement on line {0}."},
            {u"Kd ", &Material::DiffuseColor, u"Unsupported diffuse reflection 'Kd' statement on line {0}.",
             u"Broken diffuse reflection 'Kd' statement on line {0}."},
            {u"Ks ", &Material::SpecularColor, u"Unsupported specular reflection 'Ks' statement on line {0}.",
             u"Broken specular reflection 'Ks' statement on line {0}."},
        };
        if (StartsWith(text, u"newmtl "))
        {
            ObjText::SplitTokens(text, true, tokens);
            // Cleared before the check, so that the statements after a broken newmtl do not alter
            // the material before it.
            material = nullptr;
            if (tokens.size() != 2)
                ReportLine(u"Broken material 'newmtl' statement on line {0}.", line);
            else
            {
                auto* created = new (std::nothrow) Material();
                if (created)
                {
                    created->Name = TokenString(tokens[1]);
                    if (materials.AddOwned(created))
                        material = created;
                }
                // Covers both a failed allocation and a list that could not take the material.
                // Unlike a broken statement, this ends the library.
                if (!material)
                {
                    ReportLine(u"Out of memory on line {0}.", line);
                    return false;
                }
            }
        }
        else if (StartsWith(text, u"map_Kd "))
        {
            ObjText::SplitTokens(text, true, tokens);
            if (material)
                HandleMapKd(tokens, material, folder, line);
        }
        else
        {
            for (const ColorStatement& statement : colors)
            {
                if (!StartsWith(text, statement.keyword))
                    continue;
                ObjText::SplitTokens(text, false, tokens);
                // The count is checked first, so a spectral statement is called unsupported only
                // when it has four tokens, and broken otherwise. "Kd 1 0.5 0" sets the channels
                // 255, 127 and 0.
                if (tokens.size() != 4)
                    ReportLine(statement.broken, line);
                else if (tokens[1] == u"spectral")
                    ReportLine(statement.unsupported, line);
                else if (material)
                    material->*statement.target =
                        Core::Types::Color(ColorChannel(tokens[1]), ColorChannel(tokens[2]), ColorChannel(tokens[3]));
                break;
            }
        }
        if (reader.GetRemaining() == 0)
            return true;
    }
}

Core::Types::Ref<Core::Imaging::Image> Importer::LoadTexture(const String& path)
{
    for (const auto& [loaded, image] : textures)
    {
        // Paths are compared as text, and a hit may be null: a file that failed once is not tried
        // again during this import.
        if (loaded == path)
            return image;
    }
    Core::Types::Ref<Core::Imaging::Image> image(Core::Imaging::Image::Load(path, false, true));
    textures.emplace_back(path, image);
    return image;
}

void Importer::HandleMapKd(const Tokens& tokens, Material* material, const String& folder, std::uint32_t line)
{
    const std::size_t n = tokens.size();
    // A scale needs at least four tokens. The guard also keeps n - 2, which is unsigned, from
    // wrapping around for a very short statement.
    if (n > 3)
    {
        for (std::size_t i = 1; i <= n - 2; ++i)
        {
            // The last token is the file name and is never taken for a number. "map_Kd -s 2 3
            // wood.png" has n = 5 and sets the scale (2, 3); in "map_Kd -s 2 wood.png" the second
            // number would be the name, so the scale stays. A second value that begins with '-' is
            // taken as the next option.
            if (tokens[i] == u"-s" && i + 2 < n - 1 && !(tokens[i + 2].size() > 0 && tokens[i + 2][0] == u'-'))
                material->TextureScale = Vector2f(static_cast<float>(ObjText::ReadNumber(tokens[i + 1])),
                                                  static_cast<float>(ObjText::ReadNumber(tokens[i + 2])));
        }
    }
    // The first texture that loads stays, though a later statement can still change the scale
    // above. After a failed load the texture is still unset, so a later statement gets its turn.
    if (material->DiffuseTexture)
        return;
    // The file is named by the last token after the keyword; a statement that names none has a texture that
    // cannot load, reported with the path it would have had (the folder itself is never read as an image).
    const std::u16string_view name = n >= 2 ? tokens[n - 1] : std::u16string_view();
    if (name.empty())
    {
        const String path =
            folder.IsNotNull() && !folder.IsEmpty() ? Core::IO::File::CombinePath(folder, String(u"")) : String(u"");
        Report(1, Text(u"Failed to load texture file '{0}'.").Format(path));
        return;
    }
    const String path = ResolveName(folder, name, line);
    // ResolveName has already reported the refusal.
    if (!path.IsNotNull())
        return;
    Core::Types::Ref<Core::Imaging::Image> image = LoadTexture(path);
    if (image)
    {
        // Reported for each material that names the file, even when the image comes from the list
        // of loaded textures.
        Report(0, Text(u"Loaded texture file '{0}'.").Format(path));
        material->DiffuseTexture = image;
    }
    else
        Report(1, Text(u"Failed to load texture file '{0}'.").Format(path));
}

} // namespace Interoperability::WaveFront
