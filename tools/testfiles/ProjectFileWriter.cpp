/*
 * Assembles a whole project file from one record: a stated size, then either a serialised tree or
 * a short header followed by a stream body. The body is a long fixed sequence in which version
 * checks add or drop fields and lists, and nothing in it is labelled, so one value too many or too
 * few shifts all that follows. Two kinds of damage are woven in: a list count that is one too
 * high, and a forged list that replaces a real one and ends the body.
 */
#include "testfiles/ProjectFileWriter.h"

#include <utility>

namespace TestFiles
{

namespace
{

// Writes the counts of the lists that tests may damage: the elements written, one more for the chosen list.
class EmptyLists
{
public:
    // Keeps a reference to the writer, which therefore must outlive this object. Without a chosen
    // index all counts stay true.
    EmptyLists(ByteWriter& out, std::optional<int> filled) : out(out), filled(filled) {}
    // For lists of which this writer stores no elements; the call still uses up an index.
    void Next() { Count(0); }
    // The count of a list of which that many elements follow.
    void Count(std::size_t written)
    {
        // With three elements written and this list chosen, the count says 4, so a reader goes on
        // to take the next bytes for a fourth element.
        out.U32(static_cast<std::uint32_t>(written) + (filled && *filled == index ? 1 : 0));
        // Moves on at each call, chosen or not. An index therefore means the position among the
        // calls made for the file's version, not a fixed list.
        ++index;
    }

private:
    ByteWriter& out;
    std::optional<int> filled;
    int index = 0;
};

// Writes the forged list when it stands for this one; true when it did (the body ends there).
bool Forged(ByteWriter& out, const ProjectFileRecord& record, BodyList list)
{
    // A forged list that the version does not reach, such as camera positions below 220000004,
    // never matches, and the body is then written in full.
    if (!record.forgedList || record.forgedList->list != list)
        return false;
    // Callers ask before they write the count, so the head has to supply the count as well as
    // whatever else precedes the elements.
    out.Raw(record.forgedList->head);
    // Repeating one element lets a small record produce a very long list.
    for (std::size_t i = 0; i < record.forgedList->copies; ++i)
        out.Raw(record.forgedList->element);
    return true;
}

// Several fields have no place in this form: rendering settings, resolution, camera positions,
// mapping regions, video captures, texture generators, fixture groups, raw object records, the
// patch channel gap and the trailing bytes. The damage settings for lists have no effect here
// either.
TreeNode ProjectTree(const ProjectFileRecord& record)
{
    TreeNode root(record.rootName);
    root.Dword("SoftwareVersion", record.version);
    root.String("ProjectName", record.projectName);
    root.String("ProjectLocation", record.projectLocation);
    root.String("ProjectDate", record.projectDate);
    root.String("ClientName", record.clientName);
    // The older key goes in beside the newer one, not instead of it, so a test can give the two
    // different texts.
    if (record.oldAuthorName)
        root.String("AuthorName", *record.oldAuthorName);
    root.String("DrawingAuthor", record.drawingAuthor);
    if (record.oldVersionName)
        root.String("VersionName", *record.oldVersionName);
    root.String("DrawingVersion", record.drawingVersion);
    const char* const pointKeys[] = {"InsertionPointOffsetX", "InsertionPointOffsetY", "InsertionPointOffsetZ"};
    for (int i = 0; i < 3; ++i)
        root.Float(pointKeys[i], record.insertionPoint[static_cast<std::size_t>(i)]);
    root.Dword("TransformKind", record.transformKind);
    const char* const toolKeys[] = {"TransformOffsetX", "TransformOffsetY", "TransformOffsetZ", "TransformAngleX",
                                    "TransformAngleY",  "TransformAngleZ",  "CloneOffsetX",     "CloneOffsetY",
                                    "CloneOffsetZ",     "CloneAngleX",      "CloneAngleY",      "CloneAngleZ"};
    // The array is flat: 0 to 2 are the transform offsets, 3 to 5 its angles, 6 to 8 the clone
    // offsets and 9 to 11 the clone angles. The stream writes the same array in the same order.
    for (int i = 0; i < 12; ++i)
        root.Float(toolKeys[i], record.transformAndClone[static_cast<std::size_t>(i)]);
    root.Dword("CloneCount", record.cloneCount);
    for (const auto& [name, numbering] : {std::pair{"Unit", &record.units}, std::pair{"Circuit", &record.circuits}})
    {
        // The name is built in two steps, giving for instance "SequentialUnitPrefix" and
        // "SequentialCircuitGap".
        const std::string key = std::string("Sequential") + name;
        root.String(key + "Prefix", numbering->prefix);
        root.String(key + "Postfix", numbering->postfix);
        root.Dword(key + "Start", numbering->start);
        root.Dword(key + "Overlap", numbering->overlap);
        root.Dword(key + "Gap", numbering->gap);
    }
    root.Dword("SequentialChannelStart", record.channels[0]);
    root.Dword("SequentialChannelOverlap", record.channels[1]);
    root.Dword("SequentialChannelGap", record.channels[2]);
    // Empty settings leave the element out altogether, whereas the stream form writes its settings
    // block even then.
    if (!record.uiSettings.empty())
        root.Adopt(UISettingsTree(record.uiSettings));
    for (const LayerRecord& layer : record.layers)
        root.Adopt(LayerTree(layer));
    for (const LayerSetRecord& layerSet : record.layerSets)
        root.Adopt(LayerSetTree(layerSet));
    for (const UniverseRecord& universe : record.universes)
        root.Adopt(UniverseTree(universe));
    for (const PlotStyleRecord& style : record.plotStyles)
        root.Adopt(PlotStyleTree(style));
    for (const SimulatorViewRecord& view : record.simulatorViews)
        root.Adopt(SimulatorViewTree(view));
    for (const SnapshotRecord& snapshot : record.snapshots)
        root.Adopt(SnapshotTree(snapshot));
    for (const VideoPlayerRecord& player : record.videoPlayers)
        root.Adopt(VideoPlayerTree(player));
    for (const SceneRecord& scene : record.scenes)
        root.Adopt(SceneTree(scene));
    // Shared by the two places below, exactly one of which runs, so the stores are written once,
    // either before or after the groups and test objects.
    const auto addStores = [&] {
        for (const auto& store : record.bodyModelStores)
            root.Adopt(BodyModelStoreTree(store));
    };
    if (!record.storesAfterObjects)
        addStores();
    // Before the objects, which may name them.
    for (const MaterialRecord& material : record.materials)
        root.Adopt(MaterialTree(material));
    for (const GroupRecord& group : record.groups)
        root.Adopt(GroupTree(group));
    for (const TestObjectRecord& object : record.objects)
        root.Adopt(TestObjectTree(object));
    if (record.storesAfterObjects)
        addStores();
    // The camera element is put under a "Selectable" made here, while GroupTree and TestObjectTree
    // bring their own. The same split runs through the lists that follow, so check which kind a
    // tree function returns before adding one.
    for (const CameraRecord& camera : record.cameras)
        root.Child("Selectable").Adopt(CameraTree(camera));
    for (const TestFixtureRecord& fixture : record.fixtures)
        root.Adopt(TestFixtureTree(fixture));
    for (const WaterJetRecord& waterJet : record.waterJets)
        root.Adopt(WaterJetTree(waterJet));
    for (const MotionFixtureRecord& fixture : record.motionFixtures)
        root.Adopt(MotionFixtureTree(fixture));
    for (const LightingFixtureRecord& fixture : record.lightingFixtures)
        root.Adopt(LightingFixtureSelectableTree(fixture));
    for (const LightingShapeRecord& shape : record.lightingShapes)
        root.Adopt(LightingShapeTree(shape));
    for (const SymbolRecord& symbol : record.symbols)
        root.Child("Selectable").Adopt(SymbolTree(symbol));
    for (const TrussRecord& truss : record.trusses)
        root.Child("Selectable").Adopt(TrussTree(truss));
    for (const SetPieceRecord& setPiece : record.setPieces)
        root.Child("Selectable").Adopt(SetPieceTree(setPiece));
    for (const FlatScreenRecord& screen : record.flatScreens)
        root.Child("Selectable").Adopt(FlatScreenTree(screen));
    for (const PanelRecord& panel : record.panels)
        root.Child("Selectable").Adopt(PanelTree(panel));
    for (const ActorRecord& actor : record.actors)
        root.Child("Selectable").Adopt(ActorTree(actor));
    for (const StaticRecord& drawing : record.statics)
        root.Child("Selectable").Adopt(StaticTree(drawing));
    for (const MeasureRecord& measure : record.measures)
        root.Child("Selectable").Adopt(MeasureTree(measure));
    if (!record.imageStore.empty())
        root.Adopt(ImageStoreTree(record.imageStore));
    for (const FilterRecord& filter : record.filters)
        root.Adopt(FilterTree(filter));
    for (const GoboRecord& gobo : record.gobos)
        root.Adopt(GoboTree(gobo));
    for (const FrameListRecord& list : record.frameLists)
        root.Adopt(FrameListTree(list));
    // Both keys are set through this reference before root receives anything more.
    TreeNode& patch = root.Child("PatchStartAddress");
    patch.Guid("Universe", record.patchUniverse);
    patch.UInt16("Channel", record.patchChannel);
    root.Dword("PatchFixtureOverlap", record.patchFixtureOverlap);
    root.Guid("CurrentSceneIdentifier", record.currentScene);
    root.Guid("CurrentDrawingLayerIdentifier", record.currentLayer);
    return root;
}

} // namespace

// Each Forged call stands directly before the count of its list, and inside the version check
// where there is one. Video players, body-model stores, the image store and the old author and
// version names go into the tree form only.
Bytes ProjectStreamBody(const ProjectFileRecord& record)
{
    const std::uint32_t v = record.version;
    ByteWriter out;
    // One counter serves the whole body, so adding, removing or moving a call to it renumbers the
    // lists behind that point.
    EmptyLists empty(out, record.filledListIndex);
    out.CountedString(record.projectName);
    out.CountedString(record.projectLocation);
    out.CountedString(record.projectDate);
    out.CountedString(record.clientName);
    out.U8(0); // no drawing logo
    out.CountedString(record.drawingAuthor);
    out.CountedString(record.drawingVersion);
    out.Raw(RenderingSettingsStream(record.rendering, v));
    // Insertion point, transform kind, offsets and angles, clone offsets, angles and count.
    for (float value : record.insertionPoint)
        out.F32(value);
    out.U32(record.transformKind);
    for (float value : record.transformAndClone)
        out.F32(value);
    out.U32(record.cloneCount);
    for (const SequentialRecord* numbering : {&record.units, &record.circuits})
    {
        out.CountedString(numbering->prefix);
        out.CountedString(numbering->postfix);
        out.U32(numbering->start).U32(numbering->overlap).U32(numbering->gap);
    }
    out.U32(record.channels[0]).U32(record.channels[1]).U32(record.channels[2]);
    // Later versions numbered by year, such as 2019000003, are larger numbers and pass this test
    // too.
    if (v >= 240000004)
        out.U32(record.resolutionWidth).U32(record.resolutionHeight);
    // Returning here drops everything behind the forged list, the trailing bytes included.
    if (Forged(out, record, BodyList::UiSettings))
        return out.Data();
    out.Raw(UISettingsStream(record.uiSettings));
    if (Forged(out, record, BodyList::Layers))
        return out.Data();
    // Written directly, not through the counter: layers, universes, scenes, objects and snapshots
    // have no index and keep a true count. Index 0 is therefore the layer sets.
    out.U32(static_cast<std::uint32_t>(record.layers.size()));
    for (const LayerRecord& layer : record.layers)
        out.Raw(LayerStream(layer, v));
    if (Forged(out, record, BodyList::LayerSets))
        return out.Data();
    empty.Count(record.layerSets.size()); // filter sets
    for (const LayerSetRecord& layerSet : record.layerSets)
        out.Raw(LayerSetStream(layerSet));
    if (Forged(out, record, BodyList::Universes))
        return out.Data();
    out.U32(static_cast<std::uint32_t>(record.universes.size()));
    for (const UniverseRecord& universe : record.universes)
        out.Raw(UniverseStream(universe, v));
    if (Forged(out, record, BodyList::PlotStyles))
        return out.Data();
    empty.Count(record.plotStyles.size());
    for (const PlotStyleRecord& style : record.plotStyles)
        out.Raw(PlotStyleStream(style, v));
    if (Forged(out, record, BodyList::SimulatorViews))
        return out.Data();
    empty.Count(record.simulatorViews.size());
    for (const SimulatorViewRecord& view : record.simulatorViews)
        out.Raw(SimulatorViewStream(view, v));
    if (v >= 220000004)
    {
        if (Forged(out, record, BodyList::CameraPositions))
            return out.Data();
        // Index 3 when present; below 220000004 that index falls to the video players.
        empty.Count(record.cameraPositions.size());
        for (const CameraPositionRecord& position : record.cameraPositions)
            out.Raw(CameraPositionStream(position));
    }
    if (v >= 2020000014)
    {
        if (Forged(out, record, BodyList::MappingRegions))
            return out.Data();
        // Index 4 from 2020000014 on. In a 240000004 file the same index means the video captures.
        empty.Count(record.mappingRegions.size());
        for (const MappingRegionRecord& region : record.mappingRegions)
            out.Raw(MappingRegionStream(region));
    }
    if (Forged(out, record, BodyList::Scenes))
        return out.Data();
    out.U32(static_cast<std::uint32_t>(record.scenes.size()));
    for (const SceneRecord& scene : record.scenes)
        out.Raw(SceneStream(scene));
    if (v >= 230000001)
    {
        empty.Count(record.videoCaptures.size());
        for (const VideoCaptureRecord& capture : record.videoCaptures)
            out.Raw(VideoCaptureStream(capture));
    }
    // The count is 0 even when the record has players, or 1 with nothing behind it when this list
    // is chosen.
    empty.Next();     // video players
    if (v >= 230000014)
    {
        empty.Count(record.textureGenerators.size());
        for (const TextureGeneratorRecord& generator : record.textureGenerators)
            out.Raw(TextureGeneratorStream(generator));
    }
    // Shows how far the index can move: materials are 8 for version 2020000014 but 7 for
    // 230000014, which has no mapping regions.
    empty.Count(record.materials.size());
    for (const MaterialRecord& material : record.materials)
        out.Raw(MaterialStream(material, v));
    if (Forged(out, record, BodyList::Objects))
        return out.Data();
    // One total covers all object kinds, so a new kind needs a term here as well as a loop below;
    // with just one of them, readers would stop early or run on into the next list. A group adds
    // 1, because its members are counted inside its own record.
    out.U32(static_cast<std::uint32_t>(record.groups.size() + record.objects.size() + record.cameras.size() +
                                       record.fixtures.size() + record.waterJets.size() +
                                       record.motionFixtures.size() + record.lightingFixtures.size() +
                                       record.lightingShapes.size() +
                                       record.symbols.size() +
                                       record.trusses.size() + record.setPieces.size() +
                                       record.flatScreens.size() + record.panels.size() + record.actors.size() +
                                       record.statics.size() + record.measures.size() +
                                       record.objectRecords.size()));
    for (const GroupRecord& group : record.groups)
        out.Raw(GroupStream(group));
    for (const TestObjectRecord& object : record.objects)
        out.Raw(TestObjectStream(object));
    for (const CameraRecord& camera : record.cameras)
        out.Raw(CameraStream(camera, v));
    for (const TestFixtureRecord& fixture : record.fixtures)
        out.Raw(TestFixtureStream(fixture, v));
    for (const WaterJetRecord& waterJet : record.waterJets)
        out.Raw(WaterJetStream(waterJet, v));
    for (const MotionFixtureRecord& fixture : record.motionFixtures)
        out.Raw(MotionFixtureStream(fixture, v));
    for (const LightingFixtureRecord& fixture : record.lightingFixtures)
        out.Raw(LightingFixtureStream(fixture, v));
    for (const LightingShapeRecord& shape : record.lightingShapes)
        out.Raw(LightingShapeStream(shape, v));
    for (const SymbolRecord& symbol : record.symbols)
        out.Raw(SymbolStream(symbol, v));
    for (const TrussRecord& truss : record.trusses)
        out.Raw(TrussStream(truss, v));
    for (const SetPieceRecord& setPiece : record.setPieces)
        out.Raw(SetPieceStream(setPiece, v));
    for (const FlatScreenRecord& screen : record.flatScreens)
        out.Raw(FlatScreenStream(screen, v));
    for (const PanelRecord& panel : record.panels)
        out.Raw(PanelStream(panel, v));
    for (const ActorRecord& actor : record.actors)
        out.Raw(ActorStream(actor, v));
    for (const StaticRecord& drawing : record.statics)
        out.Raw(StaticStream(drawing, v));
    for (const MeasureRecord& measure : record.measures)
        out.Raw(MeasureStream(measure, v));
    // Copied unchanged, and each entry counts as one object in the total, whatever bytes it holds.
    for (const Bytes& object : record.objectRecords)
        out.Raw(object);
    if (v >= 2020000001)
    {
        empty.Count(record.fixtureGroups.size());
        for (const FixtureGroupRecord& group : record.fixtureGroups)
            out.Raw(FixtureGroupStream(group));
    }
    if (Forged(out, record, BodyList::Filters))
        return out.Data();
    empty.Count(record.filters.size());
    for (const FilterRecord& filter : record.filters)
        out.Raw(FilterStream(filter, v));
    if (Forged(out, record, BodyList::Gobos))
        return out.Data();
    empty.Count(record.gobos.size());
    for (const GoboRecord& gobo : record.gobos)
        out.Raw(GoboStream(gobo));
    if (Forged(out, record, BodyList::FrameLists))
        return out.Data();
    empty.Count(record.frameLists.size());
    for (const FrameListRecord& list : record.frameLists)
        out.Raw(FrameListStream(list, v));
    if (Forged(out, record, BodyList::Snapshots))
        return out.Data();
    out.U32(static_cast<std::uint32_t>(record.snapshots.size()));
    for (const SnapshotRecord& snapshot : record.snapshots)
        out.Raw(SnapshotStream(snapshot));
    // The last two indices, 13 and 14 for version 2020000014 and lower where earlier lists are
    // missing.
    empty.Next(); // plots
    empty.Next(); // reports
    out.Raw(PatchStream(record.patchChannel, record.patchUniverse));
    out.U32(record.patchFixtureOverlap);
    out.U32(record.patchChannelGap);
    out.Guid(record.currentScene);
    out.Guid(record.currentLayer);
    // Comes after the last regular field but still belongs to the body, so it is compressed with
    // it and included in the file's size.
    out.Raw(record.trailingBytes);
    return out.Data();
}

// The content is built first and the size put in front afterwards, since the length is unknown
// until the body has been written and perhaps compressed.
Bytes ProjectFile(const ProjectFileRecord& record)
{
    ByteWriter content;
    if (record.treeForm)
    {
        content.Raw(ProjectTree(record).Serialise());
    }
    else
    {
        TreeNode root(record.rootName);
        // This number is the same for all stream files. The record's own version follows the tree
        // as a separate value, and that is the one that decides the layout.
        root.Dword("SoftwareVersion", 220000000);
        content.Raw(root.Serialise());
        const std::uint32_t v = record.version;
        content.U8(0);
        content.U32(v);
        // Two separate ranges: 2019002000 has the text and 2020000006 has it, but 2020000005 in
        // between does not, although it is the larger number than the first.
        if ((v >= 2019002000 && v <= 2019999999) || v >= 2020000006)
        {
            content.CountedString(record.headerText);
            content.U8(1);
        }
        const Bytes body = ProjectStreamBody(record);
        // Only the body is compressed. The version and header text stay plain, so a reader can
        // learn from the version whether to decompress. Version 2019000003 is the first with
        // compression.
        content.Raw(v >= 2019000003 ? ZlibCompress(body) : body);
    }
    ByteWriter file;
    // The size includes its own four bytes: 100 bytes of content state 104. For a compressed body
    // the compressed length counts. A statedSize replaces the number and leaves the content as it
    // is.
    file.U32(record.statedSize.value_or(static_cast<std::uint32_t>(content.Size() + 4)));
    file.Raw(content.Data());
    return file.Data();
}

} // namespace TestFiles
