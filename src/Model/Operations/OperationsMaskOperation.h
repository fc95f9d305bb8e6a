#pragma once

#include "Model/Base/Document/OperationsMask.h"
#include "Model/Base/Document/ProjectVisitor.h"

#include <cstdint>

namespace Model::Operations
{

// Fills an operations mask from the visited objects (Object::GetOperationsMask) and sets the bytes that only a
// walk over the whole selection can tell: 18 when a group is among the top-level items, 73 and 77 when an
// entered group has some but not all of its direct members selected. It counts the top-level items (depth 1:
// a selectable of the object list) so that the caller can set byte 16 for more than one.
class GetSelectionOperationsMaskOperation : public Model::Base::ProjectVisitor
{
public:
    // Set by the query for a group with some but not all direct members selected.
    static constexpr int PartlySelectedGroup = 73;
    static constexpr int PartlySelectedGroupToo = 77;

    GetSelectionOperationsMaskOperation(Model::Base::OperationsMask& mask, std::int32_t filter)
        : ProjectVisitor(filter, ScopeObjectsAndViews), mask(mask)
    {
    }

    bool EnterSelectable(Model::Base::Selectable* selectable) override;
    void LeaveSelectable(Model::Base::Selectable* selectable) override;
    bool EnterGroup(Model::Base::Group* group) override;
    void VisitGroup(Model::Base::Group* group) override;
    void VisitObject(Model::Base::Object* object) override;

    Model::Base::OperationsMask& mask;
    std::int32_t depth = 0;
    std::int32_t count = 0;
};

} // namespace Model::Operations
