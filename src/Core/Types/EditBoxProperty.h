#pragma once

#include "Core/Types/Property.h"
#include "Core/Windows/Controls/EditBox.h"

#include <cstdint>

namespace Core::Types
{

// What the text, integer and expression kinds share: each is edited in place in an edit box, as the box's
// handler. BeginInlineEdit opens the kind's box over the cell with the value in it; Return, or the focus going
// with a valid text, commits through the kind (a text the kind refuses keeps the editor on Return and abandons it
// on focus loss); Escape, and the focus going with an invalid text, abandon the edit.
class EditBoxProperty : public Property, public Windows::Controls::EditBoxHandler
{
public:
    bool BeginInlineEdit(InlineEditingHost& host, const Composite::Rectangle& cell) override;
    // Marks the editor as closing (so that losing the focus commits nothing), destroys it and tells the host.
    void EndInlineEdit() override;
    Windows::Controls::EditBox* GetEditBox() const { return editBox; }

    void OnEditCancel(Windows::Controls::EditBox* box) override;
    void OnEditChanged(Windows::Controls::EditBox* box) override;
    bool OnEditCommitted(Windows::Controls::EditBox* box, bool byReturn) override;
    void OnEditValidityChanged(Windows::Controls::EditBox* box, std::uint32_t error) override;
    void OnEditAbandoned(Windows::Controls::EditBox* box) override;

protected:
    EditBoxProperty(const String& name, PropertyHandler* handler) : Property(name, handler, false) {}

    // The kind's edit box, a child of the window, with this property as its handler; null when it cannot be made.
    virtual Windows::Controls::EditBox* MakeEditBox(Windows::WindowHandle window) = 0;
    // Puts the value into the box (once it lies over the cell).
    virtual void FillEditBox(Windows::Controls::EditBox& box) = 0;
    // Takes what the box holds; false when the kind refuses it.
    virtual bool TakeEditBox(Windows::Controls::EditBox& box) = 0;

private:
    Windows::Controls::EditBox* editBox = nullptr;
    InlineEditingHost* editingHost = nullptr;
};

} // namespace Core::Types
