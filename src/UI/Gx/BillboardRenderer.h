#pragma once

#include "Core/ReferenceCounted.h"
#include "Core/Types/Ref.h"
#include "Model/Base/Document/DocumentNode.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Model::Base
{
class Object;
}

namespace UI::Support
{
class PrimitiveBuffer;
}

namespace UI::Gx
{

class BillboardRenderer;
class PrimitiveRenderer;
class RenderCommandEncoder;
class RenderResources;
class RenderingContext;
class Renderer;

// What a billboard shows an object as.
enum BillboardKind : std::int32_t
{
    BillboardCamera = 0,
    BillboardFocusPlane = 1,
    BillboardLightingFixture = 2,
    BillboardMeasure = 3,
    BillboardMotionFixture = 4,
    BillboardReflectionPlane = 5,
    BillboardReportItem = 6,
    BillboardSmoke = 7,
    BillboardSnapper = 8,
    BillboardWaterJetFixture = 9,
};

// An object that the project's 2D layer draws as a symbol, outline or label. Owned by its billboard renderer's
// list and attached to the node; it leaves the list when the node goes.
class BillboardRenderInstance : public Model::Base::DocumentNodeExtension
{
public:
    BillboardRenderInstance(BillboardRenderer& owner, Model::Base::Object& node, BillboardKind billboardKind);
    ~BillboardRenderInstance() override;

    void OnNodeDetached(Model::Base::DocumentNode* node) override;
    void OnNodeNotified(Model::Base::DocumentNode*, const Model::Base::Change&) override {}
    void OnChildNotified(Model::Base::DocumentNode*, const Model::Base::Change&) override {}

    BillboardKind billboardKind;
    Model::Base::Object* node;
    BillboardRenderer& owner;
};

// The project's 2D layer: its instances in creation order and the buffers it draws them through.
class BillboardRenderer : public Core::ReferenceCounted
{
public:
    BillboardRenderer();
    ~BillboardRenderer() override;

    // Keeps both and makes the four buffers (plain, wide, plain, wide lines) and the primitive renderer.
    void Setup(Renderer* renderer, RenderResources* resources);
    // Appends an instance and attaches it to the node.
    BillboardRenderInstance* Add(Model::Base::Object& node, BillboardKind kind);
    // Takes the instance out of the list and deletes it; nothing for one that is not listed.
    void Remove(BillboardRenderInstance* instance);

    const std::vector<std::unique_ptr<BillboardRenderInstance>>& GetInstances() const { return instances; }
    bool IsSetUp() const { return primitiveRenderer != nullptr; }

private:
    Renderer* renderer = nullptr;
    RenderResources* resources = nullptr;
    std::vector<std::unique_ptr<BillboardRenderInstance>> instances;
    Core::Types::Ref<UI::Support::PrimitiveBuffer> buffers[4];
    Core::Types::Ref<PrimitiveRenderer> primitiveRenderer;
};

} // namespace UI::Gx
