#pragma once

// Fixtures for the project-node tests: a live document with a universe list, a node that is patched to a
// universe and records what it hears, block trees parsed from the test-file writer's bytes, and projects read
// from its files.

#include "Core/IO/BlockTree.h"
#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/StreamingContext.h"
#include "Core/Types/Composite/Extent.h"
#include "Core/Types/String.h"
#include "Model/Base/Document/Document.h"
#include "Model/Base/Document/DocumentNodeList.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Objects/Selectable.h"
#include "Model/Base/Settings/Universe.h"
#include "Model/Base/Settings/UniversePatchProperty.h"
#include "Support/TemporaryFolder.h"
#include "testfiles/BlockTreeWriter.h"
#include "testfiles/Bytes.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ProjectTesting
{

using namespace Model::Base;

struct TreeDeleter
{
    void operator()(Core::IO::BlockTree* node) const { delete node; }
};
using Tree = std::unique_ptr<Core::IO::BlockTree, TreeDeleter>;

// The program's block tree read back from the writer's serialised form.
inline Tree ParseTree(const TestFiles::TreeNode& node)
{
    const TestFiles::Bytes bytes = node.Serialise();
    Core::IO::MemoryStreamReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return Tree(Core::IO::BlockTree::Read(nullptr, 1, reader));
}

// The selectable record of the bytes read as a T (through the selectable and object dispatch): null when the
// record does not read or holds another class. *left: the bytes the read left over.
template <typename T>
std::unique_ptr<T> ReadSelectableStreamAs(ProjectDeserializationContext& context, const TestFiles::Bytes& bytes,
                                          Document* document, std::uint32_t* left = nullptr)
{
    Core::IO::MemoryStreamReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    std::unique_ptr<Selectable> read(Selectable::ReadStream(context, reader, document));
    if (left)
        *left = reader.GetRemaining();
    auto* typed = dynamic_cast<T*>(read.get());
    if (typed)
        read.release();
    return std::unique_ptr<T>(typed);
}

// A box whose corners are the given ones, within 1e-5.
inline void ExpectExtent(const Core::Types::Composite::Extent& actual, Core::Types::Composite::Vector3f min,
                         Core::Types::Composite::Vector3f max, const std::string& what)
{
    ASSERT_TRUE(actual.Valid) << what;
    EXPECT_NEAR(actual.Min.x, min.x, 1e-5f) << what;
    EXPECT_NEAR(actual.Min.y, min.y, 1e-5f) << what;
    EXPECT_NEAR(actual.Min.z, min.z, 1e-5f) << what;
    EXPECT_NEAR(actual.Max.x, max.x, 1e-5f) << what;
    EXPECT_NEAR(actual.Max.y, max.y, 1e-5f) << what;
    EXPECT_NEAR(actual.Max.z, max.z, 1e-5f) << what;
}

struct ReadResult
{
    std::unique_ptr<Project> project;
    std::int32_t error = 0;
};

// The bytes written to a file of that name in a new folder and read back as a project, with the reader's code.
inline ReadResult ReadProjectBytes(const TestFiles::Bytes& bytes, const std::string& name = "show.k4p")
{
    TestSupport::TemporaryFolder folder;
    const std::string path = folder / name;
    EXPECT_TRUE(TestFiles::WriteFile(path, bytes));
    ProjectDeserializationContext context;
    ReadResult result;
    result.project = Project::ReadFile(context, Core::Types::String::FromUtf8(path), &result.error);
    return result;
}

// A document standing as a live root with a list of universes and a list of patched nodes.
class UniverseDocument : public Document
{
public:
    static constexpr std::uint32_t UniversesId = TypeId + 1;
    static constexpr std::uint32_t NodesId = TypeId + 2;

    UniverseDocument() { Attach(nullptr, false, false); }

    Universe* AddUniverse(const char16_t* name, std::int32_t patchBase, Universe::PatchStyles style)
    {
        auto* universe = new Universe(this);
        universe->SetIdentifier(Core::Types::Uuid::Create());
        *universe->Name.GetValuePointer() = Core::Types::String(name);
        *universe->PatchBase.GetValuePointer() = patchBase;
        *universe->PatchStyle.GetValuePointer() = style;
        universes.AddWithoutUndo(universe);
        return universe;
    }

    DocumentNodeList<Universe> universes{this, UniversesId};
};

// A node patched to a universe (as a fixture controller is) that records the codes its patch hears and the
// output level of its channel at each.
class PatchedNode : public DocumentNode, public UniversePatchable
{
public:
    static constexpr std::int32_t Type = 0x200000;
    static constexpr std::uint32_t PatchId = Type + 1;

    PatchedNode(UniverseDocument* document) : DocumentNode(document, Type), patch(this, PatchId, &document->universes)
    {
    }

    void OnNodeNotification(DocumentNode* source, const Change& change) override
    {
        {
            std::lock_guard<std::mutex> guard(section);
            codes.push_back(change.code);
            if (auto* universe = dynamic_cast<Universe*>(source))
                levels.push_back(universe->GetOutputLevel(patch.channel.Get()));
        }
        DocumentNode::OnNodeNotification(source, change);
    }
    void Notify(const Change& change) override
    {
        if (change.code == PatchId)
            SetUniverse(patch.universe.Get(), change.origin);
        DocumentNode::Notify(change);
    }

    std::vector<std::uint32_t> TakeCodes()
    {
        std::lock_guard<std::mutex> guard(section);
        std::vector<std::uint32_t> result;
        result.swap(codes);
        return result;
    }
    std::vector<std::uint8_t> TakeLevels()
    {
        std::lock_guard<std::mutex> guard(section);
        std::vector<std::uint8_t> result;
        result.swap(levels);
        return result;
    }

    const Core::Types::Uuid& GetIdentifier() const override { return DocumentNode::GetIdentifier(); }
    UniversePatchProperty& GetPatch() override { return patch; }
    Core::Types::String GetMake() const override { return Core::Types::String(u"Maker"); }
    Core::Types::String GetModel() const override { return Core::Types::String(u"Model"); }
    std::uint32_t GetChannelCount() const override { return 1; }
    Core::Types::String GetChannelName(std::uint32_t) const override { return Core::Types::String(u"Dimmer"); }

    UniversePatchProperty patch;

private:
    std::mutex section;
    std::vector<std::uint32_t> codes;
    std::vector<std::uint8_t> levels;
};

} // namespace ProjectTesting
