/*
 * Keeps what a test's code handed over when it made buffers, so that the test can read vertices
 * and indices back after the null device has taken them. Creation goes down through
 * CountingRenderer first, and a copy is stored under the returned handle only if that succeeded;
 * release drops the copy and then passes on. Tests look a buffer up by its handle and read the
 * copy as an array of their own element type. Materials are counted, not copied.
 */
#pragma once

// A renderer on the null device that keeps a copy of every vertex and index buffer it was asked to make (name,
// size, format and bytes), counts the live ones and can refuse them, as a device out of memory does.

#include "CountingRenderer.h"
#include "RecordingRenderer.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace TestSupport
{

// Made before the counting layer that forwards to it.
struct NullDeviceRenderer
{
    RecordingRenderer nullDevice;
};

// NullDeviceRenderer has to stay the first base. Bases are built in the order listed and destroyed
// in reverse, so the null device exists before CountingRenderer is handed it and outlives it. As a
// plain member it would not exist yet when that constructor runs.
class BufferCapture : public NullDeviceRenderer, public CountingRenderer
{
public:
    struct Made
    {
        std::string name;
        std::uint32_t size = 0;
        std::uint32_t usage = 0;
        UI::Gx::VertexFormat format;
        std::vector<std::uint8_t> bytes;

        // Copies the bytes into a vector of T, which has to be trivially copyable. The division
        // drops a partial element at the end: 10 bytes read as 4-byte values give 2. A buffer made
        // without data gives an empty vector.
        template <typename T> std::vector<T> As() const
        {
            std::vector<T> values(bytes.size() / sizeof(T));
            if (!values.empty())
                std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
            return values;
        }
    };

    BufferCapture() : CountingRenderer(*nullDevice) {}

    UI::Gx::VertexBuffer* CreateVertexBuffer(const UI::Gx::VertexBufferDescription& description,
                                             const void* data) override
    {
        UI::Gx::VertexBuffer* buffer = CountingRenderer::CreateVertexBuffer(description, data);
        if (buffer)
            vertexBuffers[buffer] = Copy(description.debugName, description.size, description.usage, data,
                                         description.vertexFormat);
        return buffer;
    }
    void ReleaseVertexBuffer(UI::Gx::VertexBuffer* buffer) override
    {
        // Erasing uses only the pointer's value, and a key that is not in the map, null included,
        // changes nothing.
        vertexBuffers.erase(buffer);
        CountingRenderer::ReleaseVertexBuffer(buffer);
    }
    UI::Gx::IndexBuffer* CreateIndexBuffer(const UI::Gx::IndexBufferDescription& description,
                                           const void* data) override
    {
        // Noted before the refusal, so a refused request leaves its kind here too and this list
        // can be longer than indexBuffers.
        indexKinds.push_back(description.indexKind);
        if (refuseIndexBuffers)
            return nullptr;
        UI::Gx::IndexBuffer* buffer = CountingRenderer::CreateIndexBuffer(description, data);
        if (buffer)
            indexBuffers[buffer] = Copy(description.debugName, description.size, description.usage, data, nullptr);
        return buffer;
    }
    void ReleaseIndexBuffer(UI::Gx::IndexBuffer* buffer) override
    {
        indexBuffers.erase(buffer);
        CountingRenderer::ReleaseIndexBuffer(buffer);
    }

    UI::Gx::MaterialHandle CreateMaterial(const UI::Gx::MaterialDescription& description) override
    {
        UI::Gx::MaterialHandle handle = CountingRenderer::CreateMaterial(description);
        // Adds 1 for a material that was made and 0 for an empty handle; ReleaseMaterial takes off
        // by the same test, so the two stay in balance.
        liveMaterials += handle.material != nullptr;
        return handle;
    }
    void ReleaseMaterial(UI::Gx::MaterialHandle material) override
    {
        liveMaterials -= material.material != nullptr;
        CountingRenderer::ReleaseMaterial(material);
    }

    // Throws std::out_of_range for a buffer that is not live. The reference holds only until that
    // buffer is released, as the copy goes with it.
    const Made& Of(const UI::Gx::VertexBuffer* buffer) const { return vertexBuffers.at(buffer); }
    const Made& Of(const UI::Gx::IndexBuffer* buffer) const { return indexBuffers.at(buffer); }

    bool refuseIndexBuffers = false;
    int liveMaterials = 0;
    std::vector<std::uint32_t> indexKinds;
    std::map<const UI::Gx::VertexBuffer*, Made> vertexBuffers; // the live ones
    std::map<const UI::Gx::IndexBuffer*, Made> indexBuffers;

private:
    static Made Copy(const char* name, std::uint32_t size, std::uint32_t usage, const void* data,
                     const UI::Gx::VertexFormat* format)
    {
        Made made;
        made.name = name ? name : "";
        made.size = size;
        made.usage = usage;
        if (format)
            made.format = *format;
        // Without initial data bytes stays empty, while size still tells how much was asked for.
        if (data)
            made.bytes.assign(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
        return made;
    }
};

} // namespace TestSupport
