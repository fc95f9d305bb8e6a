#pragma once

// Shared by the fixture housing, part and accessory tests: box bounds of a body model or of a run of its
// triangles, and a comparison of bounds with a tolerance.

#include "Core/Types/Composite/Extent.h"
#include "Core/Types/Composite/Vector.h"
#include "Model/Base/Geometry/BodyModel.h"
#include "Model/Base/Geometry/BodyModelStore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace FixtureBodyTesting
{

using Core::Types::Composite::Extent;
using Core::Types::Composite::Vector3f;

struct Box
{
    Vector3f min;
    Vector3f max;
};

// Bounds of the corners of triangles first .. first + count - 1 (all of them by default).
inline Extent TriangleBounds(const Model::Base::BodyModel& model, std::uint32_t first = 0,
                             std::uint32_t count = std::numeric_limits<std::uint32_t>::max())
{
    Extent extent;
    const auto& positions = model.GetPositions();
    for (std::uint32_t t = first; t < model.TriangleCount() && t - first < count; ++t)
        for (std::uint32_t k = 0; k < 3; ++k)
            extent.Include(positions[3 * t + k]);
    return extent;
}

inline void ExpectBox(const Extent& extent, const Box& expected, float tolerance = 1e-5f)
{
    ASSERT_TRUE(extent.Valid);
    EXPECT_NEAR(extent.Min.x, expected.min.x, tolerance);
    EXPECT_NEAR(extent.Min.y, expected.min.y, tolerance);
    EXPECT_NEAR(extent.Min.z, expected.min.z, tolerance);
    EXPECT_NEAR(extent.Max.x, expected.max.x, tolerance);
    EXPECT_NEAR(extent.Max.y, expected.max.y, tolerance);
    EXPECT_NEAR(extent.Max.z, expected.max.z, tolerance);
}

inline void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The model of a body's handle; fails the test without one.
inline const Model::Base::BodyModel& ModelOf(const Core::Types::Ref<Model::Base::StoredBodyModel>& handle)
{
    if (handle && handle->GetModel())
        return *handle->GetModel();
    ADD_FAILURE() << "the body has no model";
    static const Core::Types::Ref<Model::Base::BodyModel> empty(new Model::Base::BodyModel());
    return *empty;
}

} // namespace FixtureBodyTesting
