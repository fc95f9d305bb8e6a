/*
 * Keeps the billboard instances attached to scene objects, together with the buffers and primitive
 * renderer made in Setup. The renderer owns each instance, while the object's node holds it as an
 * extension. An instance therefore ends either through Remove or when its node detaches, and both
 * paths must undo the link once.
 */
#include "UI/Gx/BillboardRenderer.h"

#include "Model/Base/Objects/Object.h"
#include "UI/Gx/BodyRenderInstance.h"
#include "UI/Gx/PrimitiveRenderer.h"
#include "UI/Support/Primitives/PrimitiveBuffer.h"

#include <algorithm>

namespace UI::Gx
{

BillboardRenderInstance::BillboardRenderInstance(BillboardRenderer& owner, Model::Base::Object& node,
                                                 BillboardKind billboardKind)
    : DocumentNodeExtension(RenderInstanceBillboard), billboardKind(billboardKind), node(&node), owner(owner)
{
}

BillboardRenderInstance::~BillboardRenderInstance()
{
    if (node)
        node->RemoveExtension(this);
}

void BillboardRenderInstance::OnNodeDetached(Model::Base::DocumentNode*)
{
    // Cleared first, so that neither Remove nor the destructor calls back into the node that is
    // detaching.
    node = nullptr;
    // Destroys this instance, so nothing may touch its members afterwards.
    owner.Remove(this);
}

BillboardRenderer::BillboardRenderer() = default;

BillboardRenderer::~BillboardRenderer()
{
    primitiveRenderer = nullptr;
    for (auto& buffer : buffers)
        buffer = nullptr;
    // Instances still linked to a node detach themselves in their destructors.
    instances.clear();
}

void BillboardRenderer::Setup(Renderer* value, RenderResources* shared)
{
    renderer = value;
    resources = shared;
    const bool wide[4] = {false, true, false, true};
    for (int i = 0; i < 4; ++i)
        buffers[i] = new UI::Support::PrimitiveBuffer(wide[i]);
    primitiveRenderer = new PrimitiveRenderer(renderer, resources, PrimitiveRenderer::ModeModel);
}

BillboardRenderInstance* BillboardRenderer::Add(Model::Base::Object& node, BillboardKind kind)
{
    instances.push_back(std::make_unique<BillboardRenderInstance>(*this, node, kind));
    BillboardRenderInstance* made = instances.back().get();
    // The returned pointer is borrowed; it survives growth of the list but not the instance's
    // removal.
    node.AddExtension(made);
    return made;
}

void BillboardRenderer::Remove(BillboardRenderInstance* instance)
{
    // Compares addresses only, so a pointer not in the list is never dereferenced.
    const auto found = std::find_if(instances.begin(), instances.end(),
                                    [instance](const auto& owned) { return owned.get() == instance; });
    if (found == instances.end())
        return;
    if (instance->node)
        instance->node->RemoveExtension(instance);
    // Keeps the destructor, run by the erase below, from removing the extension a second time.
    instance->node = nullptr;
    instances.erase(found);
}

} // namespace UI::Gx
