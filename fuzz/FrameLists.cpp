// Drives the frame list and wheel readers with arbitrary bytes: bit 0 of the first byte chooses the form (block
// tree or stream), bit 1 a frame list or a wheel, bit 2 the stream's file version (filters with the packed colour or
// four floats); the rest is the stored item. No input may crash, read out of bounds or leak; an item that reads
// answers its questions, and writes and reads back in both forms with the same identifiers and frames. A list read
// into a project then takes part in a synchronisation: a copy of it follows a removal and an undo.

#include "Core/IO/BlockTree.h"
#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/StreamingContext.h"
#include "LibraryItemInput.h"
#include "Model/Base/Library/FrameList.h"
#include "Model/Base/Library/LightingFixtureWheel.h"
#include "Model/Base/Project/Project.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{

using Core::IO::BlockTree;
using Core::IO::StreamingContext;
using Model::Base::FrameList;
using Model::Base::LightingFixtureWheel;
using Model::Base::Project;
using Bytes = Core::Types::Collections::ValBuffer<std::uint8_t>;
using LibraryItemFuzzing::WriteStream;

// The frame kinds and the identifiers that both forms carry.
bool SameFrames(const FrameList& a, const FrameList& b)
{
    if (!(a.GetIdentifier() == b.GetIdentifier()) || !(a.OriginalIdentifier == b.OriginalIdentifier) ||
        a.Frames.GetCount() != b.Frames.GetCount())
        return false;
    for (std::size_t i = 0; i < a.Frames.GetCount(); ++i)
    {
        const FrameList::Frame& x = *a.Frames[i];
        const FrameList::Frame& y = *b.Frames[i];
        // A frame holding both keeps only its filter.
        if (bool(x.FrameFilter.Get()) != bool(y.FrameFilter.Get()) ||
            (!x.FrameFilter.Get() && bool(x.FrameGobo.Get()) != bool(y.FrameGobo.Get())))
            return false;
    }
    return true;
}

void CheckList(const FrameList& list, std::uint32_t version, Project* project)
{
    list.GetFilterColor(Model::Base::Filter::LampTemperature);
    list.GetDescription(true, true);
    list.HasGobo();
    const Bytes bytes = WriteStream(list, version);
    Core::IO::MemoryStreamReader reader(bytes.Data(), bytes.Count());
    StreamingContext context(version);
    std::unique_ptr<FrameList> back(FrameList::ReadStream(context, reader, project, list.IsSlotFrames()));
    if (!back || context.HasFailed() || reader.GetRemaining() != 0 || !SameFrames(list, *back) ||
        back->OriginalFrameCount != list.OriginalFrameCount)
        std::abort();

    std::unique_ptr<BlockTree> root(BlockTree::Create(u"Wheel", nullptr));
    StreamingContext treeContext;
    BlockTree* element = list.WriteTree(treeContext, root.get());
    if (!element)
        std::abort();
    std::unique_ptr<FrameList> tree(FrameList::ReadTree(treeContext, element, project, false));
    if (!tree || treeContext.HasFailed() || !SameFrames(list, *tree))
        std::abort();
}

// Two copies in the project: removing the source's first frame removes one of the copy's, and the undo puts it
// back; both keep the new identifier.
void Synchronize(const FrameList& list, Project& project)
{
    if (list.Frames.GetCount() == 0)
        return;
    FrameList* source = list.Clone(&project, true, true);
    FrameList* copy = list.Clone(&project, true, true);
    project.FrameLists.AddWithoutUndo(source);
    project.FrameLists.AddWithoutUndo(copy);
    const std::size_t count = copy->Frames.GetCount();
    source->Frames.RemoveAt(0);
    if (copy->Frames.GetCount() != count - 1 || !(copy->GetIdentifier() == source->GetIdentifier()))
        std::abort();
    project.GetUndo().Undo();
    if (copy->Frames.GetCount() != count || source->Frames.GetCount() != count ||
        !(copy->GetIdentifier() == source->GetIdentifier()))
        std::abort();
}

void CheckWheel(const LightingFixtureWheel& wheel, Project* project)
{
    wheel.HasOnlyType1Gobos();
    const Bytes bytes = WriteStream(wheel, 2020000021);
    Core::IO::MemoryStreamReader reader(bytes.Data(), bytes.Count());
    StreamingContext context(2020000021);
    std::unique_ptr<LightingFixtureWheel> back(LightingFixtureWheel::ReadStream(context, reader, project));
    if (!back || context.HasFailed() || reader.GetRemaining() != 0 || back->Type.Get() != wheel.Type.Get() ||
        bool(back->WheelFrameList.Get()) != bool(wheel.WheelFrameList.Get()))
        std::abort();
    std::unique_ptr<BlockTree> root(BlockTree::Create(u"LightingFixture", nullptr));
    StreamingContext treeContext;
    BlockTree* element = wheel.WriteTree(treeContext, root.get());
    if (!element)
        std::abort();
    std::unique_ptr<LightingFixtureWheel> tree(LightingFixtureWheel::ReadTree(treeContext, element, project));
    if (!tree || bool(tree->WheelFrameList.Get()) != bool(wheel.WheelFrameList.Get()))
        std::abort();
    std::unique_ptr<LightingFixtureWheel> clone(wheel.Clone(project));
    if (clone->HasOnlyType1Gobos() != wheel.HasOnlyType1Gobos())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    LibraryItemFuzzing::Input input(data, size);
    if (!input.IsUsable())
        return 0;
    Project* project = input.GetProject();
    if (input.IsSecondKind())
    {
        std::unique_ptr<LightingFixtureWheel> item = input.Read<LightingFixtureWheel>(
            [](auto& context, auto* element, auto* document) {
                return LightingFixtureWheel::ReadTree(context, element, document);
            },
            [](auto& context, auto& reader, auto* document) {
                return LightingFixtureWheel::ReadStream(context, reader, document);
            });
        if (item)
            CheckWheel(*item, project);
    }
    else
    {
        std::unique_ptr<FrameList> item =
            input.Read<FrameList>([](auto& context, auto* element,
                                     auto* document) { return FrameList::ReadTree(context, element, document, false); },
                                  [](auto& context, auto& reader, auto* document) {
                                      return FrameList::ReadStream(context, reader, document, false);
                                  });
        if (item)
        {
            CheckList(*item, input.GetVersion(), project);
            Synchronize(*item, *project);
        }
    }
    return 0;
}
