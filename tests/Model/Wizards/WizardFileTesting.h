#pragma once

// Helpers of the set-piece kind tests: a set piece's stream record of a version, reading one back from a stream
// record or a tree element through the selectable readers, every cut of a record, a project file holding two
// records of a kind, and a box compared within a tolerance.

#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/MemoryStreamWriter.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Core/Types/Composite/Extent.h"
#include "Model/Base/Files/ProjectDeserializationContext.h"
#include "Model/Base/ProjectTesting.h"
#include "Model/Wizards/Wizard.h"
#include "Support/EveryCut.h"
#include "testfiles/BlockTreeWriter.h"
#include "testfiles/Bytes.h"
#include "testfiles/ProjectFileWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace WizardFileTesting
{

inline TestFiles::Bytes Written(const Model::Wizards::Wizard& wizard, std::uint32_t version)
{
    Core::Types::Collections::ValBuffer<std::uint8_t> out;
    Core::IO::MemoryStreamWriter writer(&out);
    Core::IO::StreamingContext context(version);
    EXPECT_TRUE(wizard.WriteStream(context, writer));
    return TestFiles::Bytes(out.Data(), out.Data() + out.Count());
}

// What the selectable reader made of it when it is a K, else null; left takes the bytes the read did not use.
template <typename K = Model::Wizards::Wizard>
std::unique_ptr<K> ReadStream(const TestFiles::Bytes& bytes, std::uint32_t version, Model::Base::Document* document,
                              Model::Base::ProjectDeserializationContext& context, std::uint32_t* left = nullptr)
{
    context.SetFileVersion(version);
    Core::IO::MemoryStreamReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    std::unique_ptr<Model::Base::Selectable> read(Model::Base::Selectable::ReadStream(context, reader, document));
    if (left)
        *left = reader.GetRemaining();
    auto* typed = dynamic_cast<K*>(read.get());
    if (typed)
        read.release();
    return std::unique_ptr<K>(typed);
}

// The element inside a "Selectable" element, read by the selectable reader.
template <typename K = Model::Wizards::Wizard>
std::unique_ptr<K> ReadTree(TestFiles::TreeNode element, std::uint32_t version, Model::Base::Document* document,
                            Model::Base::ProjectDeserializationContext& context)
{
    context.SetFileVersion(version);
    TestFiles::TreeNode selectable("Selectable");
    selectable.Adopt(std::move(element));
    const ProjectTesting::Tree tree = ProjectTesting::ParseTree(selectable);
    std::unique_ptr<Model::Base::Selectable> read(Model::Base::Selectable::ReadTree(context, tree.get(), document));
    auto* typed = dynamic_cast<K*>(read.get());
    if (typed)
        read.release();
    return std::unique_ptr<K>(typed);
}

// Every cut of the record (in steps of 3 bytes) reads as nothing with the context failed.
inline void ExpectEveryCutFails(const TestFiles::Bytes& bytes, std::uint32_t version, Model::Base::Document* document)
{
    // The reader sets the version from its argument.
    TestSupport::ExpectEveryCutFails<Model::Base::ProjectDeserializationContext>(
        bytes, 0,
        [&](const TestFiles::Bytes& cut, Model::Base::ProjectDeserializationContext& context) {
            return ReadStream(cut, version, document, context);
        },
        TestSupport::Cuts{0, 3});
}

// A project file of the version and form holding the record twice (the second with an identifier of its own) in
// the list of its kind, read.
template <typename Record>
ProjectTesting::ReadResult ReadProjectOfTwo(std::uint32_t version, bool tree,
                                            std::vector<Record> TestFiles::ProjectFileRecord::*list,
                                            const Record& record)
{
    TestFiles::ProjectFileRecord file;
    file.version = version;
    file.treeForm = tree;
    Record second = record;
    second.head.object.identifier = "22222222-2222-4333-8444-555555555555";
    file.*list = {record, second};
    return ProjectTesting::ReadProjectBytes(TestFiles::ProjectFile(file));
}

// The project forms the kind tests read: an old tree and the streams around the kinds' gates.
struct ProjectForm
{
    std::uint32_t version;
    bool tree;
};

inline void ExpectBox(const Core::Types::Composite::Extent& box, const Core::Types::Composite::Vector3f& min,
                      const Core::Types::Composite::Vector3f& max, const std::string& what, float tolerance = 1e-5f)
{
    ASSERT_TRUE(box.Valid) << what;
    EXPECT_NEAR(box.Min.x, min.x, tolerance) << what;
    EXPECT_NEAR(box.Min.y, min.y, tolerance) << what;
    EXPECT_NEAR(box.Min.z, min.z, tolerance) << what;
    EXPECT_NEAR(box.Max.x, max.x, tolerance) << what;
    EXPECT_NEAR(box.Max.y, max.y, tolerance) << what;
    EXPECT_NEAR(box.Max.z, max.z, tolerance) << what;
}

} // namespace WizardFileTesting
