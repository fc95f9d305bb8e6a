#pragma once

#include "Core/Windows/Controls/EditBox.h"
#include "Core/Windows/WindowHandle.h"
#include "UI/Dialogs/ModalDialog.h"

#include <cstdint>

namespace UI::Dialogs
{

// Which rectangle of its media a fixture shows, as the fixture stores it: where the whole media frame lies when
// the segment is the unit square. The whole media is (0, 0, 1, 1); a scale of 0 means no segment is set. The media
// size in pixels comes with it, since the dialog works in pixels.
struct MediaSegmentValues
{
    std::int32_t MediaPixelWidth = 1920;
    std::int32_t MediaPixelHeight = 1080;
    float MediaLeft = 0;   // -(segment offset x) / segment width
    float MediaTop = 0;    // -(segment offset y) / segment height
    float MediaWidth = 0;  // media width / segment width
    float MediaHeight = 0; // media height / segment height
};

// The segment in pixels: the media size, the segment's offset and the segment's size, six whole numbers typed into
// boxes. OK is enabled only while they describe a segment inside the media; only then does OK write the record.
// Enter and Escape in a box do nothing; outside the boxes Enter is OK and Escape cancels. Opens at its layout's
// size, centred on the mouse cursor, on the thread of its owner.
class MediaSegmentDialog : public ModalDialog, public Core::Windows::Controls::EditBoxHandler
{
public:
    // The whole numbers the boxes show and hold.
    struct Pixels
    {
        int mediaWidth = 0, mediaHeight = 0, offsetX = 0, offsetY = 0, segmentWidth = 0, segmentHeight = 0;
        bool operator==(const Pixels&) const = default;
    };

    // Runs the dialog over the owner with the record's values; true when it ran and ended with OK, and the record
    // then holds the new values. Otherwise the record is untouched.
    static bool Show(Core::Windows::WindowHandle owner, MediaSegmentValues& values);

    // What the boxes start with: the record's media size; the segment from the scales (the whole media when either
    // is not above 0), rounded to the nearest whole number, halves upward.
    static Pixels ToPixels(const MediaSegmentValues& values);
    // Whether the numbers describe a segment of at least one pixel inside a media of at least one pixel.
    static bool IsValid(const Pixels& pixels);
    // The record for valid numbers (the media size as typed).
    static MediaSegmentValues FromPixels(const Pixels& pixels);

    bool OnCreate(Core::Windows::WindowHandle& window) override;
    // 1: when the numbers are valid, writes the record and ends the run (ignored otherwise); 2 ends the run. A
    // box's change notice validates, like a typed change.
    void OnCommand(Core::Windows::WindowHandle& window, Core::Windows::WindowHandle control, std::uint16_t code,
                   std::uint16_t id) override;

    void OnEditCancel(Core::Windows::Controls::EditBox* box) override;
    void OnEditChanged(Core::Windows::Controls::EditBox* box) override;
    bool OnEditCommitted(Core::Windows::Controls::EditBox* box, bool byReturn) override;
    void OnEditValidityChanged(Core::Windows::Controls::EditBox* box, std::uint32_t error) override;
    void OnEditAbandoned(Core::Windows::Controls::EditBox* box) override;

private:
    MediaSegmentDialog(MediaSegmentValues& values, bool& cancelled) : values(values), cancelled(cancelled) {}
    // The numbers the boxes hold now (a missing box reads as 0).
    Pixels Read() const;
    // OK enabled exactly while the numbers are valid.
    void Validate();

    MediaSegmentValues& values;
    bool& cancelled;
    // Media width, media height, offset x, offset y, segment width, segment height.
    Core::Windows::Controls::EditBox* boxes[6] = {};
    Core::Windows::Controls::PushButton* okButton = nullptr;
};

} // namespace UI::Dialogs
