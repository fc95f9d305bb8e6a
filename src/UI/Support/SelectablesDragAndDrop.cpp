/*
 * Gathers a project's selected objects into a drag, and gives windows that accept no drop their
 * standard answers to one. The drag only points at the objects, while the refusal side needs just
 * a project, whose highlights it clears when a drag leaves.
 */
#include "UI/Support/SelectablesDragAndDrop.h"

#include "Model/Base/Project/HighlightMarking.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Objects/Selectable.h"

#include <new>

namespace UI::Support
{

std::unique_ptr<SelectablesDragAndDrop> SelectablesDragAndDrop::Create(Model::Base::Project& project)
{
    std::unique_ptr<SelectablesDragAndDrop> drag(new (std::nothrow) SelectablesDragAndDrop(&project));
    if (!drag)
        return nullptr;
    Model::Base::Document::ReadScope read(&project);
    for (std::size_t i = 0; i < project.Objects.GetCount(); ++i)
    {
        Model::Base::Selectable* object = project.Objects[i];
        // Empty list entries are skipped. When Add fails, the partly filled drag is destroyed on
        // return, so a caller never gets an incomplete selection.
        if (object && object->IsSelected() && !drag->objects.Add(object))
            return nullptr;
    }
    return drag;
}

SelectablesDragAndDrop::~SelectablesDragAndDrop()
{
    objects.Clear();
}

int SelectablesDropRefusal::OnDragOver(Core::Windows::DragAndDrop*, int, int) const
{
    return Core::Windows::DragEffects::Refused;
}

void SelectablesDropRefusal::OnDrop(Core::Windows::DragAndDrop*, int, int) const {}

void SelectablesDropRefusal::OnDragLeave() const
{
    if (project)
        Model::Base::Highlight::ClearAll(*project);
}

} // namespace UI::Support
