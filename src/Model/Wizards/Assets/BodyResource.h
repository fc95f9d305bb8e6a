#pragma once

#include "Core/ReferenceCounted.h"
#include "Core/Types/Ref.h"
#include "Core/Types/String.h"
#include "Model/Base/Geometry/BodyModel.h"

#include <utility>

namespace Core::IO
{
class BlockTree;
class StreamingContext;
} // namespace Core::IO

namespace Model::Wizards
{

// A mesh modelled in advance and shipped in the embedded file library (the actor's head, face, hair, hands and
// shoes): loaded once at start-up and then shared read-only by every set piece that adds its triangles.
//
// Resource file (".k4r"): a block tree whose first top-level node is named "BodyResource" (exactly, case and all)
// and has a child "BodyModel" in the block-tree form of a body model; other children are ignored, and so is
// anything after the first top-level node.
class BodyResource : public Core::ReferenceCounted
{
public:
    explicit BodyResource(Core::Types::Ref<Model::Base::BodyModel> model) : model(std::move(model)) {}
    ~BodyResource() override = default;
    BodyResource(const BodyResource&) = delete;
    BodyResource& operator=(const BodyResource&) = delete;

    // The resource in the embedded file of that exact name; null when the file is missing or is not a readable
    // resource. Nothing is logged.
    static Core::Types::Ref<BodyResource> Load(const Core::Types::String& fileName);
    // The resource of a "BodyResource" node; null for a node of another name, without a "BodyModel" child, or
    // when the model does not read or the context has failed by the end.
    static Core::Types::Ref<BodyResource> ReadTree(Core::IO::StreamingContext& context,
                                                   const Core::IO::BlockTree* node);

    const Model::Base::BodyModel& GetModel() const { return *model; }

private:
    const Core::Types::Ref<Model::Base::BodyModel> model;
};

} // namespace Model::Wizards
