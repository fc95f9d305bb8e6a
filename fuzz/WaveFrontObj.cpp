// Feeds arbitrary bytes to the OBJ statement loop. Whatever the bytes, reading ends with one Finish, every
// position handed on is one of the positions the file declared, and nothing crashes, hangs or leaks. Material
// libraries are looked up in an empty embedded library, so no file is opened.

#include "Core/EmbeddedFiles.h"
#include "Core/IO/MemoryStreamReader.h"
#include "Interoperability/WaveFront/ImportConveyor.h"
#include "Interoperability/WaveFront/Importer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector3f;
using Interoperability::WaveFront::ImportConveyor;
using Interoperability::WaveFront::Importer;

namespace
{

class FuzzImporter : public Importer
{
public:
    bool IsCancelled() override { return false; }
    void Report(int level, Core::Types::String message) override
    {
        if ((level != 0 && level != 1) || !message.IsNotNull())
            std::abort();
    }
    void ReportProgress() override {}
};

// Checks that every position it gets is a declared one (bit for bit).
class CheckingConveyor : public ImportConveyor
{
public:
    explicit CheckingConveyor(const Importer& importer) : importer(importer) {}

    void AddLine(const Importer::Material*, const Vector3f& start, const Vector3f& end) override
    {
        Check(&start, 1);
        Check(&end, 1);
    }
    void AddTriangle(const Importer::Material*, const Vector3f p[3], const Vector2f[3]) override { Check(p, 3); }
    void AddTriangleWithNormals(const Importer::Material*, const Vector3f p[3], const Vector3f[3],
                                const Vector2f[3]) override
    {
        Check(p, 3);
    }
    void AddQuad(const Importer::Material*, const Vector3f p[4], const Vector2f[4]) override { Check(p, 4); }
    void AddQuadWithNormals(const Importer::Material*, const Vector3f p[4], const Vector3f[4],
                            const Vector2f[4]) override
    {
        Check(p, 4);
    }
    void Finish() override { ++finished; }

    int finished = 0;

private:
    void Check(const Vector3f* points, int count)
    {
        const auto& positions = importer.GetPositions();
        for (int i = 0; i < count; ++i)
        {
            bool found = false;
            for (std::uint32_t k = 0; k < positions.Count() && !found; ++k)
                found = std::memcmp(&positions[k], &points[i], sizeof(Vector3f)) == 0;
            if (!found)
                std::abort();
        }
    }

    const Importer& importer;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Core::EmbeddedFiles::SetTable(nullptr);
    FuzzImporter importer;
    CheckingConveyor conveyor(importer);
    Core::IO::MemoryStreamReader reader(data, static_cast<std::uint32_t>(size));
    if (!importer.ParseObj(Importer::Source::Resource, reader, u"Models", conveyor))
        std::abort(); // nothing cancels, so only a failed allocation could end the loop early
    if (conveyor.finished != 1 || reader.GetRemaining() != 0)
        std::abort();
    return 0;
}
