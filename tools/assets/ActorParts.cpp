/*
 * Runs the head and limb shape builders into finished triangle lists, each paired with its
 * embedded file name, and turns such a list into resource file bytes or a 64-bit hash. The file
 * and the hash both encode triangles with TexturedPolygonRecord, so a change to that encoding
 * reaches both, while the hash leaves out the block tree around the records.
 */
#include "ActorParts.h"

#include "ActorHead.h"
#include "ActorLimbs.h"

namespace Assets
{

std::vector<ActorPart> ActorParts()
{
    // ContactSheet looks parts up by these exact strings and cuts 7 characters off the front and 4
    // off the end for its titles.
    const struct
    {
        const char* file;
        std::vector<Shape> (*shapes)();
    } parts[] = {
        {"Models/ActorHeadBase.k4r", HeadBaseShapes},
        {"Models/ActorHeadEyes.k4r", EyesShapes},
        {"Models/ActorHeadLips.k4r", LipsShapes},
        {"Models/ActorHeadHairShort.k4r", ShortHairShapes},
        {"Models/ActorHeadHairLong.k4r", LongHairShapes},
        {"Models/ActorHeadMoustache.k4r", MoustacheShapes},
        {"Models/ActorHeadBeard.k4r", BeardShapes},
        {"Models/ActorHandOpenRight.k4r", OpenRightHandShapes},
        {"Models/ActorHandClosedLeft.k4r", ClosedLeftHandShapes},
        {"Models/ActorShoePlainRight.k4r", PlainShoeShapes},
        {"Models/ActorShoePlainRightFoot.k4r", PlainShoeFootShapes},
        {"Models/ActorShoePlainRightHeel.k4r", PlainShoeHeelShapes},
        {"Models/ActorShoeHighHeelRight.k4r", HighHeelShoeShapes},
        {"Models/ActorShoeHighHeelRightFoot.k4r", HighHeelFootShapes},
    };
    std::vector<ActorPart> result;
    for (const auto& part : parts)
        result.push_back({part.file, Finish(part.shapes())});
    return result;
}

TestFiles::Bytes BodyResourceFile(const std::vector<TestFiles::TriangleRecord>& triangles)
{
    std::vector<TestFiles::Bytes> records;
    for (const TestFiles::TriangleRecord& t : triangles)
        records.push_back(TestFiles::TexturedPolygonRecord(t));
    TestFiles::TreeNode root("BodyResource");
    TestFiles::TreeNode& model = root.Child("BodyModel");
    // This count and VNTEPolygonCount must both match the records joined below, so all three come
    // from the same list.
    TestFiles::PolygonBlockNode(model, 200, 200, 200, 255, std::uint32_t(triangles.size()));
    model.Dword("VNTEPolygonCount", std::uint32_t(triangles.size()));
    model.Data("VNTEPolygons", TestFiles::Concatenate(records));
    model.Dword("LineCount", 0);
    return root.Serialise();
}

std::uint64_t TriangleHash(const std::vector<TestFiles::TriangleRecord>& triangles)
{
    // An empty list returns this start value.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const TestFiles::TriangleRecord& t : triangles)
        for (std::uint8_t byte : TestFiles::TexturedPolygonRecord(t))
        {
            hash ^= byte;
            hash *= 0x100000001b3ull;
        }
    return hash;
}

} // namespace Assets
