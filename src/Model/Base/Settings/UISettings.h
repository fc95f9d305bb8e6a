#pragma once

#include "Core/IO/BlockTree.h"
#include "Core/IO/StreamingContext.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Core/Types/Collections/ValPtrMap.h"
#include "Core/Types/String.h"
#include "Core/Types/Uuid.h"

#include <cstdint>

namespace Core::IO
{
class StreamReader;
class StreamWriter;
} // namespace Core::IO

namespace Model::Base
{

// Window and dialog state kept inside the project so that it travels with the project file: a map from a text
// key to a block of bytes that only the window that wrote it understands. Keys are compared exactly (case
// matters) and stand at most once; a null or empty key matches nothing.
class UISettings : public Core::IO::BlockTree::Streamable
{
public:
    using ByteBuffer = Core::Types::Collections::ValBuffer<std::uint8_t>;

    // The placement of a window as it is stored: its bounds (left, top, right, bottom) when present, and a
    // state byte.
    struct WindowPlacement
    {
        std::int32_t bounds[4] = {};
        bool hasBounds = false;
        std::uint8_t state = 0;

        friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
    };

    UISettings() = default;
    UISettings(const UISettings&) = delete;
    UISettings& operator=(const UISettings&) = delete;

    // Copies the stored bytes into out (its old contents go first); false, out untouched, when absent.
    bool GetValue(const Core::Types::String& key, ByteBuffer& out) const;
    // Replaces the bytes of the key, or appends a new pair; false when the key is null or empty or memory runs
    // out.
    bool SetValue(const Core::Types::String& key, const void* data, std::uint32_t size);
    std::uint32_t GetCount() const { return values.Count(); }

    // The placement stored under "key[identifier]": false when absent, of a newer format, written on another
    // machine (another system-volume serial number) or unreadable; the record is then left as it was.
    bool ReadWindowPlacement(const Core::Types::String& key, const Core::Types::Uuid& identifier,
                             WindowPlacement& out) const;
    bool WriteWindowPlacement(const Core::Types::String& key, const Core::Types::Uuid& identifier,
                              const WindowPlacement& placement);
    // The key under which a placement for the identifier is stored: "key[identifier text]".
    static Core::Types::String ComposeKey(const Core::Types::String& key, const Core::Types::Uuid& identifier);

    // Block-tree form: one child per pair, named by the key, holding the bytes.
    bool Save(Core::IO::StreamingContext& context, Core::IO::BlockTree* element) override;
    bool Load(Core::IO::StreamingContext& context, Core::IO::BlockTree* element) override;

    // Stream form: u32 count, then per pair the key (counted string), a u32 byte count and the bytes.
    bool ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader);
    bool WriteStream(Core::IO::StreamWriter& writer) const;

    // The format versions of a stored placement: the newest written, and the first that is refused.
    static constexpr std::uint32_t PlacementFormat = 2;
    static constexpr std::uint32_t FirstUnknownPlacementFormat = 3;

private:
    ByteBuffer* Find(const Core::Types::String& key) const;

    Core::Types::Collections::ValPtrMap<Core::Types::String, ByteBuffer> values;
};

} // namespace Model::Base
