#include "UI/Gx/VertexFormat.h"

#include <gtest/gtest.h>

using UI::Gx::VertexFormat;

namespace
{

VertexFormat PositionsAndNormals(std::uint32_t normalOffset, std::uint32_t stride, std::uint32_t normalComponents = 3)
{
    VertexFormat format;
    format.attributeCounts[0] = 2;
    format.attributes[0][0] = {0, 3, 0, 0};
    format.attributes[0][1] = {0, normalComponents, 1, normalOffset};
    format.strides[0] = stride;
    return format;
}

} // namespace

// Offsets and strides take no part in the hash; what the attributes are, and in which stream, does.
TEST(VertexFormatTests, TheHashCoversAttributesButNotOffsetsOrStrides)
{
    VertexFormat packed = PositionsAndNormals(12, 24);
    VertexFormat padded = PositionsAndNormals(16, 32);
    EXPECT_EQ(packed.UpdateHash(), padded.UpdateHash());
    EXPECT_EQ(packed.hash, padded.hash);
    EXPECT_FALSE(packed.IsSameLayout(padded));

    VertexFormat twoComponents = PositionsAndNormals(12, 24, 2);
    EXPECT_NE(twoComponents.UpdateHash(), packed.hash);
    VertexFormat otherStream;
    otherStream.attributeCounts[1] = 2;
    otherStream.attributes[1][0] = packed.attributes[0][0];
    otherStream.attributes[1][1] = packed.attributes[0][1];
    otherStream.strides[1] = 24;
    EXPECT_NE(otherStream.UpdateHash(), packed.hash);
    VertexFormat empty;
    EXPECT_EQ(empty.UpdateHash(), 0x5e81c8edu) << "no attribute: the seed";
}

// A copy keeps the hash as it was and carries only the attribute slots in use.
TEST(VertexFormatTests, ACopyTakesTheSlotsInUseAndTheHashUnchanged)
{
    VertexFormat format = PositionsAndNormals(12, 24);
    format.attributes[0][5] = {0, 4, 3, 40}; // past the count: not in use
    format.hash = 0x1234;
    VertexFormat copy(format);
    EXPECT_EQ(copy.hash, 0x1234u);
    EXPECT_EQ(copy.attributes[0][1], format.attributes[0][1]);
    EXPECT_EQ(copy.attributes[0][5], VertexFormat::Attribute{});
    EXPECT_TRUE(copy.IsSameLayout(format));
    VertexFormat assigned;
    assigned = format;
    EXPECT_EQ(assigned.strides[0], 24u);
    EXPECT_EQ(assigned.attributes[0][5], VertexFormat::Attribute{});

    // A count past the slots there are reads as all of them, a negative one as none.
    VertexFormat odd;
    odd.attributeCounts[2] = 99;
    odd.attributeCounts[3] = -4;
    EXPECT_EQ(odd.GetAttributeCount(2), VertexFormat::AttributesPerStream);
    EXPECT_EQ(odd.GetAttributeCount(3), 0);
    odd.UpdateHash();
}
