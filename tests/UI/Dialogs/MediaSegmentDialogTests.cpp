/*
 * Checks how MediaSegmentDialog turns a stored record into whole pixels and back, and how the
 * running dialog applies those numbers. The first tests call ToPixels, IsValid and FromPixels
 * directly. The others open the dialog through Run, type into its six boxes from scripted steps,
 * and compare the record afterwards. Typed input is handled only after the step that made it
 * returns, so a step that checks or confirms an edit comes after the one that typed it.
 */
#include "UI/Dialogs/MediaSegmentDialog.h"

#include "DialogScript.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace
{

using namespace DialogTests;
using UI::Dialogs::MediaSegmentDialog;
using UI::Dialogs::MediaSegmentValues;
using Pixels = MediaSegmentDialog::Pixels;

// The last four arguments are relative to the segment, not to the media. An offset is stored as
// minus offset / segment and a scale as media / segment: for media 1920, offset 480 and segment
// 960 that is -0.5 and 2.
MediaSegmentValues Record(int width, int height, float left, float top, float scaleX, float scaleY)
{
    MediaSegmentValues values;
    values.MediaPixelWidth = width;
    values.MediaPixelHeight = height;
    values.MediaLeft = left;
    values.MediaTop = top;
    values.MediaWidth = scaleX;
    values.MediaHeight = scaleY;
    return values;
}

// Compares the floats exactly, which suits expected values such as -0.5, 1 and 2 that a float
// holds without error. Minus zero equals zero here, and a record holding a NaN would not even
// equal itself.
bool Same(const MediaSegmentValues& a, const MediaSegmentValues& b)
{
    return a.MediaPixelWidth == b.MediaPixelWidth && a.MediaPixelHeight == b.MediaPixelHeight &&
           a.MediaLeft == b.MediaLeft && a.MediaTop == b.MediaTop && a.MediaWidth == b.MediaWidth &&
           a.MediaHeight == b.MediaHeight;
}

TEST(MediaSegmentNumbers, TheRecordOpensAsPixelsRoundedHalfUp)
{
    struct Case
    {
        const char* what;
        MediaSegmentValues record;
        Pixels shown;
    };
    // The segment is rounded first and the offset is then taken from the rounded size. In the
    // thirds case 1000 / 3 gives 333 and the offset is 2 * 333 = 666; from the unrounded size it
    // would be 667. With media 5 and scale 2 the segment is 2.5, shown as 3. Both scales have to
    // be above zero, or the offsets are dropped and the whole media is shown.
    const Case cases[] = {
        {"no segment yet: the whole media", Record(1920, 1080, 0, 0, 0, 0), {1920, 1080, 0, 0, 1920, 1080}},
        {"one scale 0 is no segment either", Record(1920, 1080, -0.5f, -0.5f, 2, 0), {1920, 1080, 0, 0, 1920, 1080}},
        {"a negative scale is no segment", Record(800, 600, -1, -1, -2, 2), {800, 600, 0, 0, 800, 600}},
        {"the worked example", Record(1920, 1080, -0.5f, -0.5f, 2, 2), {1920, 1080, 480, 270, 960, 540}},
        {"a half rounds upward", Record(5, 7, -1, -0.5f, 2, 2), {5, 7, 3, 2, 3, 4}},
        {"thirds round to the nearest", Record(1000, 1000, -2, 0, 3, 3), {1000, 1000, 666, 0, 333, 333}},
        {"a scale that is no number", Record(640, 480, 0, 0, NAN, 1), {640, 480, 0, 0, 640, 480}},
        {"offsets that are no number", Record(640, 480, NAN, NAN, 2, 2), {640, 480, 0, 0, 320, 240}},
        {"a tiny scale stays in range", Record(1920, 1080, 0, 0, 1e-30f, 1), {1920, 1080, 0, 0, INT_MAX, 1080}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MediaSegmentDialog::ToPixels(c.record), c.shown) << c.what;
}

TEST(MediaSegmentNumbers, OnlyASegmentInsideTheMediaIsValid)
{
    struct Case
    {
        Pixels pixels;
        bool valid;
    };
    // On each axis the media and the segment must be at least 1, the offset at least 0, and offset
    // plus segment no larger than the media: 960 + 960 = 1920 still fits, 961 + 960 = 1921 does
    // not.
    const Case cases[] = {
        {{1920, 1080, 960, 0, 960, 1080}, true},         // ends at the right edge
        {{1920, 1080, 961, 0, 960, 1080}, false},        // one pixel past it
        {{1920, 1080, 0, 540, 1920, 541}, false},        // one pixel past the bottom
        {{1920, 1080, 0, 0, 0, 1080}, false},            // width 0: nothing to divide by
        {{1920, 1080, 0, 0, 1920, 0}, false},            // height 0
        {{0, 1080, 0, 0, 0, 1080}, false},               // no media
        {{1920, -1, 0, 0, 1920, 1}, false},              // negative media
        {{1920, 1080, -1, 0, 100, 100}, false},          // negative offset
        {{1, 1, 0, 0, 1, 1}, true},                      // the smallest media and segment
        {{INT_MAX, 10, INT_MAX, 0, INT_MAX, 10}, false}, // a sum past the int range does not wrap
    };
    for (const Case& c : cases)
        EXPECT_EQ(MediaSegmentDialog::IsValid(c.pixels), c.valid)
            << c.pixels.mediaWidth << " " << c.pixels.offsetX << " " << c.pixels.segmentWidth;
}

TEST(MediaSegmentNumbers, ValidPixelsMakeTheNormalisedRecord)
{
    // The way back divides by the segment: 1920 / 960 = 2 and -480 / 960 = -0.5, and likewise for
    // the height with 1080, 270 and 540. This division is why a segment of 0 must be refused
    // beforehand.
    const MediaSegmentValues worked = MediaSegmentDialog::FromPixels({1920, 1080, 480, 270, 960, 540});
    EXPECT_TRUE(Same(worked, Record(1920, 1080, -0.5f, -0.5f, 2, 2)));
    const MediaSegmentValues whole = MediaSegmentDialog::FromPixels({1280, 720, 0, 0, 1280, 720});
    EXPECT_TRUE(Same(whole, Record(1280, 720, 0, 0, 1, 1)));
    // The pixels a record opens with are the pixels it was made from: no drift by rounding.
    for (const Pixels& p : {Pixels{1920, 1080, 480, 270, 960, 540}, Pixels{1000, 1000, 667, 1, 333, 333},
                            Pixels{4096, 2160, 4095, 2159, 1, 1}, Pixels{7, 3, 2, 1, 5, 2}})
        EXPECT_EQ(MediaSegmentDialog::ToPixels(MediaSegmentDialog::FromPixels(p)), p) << p.mediaWidth;
}

// Runs the dialog on a record and looks its controls up by handle. The lookups are repeated in
// each step, since every run opens a new dialog with new windows.
class MediaSegmentDialogRun : public DialogTest
{
protected:
    // Shows the dialog for the record with the script.
    bool Run(MediaSegmentValues& record, std::vector<ScriptOwner::Step> script)
    {
        // Returns true when the dialog was confirmed. The record is passed by reference, so a
        // confirmed run changes the caller's copy and a cancelled one must leave it alone.
        return owner->Play(std::move(script), [&](Core::Windows::WindowHandle window) {
            return MediaSegmentDialog::Show(window, record);
        });
    }

    static std::vector<Native::WindowHandle> Boxes(Native::WindowHandle dialog)
    {
        // Creation order gives the indexes the tests use: 0 and 1 are the media width and height,
        // 2 and 3 the offset x and y, 4 and 5 the segment width and height.
        return ChildrenOfClass(dialog, "EDIT");
    }
    static std::vector<std::string> Texts(Native::WindowHandle dialog)
    {
        std::vector<std::string> texts;
        for (Native::WindowHandle box : Boxes(dialog))
            texts.push_back(Native::GetWindowText(box));
        return texts;
    }
    static bool OkEnabled(Native::WindowHandle dialog)
    {
        return Native::IsWindowEnabled(Control(dialog, MediaSegmentDialog::OkCommand));
    }
};

// The worked example typed in: media 1920 x 1080, offset (480, 270), segment 960 x 540; opened again, the dialog
// shows what was typed and OK at once gives the same record.
TEST_F(MediaSegmentDialogRun, TheWorkedExampleTypedInAndOpenedAgain)
{
    MediaSegmentValues record = Record(1920, 1080, 0, 0, 0, 0);
    std::vector<std::string> opened, reopened;
    std::string title;
    const bool confirmed =
        Run(record, {[&](Native::WindowHandle dialog) {
                         title = Native::GetWindowText(dialog);
                         opened = Texts(dialog);
                         const auto boxes = Boxes(dialog);
                         // Guards the indexing below. On failure only this step ends, and the next
                         // one still clicks OK.
                         ASSERT_EQ(boxes.size(), 6u);
                         TypeInto(boxes[2], "480");
                         TypeInto(boxes[3], "270");
                         TypeInto(boxes[4], "960");
                         TypeInto(boxes[5], "540");
                     },
                     [&](Native::WindowHandle dialog) { ClickOn(Control(dialog, MediaSegmentDialog::OkCommand)); }});
    EXPECT_FALSE(owner->overran);
    EXPECT_EQ(title, "Media segment");
    EXPECT_EQ(opened, (std::vector<std::string>{"1920", "1080", "0", "0", "1920", "1080"}));
    ASSERT_TRUE(confirmed);
    EXPECT_TRUE(Same(record, Record(1920, 1080, -0.5f, -0.5f, 2, 2)));

    const MediaSegmentValues before = record;
    const bool again = Run(record, {[&](Native::WindowHandle dialog) {
                               reopened = Texts(dialog);
                               // Enter confirms here although it does nothing inside a box, so
                               // this step also relies on no box having the focus when the dialog
                               // opens.
                               Native::Input::Key(Native::Keys::Return);
                           }});
    EXPECT_FALSE(owner->overran);
    EXPECT_EQ(reopened, (std::vector<std::string>{"1920", "1080", "480", "270", "960", "540"}));
    EXPECT_TRUE(again);
    EXPECT_TRUE(Same(record, before)) << "OK without edits gives the same segment";
}

TEST_F(MediaSegmentDialogRun, ARecordWithoutScaleOpensAsTheWholeMediaAndOkGivesScaleOne)
{
    // The offsets of -3 must be ignored, because without a scale there is no segment they could be
    // relative to.
    MediaSegmentValues record = Record(1280, 720, -3, -3, 0, 0);
    std::vector<std::string> opened;
    const bool confirmed = Run(record, {[&](Native::WindowHandle dialog) {
                                   opened = Texts(dialog);
                                   ClickOn(Control(dialog, MediaSegmentDialog::OkCommand));
                               }});
    EXPECT_EQ(opened, (std::vector<std::string>{"1280", "720", "0", "0", "1280", "720"}));
    ASSERT_TRUE(confirmed);
    EXPECT_TRUE(Same(record, Record(1280, 720, 0, 0, 1, 1)));
}

// OK follows the numbers as they are typed; while they are invalid, command 1 (as Enter without a focused
// control would send it) writes nothing and leaves the dialog open.
TEST_F(MediaSegmentDialogRun, OkFollowsEveryChangeAndAnInvalidRecordIsNeverWritten)
{
    struct Case
    {
        // Index into Boxes. The cases build on each other in one dialog: box 2 has to be back at
        // 960 before box 4 is set to 0, or the next case would be invalid for another reason.
        int box;
        std::string text;
        bool okEnabled;
    };
    // Media 1920 wide, segment 960: offset x decides. A backspace over the selection empties a box, which reads
    // as 0; letters cannot be typed at all.
    const std::vector<Case> cases = {
        {2, "961", false}, {2, "960", true},  {4, "0", false}, {4, "960", true}, {0, "\b", false},  {0, "1920", true},
        {5, "-5", false},  {5, "1080", true}, {3, "-", true},  {1, "\b", false}, {1, "1080", true}, {1, "x", true},
    };
    // Scale 2 across and 1 down opens as a segment of 960 x 1080 at offset 0, which is valid
    // before the first case.
    MediaSegmentValues record = Record(1920, 1080, 0, 0, 2, 1);
    const MediaSegmentValues before = record;
    std::vector<bool> enabled;
    std::vector<bool> stillOpen;
    std::vector<std::string> typed;
    std::vector<ScriptOwner::Step> script;
    for (const Case& c : cases)
    {
        // The case is captured by value, because the step runs long after this loop has ended.
        // Typing and checking are separate steps so that the posted characters have arrived when
        // the box is read.
        script.push_back([&, c](Native::WindowHandle dialog) { TypeInto(Boxes(dialog)[c.box], c.text); });
        script.push_back([&, c](Native::WindowHandle dialog) {
            typed.push_back(Native::GetWindowText(Boxes(dialog)[c.box]));
            enabled.push_back(OkEnabled(dialog));
            if (!OkEnabled(dialog))
            {
                // Sent and not posted, so the command has been dealt with when the next line asks
                // whether the dialog is still there.
                Native::SendMessage(dialog, Native::Messages::Command, MediaSegmentDialog::OkCommand, 0);
                stillOpen.push_back(Native::IsWindow(dialog));
            }
        });
    }
    // Delete takes the text away as well.
    bool enabledAfterDelete = true;
    // Delete reaches the box as a key and not as a character, so OK has to follow this way of
    // editing too.
    script.push_back([&](Native::WindowHandle dialog) {
        Native::SetFocus(Boxes(dialog)[4]);
        Native::Controls::Edit::SetSelection(Boxes(dialog)[4], 0, -1);
        Native::Input::Key(Native::Keys::Delete);
    });
    script.push_back([&](Native::WindowHandle dialog) {
        // Read before the box is filled again. The 960 makes all numbers valid once more, so in
        // the next step the text x7 is the only reason to refuse.
        enabledAfterDelete = OkEnabled(dialog);
        TypeInto(Boxes(dialog)[4], "960");
    });
    // Text that is no number, put into a box without typing: command 1 reads the boxes again and is ignored.
    script.push_back([&](Native::WindowHandle dialog) {
        Native::Controls::Edit::SetText(Boxes(dialog)[4], "x7");
        Native::SendMessage(dialog, Native::Messages::Command, MediaSegmentDialog::OkCommand, 0);
        stillOpen.push_back(Native::IsWindow(dialog));
    });
    script.push_back([](Native::WindowHandle dialog) { ClickOn(Control(dialog, MediaSegmentDialog::CancelCommand)); });
    EXPECT_FALSE(Run(record, script));
    EXPECT_FALSE(owner->overran);
    std::vector<bool> wanted;
    for (const Case& c : cases)
        wanted.push_back(c.okEnabled);
    // Stops here if a step was missed, since typed.back() needs at least one entry.
    ASSERT_EQ(typed.size(), cases.size());
    EXPECT_EQ(typed.back(), "1080") << "a letter is not taken";
    EXPECT_EQ(enabled, wanted);
    EXPECT_FALSE(enabledAfterDelete);
    // Five of the cases are invalid and the x7 step adds one more, which makes six commands that
    // must leave the dialog open.
    EXPECT_EQ(stillOpen, std::vector<bool>(6, true));
    EXPECT_TRUE(Same(record, before));
}

// Enter and Escape typed into a box do nothing; outside the boxes Escape cancels, and the close box does too.
TEST_F(MediaSegmentDialogRun, KeysInABoxDoNothingAndCancellingLeavesTheRecord)
{
    struct Case
    {
        const char* what;
        // Ends the run in one of the ways that must count as cancelling.
        std::function<void(Native::WindowHandle)> end;
    };
    const Case cases[] = {
        {"Cancel", [](Native::WindowHandle dialog) { ClickOn(Control(dialog, MediaSegmentDialog::CancelCommand)); }},
        {"Escape",
         [](Native::WindowHandle dialog) {
             // Takes the focus away from the box that was typed into, where Escape would be
             // ignored.
             Native::SetFocus(dialog);
             Native::Input::Key(Native::Keys::Escape);
         }},
        {"the close box",
         [](Native::WindowHandle dialog) { Native::PostMessage(dialog, Native::Messages::Close, 0, 0); }},
    };
    for (const Case& c : cases)
    {
        MediaSegmentValues record = Record(1920, 1080, -0.5f, -0.5f, 2, 2);
        const MediaSegmentValues before = record;
        bool openAfterKeys = false;
        const bool confirmed = Run(record, {[&](Native::WindowHandle dialog) {
                                                // Offset 0 with segment 960 is still valid, so OK
                                                // stays enabled and an Enter that got through would
                                                // confirm. The edit also makes the record differ
                                                // from before if cancelling wrote it.
                                                TypeInto(Boxes(dialog)[2], "0");
                                                Native::Input::Key(Native::Keys::Return);
                                                Native::Input::Key(Native::Keys::Escape);
                                            },
                                            [&](Native::WindowHandle dialog) {
                                                // Stays false when one of the keys closed the
                                                // dialog, because this step would then not run at
                                                // all.
                                                openAfterKeys = Native::IsWindow(dialog);
                                                c.end(dialog);
                                            }});
        EXPECT_TRUE(openAfterKeys) << c.what;
        EXPECT_FALSE(confirmed) << c.what;
        EXPECT_FALSE(owner->overran) << c.what;
        EXPECT_TRUE(Same(record, before)) << c.what;
    }
}

} // namespace
