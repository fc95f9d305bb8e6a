#pragma once

// The check every stored-record reader owes its callers: a record cut short anywhere fails cleanly. Each cut is
// read from a block of its own, exactly as long as the cut, so that a read past its end is caught by the address
// sanitizer rather than finding the rest of the record there.
//
//     TestSupport::ExpectEveryCutFails<ProjectDeserializationContext>(bytes, 2020000021,
//         [&](ProjectDeserializationContext& context, Core::IO::MemoryStreamReader& reader) {
//             return Selectable::ReadStream(context, reader, project.get());
//         });

#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/StreamingContext.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace TestSupport
{

// The lengths that are tried: first, first + step, ... up to but not including the whole length.
struct Cuts
{
    std::size_t first = 0;
    std::size_t step = 1;
};

// Reads every cut of whole with a fresh Context (its file version set to version) and expects each read to give
// nothing back (a null pointer, false, an empty owner) and to leave the context failed. read is called either as
// read(context, reader), a reader over the cut, or as read(cut, context). A failure names the cut.
template <typename Context = Core::IO::StreamingContext, typename Read>
void ExpectEveryCutFails(const std::vector<std::uint8_t>& whole, std::uint32_t version, Read&& read, Cuts cuts = {})
{
    ASSERT_GT(cuts.step, 0u);
    ASSERT_LT(cuts.first, whole.size()) << "no cut to try";
    for (std::size_t size = cuts.first; size < whole.size(); size += cuts.step)
    {
        SCOPED_TRACE(testing::Message() << "cut at " << size << " of " << whole.size() << " bytes");
        const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        Context context;
        context.SetFileVersion(version);
        bool gave = false;
        if constexpr (std::is_invocable_v<Read&, Context&, Core::IO::MemoryStreamReader&>)
        {
            Core::IO::MemoryStreamReader reader(cut.data(), static_cast<std::uint32_t>(cut.size()));
            gave = static_cast<bool>(read(context, reader));
        }
        else
        {
            gave = static_cast<bool>(read(cut, context));
        }
        EXPECT_FALSE(gave) << "a cut record was read";
        EXPECT_TRUE(context.HasFailed()) << "a cut record left the context unfailed";
    }
}

} // namespace TestSupport
