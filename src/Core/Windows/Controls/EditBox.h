#pragma once

#include "Core/ReferenceCounted.h"
#include "Core/Types/Composite/Vector.h"
#include "Core/Types/Ref.h"
#include "Core/Types/String.h"
#include "Core/Windows/SubClassWindow.h"

#include <cstdint>

namespace Platform::Windowing
{
struct KeyEvent;
}

namespace Core::Windows::Controls
{

class EditBox;

// The owner of an edit box, told of what the user does with it.
class EditBoxHandler
{
public:
    virtual ~EditBoxHandler() = default;
    // Escape pressed.
    virtual void OnEditCancel(EditBox* box) = 0;
    // A typed character was accepted.
    virtual void OnEditChanged(EditBox* box) = 0;
    // Return pressed with valid text (byReturn true) or the focus lost (false); returns whether the text is taken.
    virtual bool OnEditCommitted(EditBox* box, bool byReturn) = 0;
    // Expression mode: the validation result changed (0 = valid).
    virtual void OnEditValidityChanged(EditBox* box, std::uint32_t error) = 0;
    // The focus went while the text was invalid or the commit was refused.
    virtual void OnEditAbandoned(EditBox* box) = 0;
};

// Another checker of an edit box's text than an expression kind.
class EditBoxValidator : public ReferenceCounted
{
public:
    // The characters that may be typed next.
    virtual void GetAllowedCharacters(Types::String& characters) = 0;
    virtual bool IsValid(const Types::String& text) = 0;
};

// A single-line edit box that filters what is typed, validates it and tells its handler about commits and
// cancels.
class EditBox : public SubClassWindow
{
public:
    // Flags of the creation functions.
    static constexpr std::uint32_t SunkenEdge = 0x1;
    static constexpr std::uint32_t ReadOnly = 0x2;

    static EditBox* Create(WindowHandle parent, EditBoxHandler* handler, std::uint32_t flags, int x, int y, int width,
                           int height);
    // An integers-only box at the default position, 500 x 20.
    static EditBox* Create(WindowHandle parent, EditBoxHandler* handler, std::uint32_t flags);
    // A box whose text is an expression of a value kind, at the default position, 500 x 20.
    static EditBox* CreateNumeric(WindowHandle parent, EditBoxHandler* handler, int valueKind, std::uint32_t flags);

    // Sets the text and selects all of it.
    void SetText(const Types::String& text);
    void SetNumber(float value);
    void SetInteger(int value);
    // The text read as a decimal integer: leading blanks and a sign allowed, 0 without a number; values beyond
    // the int range give its nearest end.
    int GetInteger() const;
    Types::Composite::Vector2i GetPreferredSize() const;

    std::intptr_t WindowProc(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;

    EditBoxHandler* handler = nullptr;
    bool expressionMode = false;
    int valueKind = 0;
    std::uint32_t expressionError = 0;
    Types::Ref<EditBoxValidator> validator;
    bool invalid = false;
    bool integersOnly = false;
    // Set by an owner that destroys the box itself: the focus loss then commits nothing.
    bool closing = false;

    // Whether the text is drawn as invalid (red) by the lists that host the box.
    bool IsInvalid() const { return expressionError != 0 || (validator && invalid); }

private:
    static EditBox* Make(WindowHandle parent, EditBoxHandler* handler, std::uint32_t flags, int x, int y, int width,
                         int height);
    // Return commits, Escape cancels; typed characters are filtered by the expression kind, the validator or the
    // integers-only rule before the box takes them.
    std::intptr_t HandleKey(const Platform::Windowing::KeyEvent& key, std::uint32_t message, std::uintptr_t wParam,
                            std::intptr_t lParam);
    bool TextPasses();
    void Revalidate();
};

} // namespace Core::Windows::Controls
