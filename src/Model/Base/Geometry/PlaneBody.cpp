/*
 * Gives a body the mesh of a flat rectangle, reusing the project's stored model when there is one.
 * The key is hashed from the seed and the size and looked up in the store; a miss builds the quad
 * and inserts it under that key before the body receives the handle. A null body ends the call
 * before the store is touched.
 */
#include "Model/Base/Geometry/PlaneBody.h"

#include "Core/SuperFastHash.h"
#include "Model/Base/Geometry/Body.h"
#include "Model/Base/Geometry/BodyModelBuilder.h"
#include "Model/Base/Document/ProjectServices.h"

namespace Model::Base
{

using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector3f;

std::int32_t GetPlaneBodyKey(std::uint32_t seed, float width, float depth)
{
    // Both calls carry on one state, so the order width, then depth is part of the key: 2 x 3 and
    // 3 x 2 are different input.
    std::uint32_t state = seed;
    Core::SuperFastHash(state, &width, sizeof width);
    Core::SuperFastHash(state, &depth, sizeof depth);
    return static_cast<std::int32_t>(state);
}

void BuildPlaneBody(Document* document, Body* body, std::uint32_t seed, float width, float depth)
{
    if (!body)
        return;
    const std::int32_t key = GetPlaneBodyKey(seed, width, depth);
    Document* project = document;
    BodyModelStore* store = ProjectServices::BodyModelStoreOf(project);
    Core::Types::Ref<StoredBodyModel> handle = StoredBodyModel::Lookup(key, store);
    if (!handle)
    {
        BodyModelBuilder builder(ProjectServices::ImageStoreOf(project));
        const float w = width / 2, d = depth / 2;
        const Vector2f zero;
        // (-w, -d), (w, -d), (w, d) and (w, d), (-w, d), (-w, -d); edge bits 3 on each hide the diagonal.
        builder.AddQuad(Vector3f(-w, 0, -d), Vector3f(w, 0, -d), Vector3f(w, 0, d), Vector3f(-w, 0, d), zero, zero,
                        zero, zero, 3 | (3 << 2));
        handle = StoredBodyModel::Insert(key, builder.Build(), store);
    }
    body->BodyModel.Set(handle, false);
}

} // namespace Model::Base
