#pragma once

#include "Model/Base/Library/Material.h"
#include "Model/Base/Objects/Object.h"
#include "Model/Base/Document/ProjectVisitor.h"

namespace Model::Base
{

// What the classes with an owned label (and material) share of selecting and walking them.

// With withLabel the label (when there is one) is selected or deselected first, then the object.
inline void SetSelectedWithLabel(Object& object, bool selected, bool withLabel, Selectable* label)
{
    if (withLabel && label)
        label->SetSelected(selected);
    object.Object::SetSelected(selected);
}

// The owned material when the whole project is in scope and the filter passes the object, then the label's walk
// unless only objects are in scope (whatever the filter says of the object); the filter's verdict on the object.
inline bool AcceptMaterialAndLabel(Object& object, ProjectVisitor& visitor, const MaterialProperty& material,
                                   Selectable* label)
{
    const bool passes = visitor.PassesFilter(&object);
    if (visitor.scope == ProjectVisitor::ScopeProject && passes)
        material.Accept(visitor);
    if (label &&
        (visitor.scope == ProjectVisitor::ScopeProject || visitor.scope == ProjectVisitor::ScopeObjectsAndViews))
        label->Traverse(visitor);
    return passes;
}

} // namespace Model::Base
