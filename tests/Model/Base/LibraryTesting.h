#pragma once

// Helpers of the colour filter, gobo, frame list and wheel tests: a catalogue head with every field set, the keys
// every catalogue element begins with, the child names of an element and the stream record of an item.

#include "Core/IO/BlockTree.h"
#include "Core/IO/MemoryStreamWriter.h"
#include "Core/IO/StreamingContext.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "testfiles/LibraryRecords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace LibraryTesting
{

inline constexpr const char* ItemIdentifier = "5A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9";
inline constexpr const char* LibraryIdentifier = "0A0B0C0D-1E1F-4021-8223-242526272829";

// A head with every field set to a value of its own (texts beyond ASCII included).
inline TestFiles::CatalogueHeadRecord FullHead(std::uint32_t schemeRevision, std::uint32_t recognizedAtSave)
{
    TestFiles::CatalogueHeadRecord head;
    head.identifier = ItemIdentifier;
    head.libraryIdentifier = LibraryIdentifier;
    head.libraryRevision = 12;
    head.schemeRevision = schemeRevision;
    head.recognizedAtSave = recognizedAtSave;
    head.make = "Maker";
    head.code = "106";
    head.name = "Primary Red";
    head.partNo = "P-106";
    head.origin = "Ünited";
    return head;
}

// The keys an element of either kind begins with, in the writer's order.
inline std::vector<std::string> HeadKeys()
{
    return {"Identifier",
            "LibraryIdentifier",
            "LibraryRevision",
            "LibrarySchemeRevision",
            "LibrarySchemeRevisionRecognizedAtSave",
            "Make",
            "Code",
            "Name",
            "PartNo",
            "Origin"};
}

inline std::vector<std::string> ChildNames(const Core::IO::BlockTree* node)
{
    std::vector<std::string> names;
    for (const Core::IO::BlockTree* child : node->GetChildren())
        names.push_back(child->GetName().ToUtf8String());
    return names;
}

inline TestFiles::Bytes ToBytes(const Core::Types::Collections::ValBuffer<std::uint8_t>& buffer)
{
    return TestFiles::Bytes(buffer.Data(), buffer.Data() + buffer.Count());
}

// The stream record an item writes (item.WriteStream (context, writer)) in a file of that version; the write must
// not fail the context.
template <typename T> TestFiles::Bytes StreamBytes(const T& item, std::uint32_t version = 2020000021)
{
    Core::Types::Collections::ValBuffer<std::uint8_t> out;
    Core::IO::MemoryStreamWriter writer(&out);
    Core::IO::StreamingContext context(version);
    item.WriteStream(context, writer);
    EXPECT_FALSE(context.HasFailed());
    return ToBytes(out);
}

} // namespace LibraryTesting
