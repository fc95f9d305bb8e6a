/*
 * Turns the same frame list and wheel records into two stored forms, a flat byte stream and a tree
 * of named elements. Each wheel function embeds the result of the matching frame list function,
 * which embeds the filters and gobos in frame order. Stream fields are found by position, so an
 * absent value is replaced with a default; the tree leaves its key out. The version passes through
 * to FilterStream, the one place below that depends on it.
 */
#include "testfiles/FrameListRecords.h"

namespace TestFiles
{

Bytes FrameListStream(const FrameListRecord& record, std::uint32_t version)
{
    ByteWriter out;
    out.Guid(record.identifier);
    out.Guid(record.originalIdentifier.value_or(record.identifier));
    out.U32(record.originalFrameCount.value_or(0));
    out.CountedString(record.make);
    out.CountedString(record.name);
    // A stated count changes the number alone. With statedFrameCount 5 and two frames, the stream
    // says 5 and then holds two.
    out.U32(record.statedFrameCount.value_or(static_cast<std::uint32_t>(record.frames.size())));
    for (const FrameRecord& frame : record.frames)
    {
        // A filter wins when both are set, here and in the branches below. A streamKind of 2 on a
        // filter frame gives byte 2 followed by the filter's record all the same.
        const std::uint8_t kind = frame.filter ? 0 : frame.gobo ? 1 : 2;
        out.U8(frame.streamKind.value_or(kind));
        if (frame.filter)
            out.Raw(FilterStream(*frame.filter, version));
        else if (frame.gobo)
            out.Raw(GoboStream(*frame.gobo));
    }
    return out.Data();
}

TreeNode FrameListTree(const FrameListRecord& record)
{
    TreeNode node("FrameList");
    for (const auto& [name, data] : record.rawChildren)
        node.Data(name, data);
    node.Guid("Identifier", record.identifier);
    if (record.originalIdentifier)
        node.Guid("OriginalIdentifier", *record.originalIdentifier);
    if (record.originalFrameCount)
        node.Dword("OriginalFrameCount", *record.originalFrameCount);
    if (record.make)
        node.String("Make", *record.make);
    if (record.name)
        node.String("Name", *record.name);
    for (const FrameRecord& frame : record.frames)
    {
        if (frame.filter)
            node.Adopt(FilterTree(*frame.filter));
        else if (frame.gobo)
            node.Adopt(GoboTree(*frame.gobo));
        else
            node.Child("OpenFrame");
    }
    return node;
}

Bytes WheelStream(const WheelRecord& record, std::uint32_t version)
{
    ByteWriter out;
    out.I32(record.type.value_or(0));
    out.F32(record.minTime.value_or(0.2f)).F32(record.maxTime.value_or(360.0f));
    out.F32(record.minFrameTime.value_or(120.0f)).F32(record.maxFrameTime.value_or(1800.0f));
    // The stream has room for one list, so further lists appear in the tree form alone.
    out.U8(record.frameLists.empty() ? 0 : 1);
    if (!record.frameLists.empty())
        out.Raw(FrameListStream(record.frameLists.front(), version));
    return out.Data();
}

TreeNode WheelTree(const WheelRecord& record)
{
    TreeNode node("FixtureWheel");
    if (record.type)
        node.Int("Type", *record.type);
    // Pointers to the optionals keep the difference between unset and 0, so a time of 0 still gets
    // its key.
    const std::pair<const char*, const std::optional<float>*> times[] = {{"MinTime", &record.minTime},
                                                                         {"MaxTime", &record.maxTime},
                                                                         {"MinFrameTime", &record.minFrameTime},
                                                                         {"MaxFrameTime", &record.maxFrameTime}};
    for (const auto& [key, value] : times)
    {
        if (*value)
            node.Float(key, **value);
    }
    for (const FrameListRecord& list : record.frameLists)
        node.Adopt(FrameListTree(list));
    return node;
}

} // namespace TestFiles
