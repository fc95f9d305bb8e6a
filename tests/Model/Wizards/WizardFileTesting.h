#pragma once

// Helpers of the stored-form tests of set pieces: a set piece's stream record of a version, and reading a stream
// record or a tree element back as a project would, as a set piece of the expected kind.

#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/MemoryStreamWriter.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Model/Base/ProjectDeserializationContext.h"
#include "Model/Base/ProjectTesting.h"
#include "Model/Wizards/Wizard.h"
#include "testfiles/BlockTreeWriter.h"
#include "testfiles/Bytes.h"

#include <gtest/gtest.h>

#include <memory>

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

} // namespace WizardFileTesting
