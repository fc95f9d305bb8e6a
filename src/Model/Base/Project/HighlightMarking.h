#pragma once

#include "Model/Base/Document/ProjectVisitor.h"

#include <cstdint>
#include <functional>

namespace Model::Base
{

class Project;
class Selectable;

// The highlighted flag of every selectable (what the pointer or an operation points at), queried and cleared
// over a whole project. Each visitor passes every selectable and walks the widest scope, so the cameras of the
// simulator views are counted and cleared too.
namespace Highlight
{

// Counts the highlighted selectables, and among them the groups and the objects that are not annotations or
// measure handles (kind Registrant).
class GetVisitor : public ProjectVisitor
{
public:
    GetVisitor() : ProjectVisitor(FilterAll, ScopeProject) {}
    bool EnterSelectable(Selectable* selectable) override;

    std::uint32_t highlighted = 0;
    std::uint32_t highlightedObjects = 0;
};

// Sets every selectable's highlighted flag to the value, without undo steps.
class SetVisitor : public ProjectVisitor
{
public:
    explicit SetVisitor(bool value) : ProjectVisitor(FilterAll, ScopeProject), value(value) {}
    bool EnterSelectable(Selectable* selectable) override;

    bool value;
};

// Whether any selectable of the project is highlighted.
bool HasAny(Project& project);
// Whether more than one highlighted selectable is a group or an object that is not a Registrant.
bool HasSeveralObjects(Project& project);
// Clears every highlight inside one change of the project (joining the calling thread's change), without undo
// steps.
void ClearAll(Project& project);

} // namespace Highlight

// The marked flag, with which operations tag the selectables they have just made (a cross-project copy marks the
// copies) and which the views' placing actions turn into the selection.
namespace Marking
{

// Sets the marked flag of every selectable it enters to the value, without undo steps, and goes on into the
// children. Cameras, smoke, report items, focus planes and reflection planes are given false instead unless
// everyKind is set (a copy marks every node of every kind it made).
class SetVisitor : public ProjectVisitor
{
public:
    SetVisitor(bool value, bool everyKind) : ProjectVisitor(FilterAll, ScopeProject), value(value), everyKind(everyKind)
    {
    }
    bool EnterSelectable(Selectable* selectable) override;

    bool value;
    bool everyKind;
};

// Calls the function with every selectable it enters.
class AllVisitor : public ProjectVisitor
{
public:
    explicit AllVisitor(std::function<void(Selectable&)> function)
        : ProjectVisitor(FilterAll, ScopeProject), function(std::move(function))
    {
    }
    bool EnterSelectable(Selectable* selectable) override;

    std::function<void(Selectable&)> function;
};

// For AllVisitor: selects the selectable when it is marked and deselects it otherwise (SetSelected, which stamps
// a new selection number when selecting), then clears its mark without an undo step.
void SelectMarked(Selectable& selectable);

} // namespace Marking

} // namespace Model::Base
