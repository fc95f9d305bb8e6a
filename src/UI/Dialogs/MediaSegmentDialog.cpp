/*
 * Lets the user edit a media segment as six whole numbers and converts between these pixels and
 * the relative floats of the record. OnCreate fills the boxes from ToPixels, and changes to a box
 * lead to Validate, which reads all six boxes and switches the OK button. OK reads and checks the
 * numbers once more, and only then does FromPixels write the caller's record. The record and the
 * cancelled flag are references to the caller's variables, so the outcome outlives the dialog.
 */
#include "UI/Dialogs/MediaSegmentDialog.h"

#include "Core/Windows/Controls/PushButton.h"
#include "Core/Windows/Controls/Static.h"
#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/Window.h"

#include <climits>
#include <cmath>

namespace UI::Dialogs
{

using Core::Types::String;
using Core::Types::Composite::Vector2i;
using Core::Windows::WindowHandle;

namespace
{

// To the nearest whole number, halves upward; what lies beyond the int range (or is no number) is clamped to it
// (0 for no number), so that a damaged record still opens.
int RoundHalfUp(double value)
{
    // No comparison with NaN is true, so it would pass both range tests below and reach the cast.
    if (std::isnan(value))
        return 0;
    // Adding a half before floor sends halves upward for negative values too: 2.5 gives 3 and -2.5
    // gives -2.
    const double rounded = std::floor(value + 0.5);
    // The range is tested before the cast, since converting a double outside the int range is
    // undefined behaviour in C++.
    if (rounded >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (rounded <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(rounded);
}

} // namespace

bool MediaSegmentDialog::Show(WindowHandle owner, MediaSegmentValues& values)
{
    // Starts as true and is cleared only by an accepted OK, so Cancel, the close box and a failed
    // start all count as cancelled.
    bool cancelled = true;
    auto* dialog = new MediaSegmentDialog(values, cancelled);
    const bool ran = dialog->ShowModal(owner, Translate(u"MediaSegmentDialog", u"Title"),
                                       Core::Windows::WindowFlags::CenterOnCursor, 40, 40);
    return ran && !cancelled;
}

// Inverts FromPixels. With a media of 1920 x 1080, scales of 2 and 2, left -0.5 and top 0, the
// segment is 960 x 540 and the offset is 0.5 * 960 = 480 across and 0 down.
MediaSegmentDialog::Pixels MediaSegmentDialog::ToPixels(const MediaSegmentValues& values)
{
    Pixels pixels;
    pixels.mediaWidth = values.MediaPixelWidth;
    pixels.mediaHeight = values.MediaPixelHeight;
    if (values.MediaWidth > 0 && values.MediaHeight > 0)
    {
        pixels.segmentWidth = RoundHalfUp(double(values.MediaPixelWidth) / double(values.MediaWidth));
        pixels.segmentHeight = RoundHalfUp(double(values.MediaPixelHeight) / double(values.MediaHeight));
        // The offset is scaled by the segment size already rounded, the same whole number that
        // FromPixels divides by, so typed values come back unchanged apart from float precision.
        pixels.offsetX = RoundHalfUp(-double(pixels.segmentWidth) * double(values.MediaLeft));
        pixels.offsetY = RoundHalfUp(-double(pixels.segmentHeight) * double(values.MediaTop));
    }
    else
    {
        // The offsets keep their initial 0 here, whatever left and top the record holds, because
        // without a scale they have no unit.
        pixels.segmentWidth = values.MediaPixelWidth;
        pixels.segmentHeight = values.MediaPixelHeight;
    }
    return pixels;
}

// Example for a media width of 1920: offset 480 with size 960 ends at 1440 and passes, while
// offset 1000 with size 960 ends at 1960 and fails. A segment that ends exactly on the media's
// edge is valid.
bool MediaSegmentDialog::IsValid(const Pixels& p)
{
    // In 64 bits: offset and size near the int range must not wrap round into a valid-looking sum.
    return p.mediaWidth >= 1 && p.mediaHeight >= 1 && p.offsetX >= 0 && p.offsetY >= 0 && p.segmentWidth >= 1 &&
           p.segmentHeight >= 1 && std::int64_t(p.offsetX) + p.segmentWidth <= p.mediaWidth &&
           std::int64_t(p.offsetY) + p.segmentHeight <= p.mediaHeight;
}

// Call it only with numbers that IsValid accepts, since both segment sizes are divisors. Offset
// 480, segment width 960 and media width 1920 give left -0.5 and width 2.
MediaSegmentValues MediaSegmentDialog::FromPixels(const Pixels& p)
{
    MediaSegmentValues result;
    result.MediaPixelWidth = p.mediaWidth;
    result.MediaPixelHeight = p.mediaHeight;
    result.MediaLeft = static_cast<float>(-double(p.offsetX) / double(p.segmentWidth));
    result.MediaTop = static_cast<float>(-double(p.offsetY) / double(p.segmentHeight));
    result.MediaWidth = static_cast<float>(double(p.mediaWidth) / double(p.segmentWidth));
    result.MediaHeight = static_cast<float>(double(p.mediaHeight) / double(p.segmentHeight));
    return result;
}

bool MediaSegmentDialog::OnCreate(WindowHandle&)
{
    const Pixels initial = ToPixels(values);
    // The order must match the boxes array and the order in which Read fills Pixels: two numbers a
    // row, x before y.
    const int numbers[6] = {initial.mediaWidth, initial.mediaHeight,  initial.offsetX,
                            initial.offsetY,    initial.segmentWidth, initial.segmentHeight};
    const char16_t* const labels[3] = {u"MediaSize", u"SegmentOffset", u"SegmentSize"};
    if (Core::Windows::TableLayout* table = root.AddTableLayout(3, 3))
        for (std::uint32_t row = 0; row < 3; ++row)
        {
            if (auto* label = Core::Windows::Controls::Static::Create(
                    WindowHandle(handle), Translate(u"MediaSegmentDialog", labels[row]), false))
                table->SetWindow(WindowHandle(label->handle), label->GetPreferredSize(), Vector2i(1, 0), 0, row);
            for (std::uint32_t column = 0; column < 2; ++column)
            {
                auto* box = Core::Windows::Controls::EditBox::Create(WindowHandle(handle), this,
                                                                     Core::Windows::Controls::EditBox::SunkenEdge);
                // Row 1, column 0 is index 2, the x offset. A box that could not be made is stored
                // as null, which Read and OnCommand allow for.
                boxes[row * 2 + column] = box;
                if (box == nullptr)
                    continue;
                box->SetInteger(numbers[row * 2 + column]);
                table->SetWindow(WindowHandle(box->handle), Vector2i(60, box->GetPreferredSize().y), Vector2i(1, 0),
                                 column + 1, row);
            }
        }
    const auto buttons = AddButtonRow(root, 6, {{u"Common", u"Ok", OkCommand}, {u"Common", u"Cancel", CancelCommand}});
    // Until this point okButton is null and Validate does nothing, so a change notice that comes
    // while the boxes are being filled does no harm.
    okButton = buttons.empty() ? nullptr : buttons.front();
    KeepLayoutSize();
    // The starting numbers can already be invalid, for example from a damaged record, so the
    // button's state is set before the user types anything.
    Validate();
    return true;
}

MediaSegmentDialog::Pixels MediaSegmentDialog::Read() const
{
    int numbers[6] = {};
    // The 0 of a missing box makes the numbers invalid if it stands for a size, but is a usable
    // offset.
    for (int i = 0; i < 6; ++i)
        numbers[i] = boxes[i] != nullptr ? boxes[i]->GetInteger() : 0;
    return Pixels{numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5]};
}

void MediaSegmentDialog::Validate()
{
    if (okButton != nullptr)
        Platform::Windowing::EnableWindow(okButton->handle, IsValid(Read()));
}

void MediaSegmentDialog::OnCommand(WindowHandle&, WindowHandle control, std::uint16_t code, std::uint16_t id)
{
    // A box's text changed by other means than typing (Delete, for one): validated all the same.
    if (code == Platform::Windowing::Controls::EditNotifications::Change)
    {
        for (Core::Windows::Controls::EditBox* box : boxes)
            if (box != nullptr && box->handle == control.handle)
            {
                Validate();
                return;
            }
    }
    if (id == OkCommand)
    {
        const Pixels pixels = Read();
        // Checked again because the command itself does not prove that the button was enabled.
        // Invalid numbers leave the dialog open and the record as it was.
        if (!IsValid(pixels))
            return;
        // The record and the flag are written before the run ends, because Show reads the flag as
        // soon as ShowModal returns.
        values = FromPixels(pixels);
        cancelled = false;
        EndModal();
    }
    else if (id == CancelCommand)
        EndModal();
}

void MediaSegmentDialog::OnEditChanged(Core::Windows::Controls::EditBox*)
{
    Validate();
}

// Enter and Escape in a box, and leaving it, change nothing: the numbers count as typed.
void MediaSegmentDialog::OnEditCancel(Core::Windows::Controls::EditBox*) {}
bool MediaSegmentDialog::OnEditCommitted(Core::Windows::Controls::EditBox*, bool)
{
    return true;
}
// The error of a single box is not used, since validity depends on all six numbers together and is
// decided by IsValid.
void MediaSegmentDialog::OnEditValidityChanged(Core::Windows::Controls::EditBox*, std::uint32_t) {}
void MediaSegmentDialog::OnEditAbandoned(Core::Windows::Controls::EditBox*) {}

} // namespace UI::Dialogs
