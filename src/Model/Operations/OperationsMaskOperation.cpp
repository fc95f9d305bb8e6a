/*
 * Builds up the caller's mask during one walk: entering and leaving selectables keeps the depth by
 * which the visits tell top-level items from nested ones, and each visited object adds its own
 * operations.
 */
#include "Model/Operations/OperationsMaskOperation.h"

#include "Model/Base/Objects/Group.h"
#include "Model/Base/Objects/Object.h"

namespace Model::Operations
{

bool GetSelectionOperationsMaskOperation::EnterSelectable(Model::Base::Selectable*)
{
    ++depth;
    return true;
}

void GetSelectionOperationsMaskOperation::LeaveSelectable(Model::Base::Selectable*)
{
    --depth;
}

bool GetSelectionOperationsMaskOperation::EnterGroup(Model::Base::Group* group)
{
    const std::size_t members = group->Members.GetCount();
    const std::size_t selected =
        group->Members.Count([](const Model::Base::Selectable* member) { return member->IsSelected(); });
    // Only direct members count: 2 of 5 selected sets both bytes; 0 of 5, 5 of 5 or an empty group
    // sets neither.
    if (selected != 0 && selected != members)
    {
        mask.Set(PartlySelectedGroup);
        mask.Set(PartlySelectedGroupToo);
    }
    return true;
}

void GetSelectionOperationsMaskOperation::VisitGroup(Model::Base::Group*)
{
    if (depth == 1)
    {
        ++count;
        mask.Set(Model::Base::OperationsMask::Ungroup);
    }
}

void GetSelectionOperationsMaskOperation::VisitObject(Model::Base::Object* object)
{
    if (depth == 1)
        ++count;
    object->GetOperationsMask(mask);
}

} // namespace Model::Operations
