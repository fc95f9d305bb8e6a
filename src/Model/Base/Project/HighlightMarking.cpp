#include "Model/Base/Project/HighlightMarking.h"

#include "Model/Base/Objects/Object.h"
#include "Model/Base/Project/Project.h"

namespace Model::Base
{

namespace
{

// Groups and objects other than the registrants (labels and measure handles, which belong to a host object).
bool IsPlacedThing(const Selectable& selectable)
{
    if (selectable.GetSelectableKind() == Selectable::GroupKind)
        return true;
    const auto* object = dynamic_cast<const Object*>(&selectable);
    return object && object->GetKind() != Object::Kind::Registrant;
}

// The object kinds that a mark misses unless every kind is asked for: the things that are not part of the rig,
// which selections leave out in the same way.
bool IsMarkedOnlyOnRequest(const Selectable& selectable)
{
    const auto* object = dynamic_cast<const Object*>(&selectable);
    return object && object->IsSpecialKind();
}

} // namespace

namespace Highlight
{

bool GetVisitor::EnterSelectable(Selectable* selectable)
{
    if (selectable->IsHighlighted())
    {
        ++highlighted;
        if (IsPlacedThing(*selectable))
            ++highlightedObjects;
    }
    return true;
}

bool SetVisitor::EnterSelectable(Selectable* selectable)
{
    selectable->Highlighted.Set(value, false);
    return true;
}

bool HasAny(Project& project)
{
    GetVisitor visitor;
    project.Accept(visitor, false);
    return visitor.highlighted != 0;
}

bool HasSeveralObjects(Project& project)
{
    GetVisitor visitor;
    project.Accept(visitor, false);
    return visitor.highlightedObjects > 1;
}

void ClearAll(Project& project)
{
    Document::ChangeScope change(&project);
    SetVisitor visitor(false);
    project.Accept(visitor, false);
}

} // namespace Highlight

namespace Marking
{

bool SetVisitor::EnterSelectable(Selectable* selectable)
{
    selectable->Marked.Set(value && (everyKind || !IsMarkedOnlyOnRequest(*selectable)), false);
    return true;
}

bool AllVisitor::EnterSelectable(Selectable* selectable)
{
    if (function)
        function(*selectable);
    return true;
}

void SelectMarked(Selectable& selectable)
{
    selectable.SetSelected(selectable.IsMarked());
    selectable.Marked.Set(false, false);
}

} // namespace Marking

} // namespace Model::Base
