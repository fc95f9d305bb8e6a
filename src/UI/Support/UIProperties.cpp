/*
 * Implements the cell editors that show and change document node properties inside a property list
 * or table. Values are not cached: drawing, measuring and sorting fetch the value from the node
 * under a read scope, so a notification from the node's trigger is enough to bring a cell up to
 * date. Edits made in the cell go through Commit with recording on, while copying from another
 * cell passes on the caller's record flag. Copying and comparing first test with dynamic_cast that
 * the other editor is of a matching kind; a mismatch copies nothing and compares as equal.
 */
#include "UI/Support/UIProperties.h"

#include "Model/Base/Project/Project.h"
#include "Platform/Paint/Paint.h"
#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/Window.h"
#include "UI/Support/ApplicationServices.h"

#include <algorithm>
#include <span>

namespace UI::Support
{

using Core::Types::String;
using Core::Types::Composite::Rectangle;
namespace Native = Platform::Windowing;

String TranslatePhrase(const char16_t* section, const char16_t* phrase)
{
    // An empty translation counts as a missing one, so a caller gets the key itself rather than a
    // blank text.
    if (const ApplicationServices* services = ApplicationServices::Get())
    {
        String text = services->Translate(String(section), String(phrase));
        if (!text.IsEmpty())
            return text;
    }
    return String(phrase);
}

void SelectComboBoxItem(Core::Windows::Controls::ComboBox& box, int index)
{
    Native::Controls::ComboBox::SetCurrentSelection(box.GetComboBox().handle, index);
}

void DropComboBoxList(Core::Windows::Controls::ComboBox& box)
{
    // BeginInlineEdit calls this last, once the items are filled and the host is stored, so that
    // an edit ended from the open list finds both in place.
    Native::Controls::ComboBox::ShowDropDown(box.GetComboBox().handle, true);
}

namespace
{
// A plain single-line box at the default position, 500 x 20.
Core::Windows::Controls::EditBox* CreatePlainEditBox(Core::Windows::WindowHandle host,
                                                     Core::Windows::Controls::EditBoxHandler* handler)
{
    return Core::Windows::Controls::EditBox::Create(host, handler, 0, Native::DefaultPosition, Native::DefaultPosition,
                                                    500, 20);
}
} // namespace

// ---- NodePropertyBinding ----

NodePropertyBinding::NodePropertyBinding(Core::Types::Property& editor, Model::Base::DocumentNode* node,
                                         std::uint32_t propertyId)
    : editor(editor), node(node), propertyIds{propertyId},
      trigger(new Model::Base::DocumentNodePropertiesTrigger(this, std::span<const std::uint32_t>(propertyIds)))
{
    // The trigger keeps the address of this object and of propertyIds, which is why the class
    // cannot be copied and why propertyIds has to stay declared before trigger: members are
    // initialised in that order. With a null node the trigger exists but is attached to nothing.
    if (node != nullptr)
        trigger->Attach(node);
}

NodePropertyBinding::~NodePropertyBinding()
{
    // Detaching comes before the members go, since the trigger still points at this handler and
    // its ids. The test mirrors the one in the constructor.
    if (node != nullptr)
        trigger->Detach(node);
}

void NodePropertyBinding::HandleTrigger(const Model::Base::DocumentTrigger*, bool)
{
    // Undo and redo need no case of their own, as the editor fetches the value anew when it is
    // next shown.
    editor.NotifyChanged();
}

// ---- CheckBoxUIProperty ----

CheckBoxUIProperty::CheckBoxUIProperty(const String& name, Model::Base::DocumentProperty<bool>& property, bool fillCell,
                                       Core::Types::PropertyHandler* handler)
    : Property(name, handler, false), ProxiedProperty(NodePropertyBinding::DocumentOf(property.GetOwner())),
      property(property), fillCell(fillCell), binding(*this, property.GetOwner(), property.GetPropertyId())
{
}

bool CheckBoxUIProperty::GetValue() const
{
    Model::Base::Document::ReadScope read(document);
    return property.Get();
}

int CheckBoxUIProperty::MeasureValue(const Core::Windows::PaintContext&, int rowHeight)
{
    return rowHeight;
}

Rectangle CheckBoxUIProperty::GetBoxRectangle(const Rectangle& cell) const
{
    if (fillCell)
        return cell;
    // The shorter side decides, and a spare height is split above and below. A cell at left 10,
    // top 40, 12 wide and 20 high gives side 12 and top 44, so the box covers 10 to 21 across and
    // 44 to 55 down; the - 1 is there because both edges are inclusive.
    const int side = std::min(cell.GetWidth(), cell.GetHeight());
    const int top = cell.Top + (cell.GetHeight() - side) / 2;
    return Rectangle{cell.Left, top, cell.Left + side - 1, top + side - 1, true};
}

void CheckBoxUIProperty::DrawValue(const Core::Windows::PaintContext& context, const Rectangle& cell, int, bool, bool,
                                   bool disabled)
{
    Platform::Paint::Canvas* canvas = context.deviceContext;
    const Rectangle square = GetBoxRectangle(cell);
    // Below four pixels the inset box has no room for a mark, so the cell stays empty.
    if (canvas == nullptr || square.GetWidth() < 4 || square.GetHeight() < 4)
        return;
    using Platform::Paint::SystemColor;
    // A sunken box a pixel inside the square, as the standard check-box frame draws it.
    const Platform::Paint::Rect box{square.Left + 1, square.Top + 1, square.Right, square.Bottom};
    canvas->FillRect(box, disabled ? SystemColor::ButtonFace : SystemColor::Window);
    canvas->FrameRect(box, Platform::Paint::GetSystemColor(disabled ? SystemColor::GrayText : SystemColor::WindowText));
    // The frame is already drawn here, so a false value leaves an empty box.
    if (!GetValue())
        return;
    // The mark: a short stroke down to the lower third and a long one up to the right, three pixels thick.
    const Platform::Paint::Rgb ink =
        Platform::Paint::GetSystemColor(disabled ? SystemColor::GrayText : SystemColor::WindowText);
    // All points are fractions of the box, so the mark scales with the row. In a box 18 wide and
    // high, measured from its top left corner, the stroke starts at (4, 9), turns at (7, 12) and
    // ends at (13, 4).
    const int width = box.Width(), height = box.Height();
    const int x0 = box.left + width / 4, y0 = box.top + height / 2;
    const int x1 = box.left + width * 2 / 5, y1 = box.top + height * 3 / 4 - 1;
    const int x2 = box.left + width * 3 / 4, y2 = box.top + height / 4;
    // The thickness comes from drawing both strokes three times, shifted by -1, 0 and 1 pixels
    // vertically.
    for (int thickness = -1; thickness <= 1; ++thickness)
    {
        canvas->Line(x0, y0 + thickness, x1, y1 + thickness, ink);
        canvas->Line(x1, y1 + thickness, x2, y2 + thickness, ink);
    }
}

bool CheckBoxUIProperty::BeginInlineEdit(InlineEditingHost&, const Rectangle&)
{
    // The old value is read inside the committed change, so the negation applies to what the
    // document holds then and not to what the cell last drew.
    Commit([this] { property.Set(!property.Get(), true); });
    return false;
}

int CheckBoxUIProperty::CompareValue(const Core::Types::Property& other) const
{
    const auto* same = dynamic_cast<const CheckBoxUIProperty*>(&other);
    return same == nullptr ? 0 : Order(GetValue(), same->GetValue());
}

void CheckBoxUIProperty::CopyValueFrom(ProxiedProperty& other, bool record)
{
    // The source is read through its GetValue, which takes the read scope of the source's own
    // document.
    if (auto* same = dynamic_cast<CheckBoxUIProperty*>(&other))
        property.Set(same->GetValue(), record);
}

// ---- StringUIProperty ----

StringUIProperty::StringUIProperty(const String& name, Model::Base::DocumentProperty<String>& property,
                                   Core::Types::PropertyHandler* handler, bool readOnly)
    : EditBoxUIProperty(name, handler, readOnly, property.GetOwner(), property.GetPropertyId()), property(property)
{
}

void StringUIProperty::SetValue(const String& value, bool record)
{
    property.Set(value, record);
}

Core::Windows::Controls::EditBox* StringUIProperty::CreateEditBox(Core::Windows::WindowHandle host)
{
    return CreatePlainEditBox(host, this);
}

bool StringUIProperty::ParseEditText(Core::Windows::Controls::EditBox& box, String& value)
{
    // Every text is accepted, an empty one included, so ending the edit with a commit always
    // writes.
    value = String::FromUtf8(Native::GetWindowText(box.handle));
    return true;
}

String StringUIProperty::FormatValue() const
{
    Model::Base::Document::ReadScope read(document);
    return property.Get();
}

int StringUIProperty::CompareWith(const EditBoxUIProperty& other) const
{
    // Each FormatValue call takes and releases its own read scope; the comparison itself works on
    // the two copies.
    return String::CompareNatural(FormatValue(), other.FormatValue());
}

void StringUIProperty::CopyValueFrom(ProxiedProperty& other, bool record)
{
    if (auto* same = dynamic_cast<StringUIProperty*>(&other))
        property.Set(same->FormatValue(), record);
}

// ---- Int32UIProperty ----

Int32UIProperty::Int32UIProperty(const String& name, Model::Base::DocumentProperty<std::int32_t>& property,
                                 std::int32_t minimum, std::int32_t maximum, Core::Types::PropertyHandler* handler,
                                 bool readOnly)
    : EditBoxUIProperty(name, handler, readOnly, property.GetOwner(), property.GetPropertyId()), property(property),
      minimum(minimum), maximum(maximum)
{
}

std::int32_t Int32UIProperty::GetValue() const
{
    Model::Base::Document::ReadScope read(document);
    return property.Get();
}

void Int32UIProperty::SetValue(const std::int32_t& value, bool record)
{
    // Equal bounds mean no limit. Otherwise the bounds are put in order first, because std::clamp
    // requires the lower one not to exceed the upper: with minimum 100 and maximum 1, a value of
    // 150 becomes 100.
    property.Set(minimum == maximum ? value : std::clamp(value, std::min(minimum, maximum), std::max(minimum, maximum)),
                 record);
}

Core::Windows::Controls::EditBox* Int32UIProperty::CreateEditBox(Core::Windows::WindowHandle host)
{
    // The integers-only box: "-0123456789" and backspace are typed, tab passes.
    return Core::Windows::Controls::EditBox::Create(host, this, 0);
}

bool Int32UIProperty::ParseEditText(Core::Windows::Controls::EditBox& box, std::int32_t& value)
{
    // The range is not checked here; SetValue applies it afterwards, so a number outside it is
    // written clamped rather than refused.
    value = box.GetInteger();
    return true;
}

String Int32UIProperty::FormatValue() const
{
    return String(u"{0}").Format(static_cast<int>(GetValue()));
}

int Int32UIProperty::CompareWith(const EditBoxUIProperty& other) const
{
    // The base class has only established that the other editor holds a 32-bit integer too, so the
    // exact kind is tested again before GetValue is used.
    const auto* same = dynamic_cast<const Int32UIProperty*>(&other);
    return same == nullptr ? 0 : Order(GetValue(), same->GetValue());
}

void Int32UIProperty::CopyValueFrom(ProxiedProperty& other, bool record)
{
    // Going through SetValue applies this editor's range, not the source's: 300 copied into a cell
    // limited to 1 to 255 arrives as 255.
    if (auto* same = dynamic_cast<Int32UIProperty*>(&other))
        SetValue(same->GetValue(), record);
}

// ---- UniversePatchUIProperty ----

UniversePatchUIProperty::UniversePatchUIProperty(const String& name, Model::Base::UniversePatchProperty& patch,
                                                 Core::Types::PropertyHandler* handler)
    : EditBoxUIProperty(name, handler, false, patch.channel.GetOwner(), patch.channel.GetPropertyId()), patch(patch)
{
}

// Two properties change here, so the callers put one change around both: Commit for a typed
// address, a ChangeScope for a copied one.
void UniversePatchUIProperty::SetValue(const Address& value, bool record)
{
    patch.channel.Set(value.channel, record);
    patch.universe.Set(value.universe, record);
}

Core::Windows::Controls::EditBox* UniversePatchUIProperty::CreateEditBox(Core::Windows::WindowHandle host)
{
    return CreatePlainEditBox(host, this);
}

bool UniversePatchUIProperty::ParseEditText(Core::Windows::Controls::EditBox& box, Address& value)
{
    const String text = String::FromUtf8(Native::GetWindowText(box.handle));
    // The read scope has to cover the parsing as well, because the text is resolved against the
    // project's universes.
    Model::Base::Document::ReadScope read(document);
    return Model::Base::UniversePatchProperty::ParseAddressText(text, patch.GetUniverses(), value);
}

String UniversePatchUIProperty::FormatValue() const
{
    // The phrase is looked up before the read scope opens, so the document is not held during the
    // translation.
    const String unpatched = TranslatePhrase(Model::Base::UniversePatchProperty::UnpatchedSection,
                                             Model::Base::UniversePatchProperty::UnpatchedPhrase);
    Model::Base::Document::ReadScope read(document);
    return patch.GetAddressText(unpatched);
}

int UniversePatchUIProperty::CompareWith(const EditBoxUIProperty& other) const
{
    // Digit runs compare by value, so "2.9" comes before "2.17".
    return String::CompareNatural(FormatValue(), other.FormatValue());
}

void UniversePatchUIProperty::CopyValueFrom(ProxiedProperty& other, bool record)
{
    auto* same = dynamic_cast<UniversePatchUIProperty*>(&other);
    if (same == nullptr)
        return;
    // The address is gathered into a local so that the read scope on the source, which may belong
    // to another document, ends before the change scope opens on this one.
    Address address;
    {
        Model::Base::Document::ReadScope read(same->document);
        address.universe = same->patch.universe.Get();
        address.channel = same->patch.channel.Get();
    }
    Model::Base::Document::ChangeScope scope(document);
    SetValue(address, record);
}

bool UniversePatchUIProperty::HasSameValue(ProxiedProperty& other)
{
    auto* same = dynamic_cast<UniversePatchUIProperty*>(&other);
    if (same == nullptr)
        return false;
    Model::Base::Document::ReadScope read(document);
    // The stored numbers are compared, not the shown texts, so neither formatting nor translation
    // matters.
    return patch.universe.Get() == same->patch.universe.Get() && patch.channel.Get() == same->patch.channel.Get();
}

// ---- PatchBaseUIProperty ----

PatchBaseUIProperty::PatchBaseUIProperty(const String& name, Model::Base::Universe& universe,
                                         Core::Types::PropertyHandler* handler)
    : ComboBoxUIProperty(name, universe.PatchBase, handler), universe(universe)
{
}

void PatchBaseUIProperty::FillItems(Core::Windows::Controls::ComboBox& box, std::int32_t current)
{
    // Without a project the count stays 0, and a positive current base is then the one item
    // offered.
    std::int32_t count = 0;
    Model::Base::Universe::PatchStyles style = Model::Base::Universe::Indexed;
    {
        // The scope covers just the gathering of count and style; the box is filled after it has
        // ended.
        Model::Base::Document::ReadScope read(document);
        if (const auto* project = dynamic_cast<const Model::Base::Project*>(document))
            count = static_cast<std::int32_t>(std::min<std::size_t>(project->Universes.GetCount(), 0x7FFFFFFF));
        style = universe.PatchStyle.Get();
    }
    // With 4 universes and a current base of 3, items 1 to 4 are added and the third is selected;
    // a current base of 7 adds a fifth item for it. A base below 1 matches no item and leaves the
    // list without a selection.
    for (std::int32_t base = 1; base <= count; ++base)
        AddItem(box, Model::Base::Universe::GetRangeText(base, style), base, base == current);
    // A base beyond the universes (a gap in the numbering) stays offered and selected.
    if (current > count)
        AddItem(box, Model::Base::Universe::GetRangeText(current, style), current, true);
}

String PatchBaseUIProperty::FormatValue() const
{
    // Base and style are read under one scope, so the text cannot mix the state before a change
    // with the state after it.
    Model::Base::Document::ReadScope read(document);
    return Model::Base::Universe::GetRangeText(property.Get(), universe.PatchStyle.Get());
}

// Replaces the text order of the base class, in which "10" would sort before "2".
int PatchBaseUIProperty::CompareValue(const Core::Types::Property& other) const
{
    const auto* same = dynamic_cast<const PatchBaseUIProperty*>(&other);
    return same == nullptr ? 0 : Order(GetValue(), same->GetValue());
}

} // namespace UI::Support
