#pragma once

// A venue to run operations over: a project with boxes (objects of any kind whose box is a cube of a given half
// size about their origin), groups, layers and helpers that place and select them.

#include "Core/Types/Composite/Extent.h"
#include "Core/Types/Composite/Matrix4f.h"
#include "Model/Base/Objects/Annotation.h"
#include "Model/Base/Document/DocumentNodeProperty.h"
#include "Model/Base/Objects/Group.h"
#include "Model/Base/Settings/Layer.h"
#include "Model/Base/Fixtures/LightingFixture.h"
#include "Model/Base/Objects/Object.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Document/ProjectVisitor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

namespace OperationsTesting
{

using namespace Model::Base;
using Core::Types::Composite::Extent;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;

// The box of the cube of half size h about the origin under the matrix; none for a half size below 0.
inline Extent CubeExtent(const Matrix4f& world, float half)
{
    Extent extent;
    if (half < 0.0f)
        return extent;
    for (float x : {-half, half})
        for (float y : {-half, half})
            for (float z : {-half, half})
                extent.Include(Matrix4f::TransformPoint(world, Vector3f(x, y, z)));
    return extent;
}

// A cube of half size h about the object's origin, under the matrix and the placement.
class Box : public Object
{
public:
    static constexpr std::int32_t Type = 0x7D0000;

    Box(Document* document, Kind kind, std::string name, float half)
        : Object(kind, true, document, Type), name(std::move(name)), half(half)
    {
    }

    Selectable* Clone(Document* target) const override
    {
        auto* copy = new Box(target, GetKind(), name, half);
        copy->CopyObjectProperties(*this);
        return copy;
    }
    Extent GetExtent(std::int32_t, const Matrix4f& matrix, std::int32_t, std::uint32_t, const Model::Plots::PlotStyle*,
                     const TextMetrics*) const override
    {
        return CubeExtent(matrix * Transformation.Get(), half);
    }

    Vector3f Position() const
    {
        const Matrix4f& m = Transformation.Get();
        return {m[12], m[13], m[14]};
    }

    std::string name;
    // Below 0: no box at all.
    float half;
};

// A label of a host; it has no box.
class Label : public Annotation
{
public:
    explicit Label(Object* host) : Annotation(host, 1.0f, false) {}
    Extent GetLabelExtent(std::int32_t, const Matrix4f&, std::int32_t, std::uint32_t, const Model::Plots::PlotStyle*,
                          const TextMetrics*, const Matrix4f&) const override
    {
        return {};
    }
};

// A box with two labels, which the walk reaches after the box.
class Sign : public Box
{
public:
    static constexpr std::uint32_t FirstLabelId = Type + 1;
    static constexpr std::uint32_t SecondLabelId = Type + 2;

    Sign(Document* document, std::string name) : Box(document, Kind::Symbol, std::move(name), 0.5f)
    {
        first.Set(new Label(this), false);
        second.Set(new Label(this), false);
    }
    bool AcceptChildren(ProjectVisitor& visitor) override
    {
        const bool passes = Box::AcceptChildren(visitor);
        first.Get()->Traverse(visitor);
        second.Get()->Traverse(visitor);
        return passes;
    }

    DocumentNodeProperty<Label> first{this, FirstLabelId};
    DocumentNodeProperty<Label> second{this, SecondLabelId};
};

// A lighting fixture whose box is a cube of a given half size about its origin (below 0: none).
class BoxedFixture : public LightingFixture
{
public:
    BoxedFixture(Document* document, float half, std::int32_t type = FixedFixture)
        : LightingFixture(document, type), half(half)
    {
    }
    Extent GetExtent(std::int32_t, const Matrix4f& matrix, std::int32_t, std::uint32_t, const Model::Plots::PlotStyle*,
                     const TextMetrics*) const override
    {
        return CubeExtent(matrix * Transformation.Get(), half);
    }

    float half;
};

inline Matrix4f At(const Vector3f& p)
{
    return Matrix4f::Translation(p);
}

inline void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

inline Vector3f PositionOf(const Object& object)
{
    const Matrix4f& m = object.Transformation.Get();
    return {m[12], m[13], m[14]};
}

struct Venue
{
    Venue() : owner(Project::Create(nullptr)), project(*owner) {}

    // A box placed at p, in the group or at the top level; added without undo.
    Box* Add(const std::string& name, const Vector3f& p = {}, Group* into = nullptr, float half = 0.5f,
             Object::Kind kind = Object::Kind::Static)
    {
        auto* box = new Box(&project, kind, name, half);
        *box->Transformation.GetValuePointer() = At(p);
        Place(box, into);
        return box;
    }
    template <typename T> T* Place(T* node, Group* into = nullptr)
    {
        if (into)
            into->Members.AddWithoutUndo(node);
        else
            project.Objects.AddWithoutUndo(node);
        return node;
    }
    Group* AddGroup(Group* into = nullptr) { return Place(new Group(&project), into); }
    Layer* AddLayer()
    {
        auto* layer = new Layer(&project);
        project.Layers.AddWithoutUndo(layer);
        return layer;
    }
    // Selects the nodes (only them, not their members), in order.
    void Select(std::initializer_list<Selectable*> nodes)
    {
        for (Selectable* node : nodes)
            node->SetSelected(true);
    }

    std::unique_ptr<Project> owner;
    Project& project;
};

} // namespace OperationsTesting
