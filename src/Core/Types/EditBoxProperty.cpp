/*
 * Runs one in-place edit from opening the box to closing it. BeginInlineEdit makes, places and
 * fills the box and remembers the host. A successful commit, a cancel or an abandon then ends in
 * EndInlineEdit, which clears that state and tells the host.
 */
#include "Core/Types/EditBoxProperty.h"

#include "Core/Types/Composite/Rectangle.h"
#include "Platform/Windowing/Window.h"

namespace Core::Types
{

bool EditBoxProperty::BeginInlineEdit(InlineEditingHost& host, const Composite::Rectangle& cell)
{
    // Closes an edit still open, whose box and host would otherwise be overwritten below.
    EndInlineEdit();
    Windows::Controls::EditBox* box = MakeEditBox(host.GetInlineEditingWindow());
    if (box == nullptr)
        return false;
    editBox = box;
    PlaceEditor(*box, cell);
    FillEditBox(*box);
    editingHost = &host;
    return true;
}

void EditBoxProperty::EndInlineEdit()
{
    if (editBox == nullptr)
        return;
    Windows::Controls::EditBox* closing = editBox;
    InlineEditingHost* told = editingHost;
    // Cleared before the window goes, so a nested call returns at the null test above and the host
    // is told once.
    editBox = nullptr;
    editingHost = nullptr;
    closing->closing = true;
    Platform::Windowing::DestroyWindow(closing->handle);
    if (told != nullptr)
        told->OnInlineEditEnded(*this);
}

void EditBoxProperty::OnEditCancel(Windows::Controls::EditBox*)
{
    EndInlineEdit();
}

void EditBoxProperty::OnEditChanged(Windows::Controls::EditBox*) {}

bool EditBoxProperty::OnEditCommitted(Windows::Controls::EditBox* box, bool)
{
    if (box == nullptr || box != editBox)
        return false;
    if (!TakeEditBox(*box))
        return false;
    EndInlineEdit();
    return true;
}

void EditBoxProperty::OnEditValidityChanged(Windows::Controls::EditBox*, std::uint32_t) {}

void EditBoxProperty::OnEditAbandoned(Windows::Controls::EditBox*)
{
    EndInlineEdit();
}

} // namespace Core::Types
