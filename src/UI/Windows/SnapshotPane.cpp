/*
 * Draws a horizontally scrolling row of snapshot cards and turns mouse releases on them into
 * playback. The outer pane holds the playback and fills itself with a scroll window, whose content
 * view builds the cards once, sorts them and lays them out. Area and scroll changes both go
 * through Layout, which moves the view's window and recomputes the card rectangles that painting
 * and hit testing share. The cards keep plain snapshot pointers, so painting and playing first
 * look the pointer up in the project's list, under a document read scope, before using the
 * snapshot.
 */
#include "UI/Windows/SnapshotPane.h"

#include "Core/EmbeddedFiles.h"
#include "Core/Windows/PaintContext.h"
#include "Model/Base/Document/Document.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Project/Snapshot.h"
#include "Platform/Paint/Paint.h"
#include "Platform/Windowing/Window.h"
#include "UI/Support/UIProperties.h"

#include <algorithm>
#include <cmath>

namespace UI::Windows
{

namespace Native = Platform::Windowing;
using Core::Types::Composite::Rectangle;
using Core::Types::Composite::Vector2i;
using Core::Types::String;
using Core::Windows::WindowHandle;
using Platform::Paint::SystemColor;

namespace
{

// Rounds half up by truncating after adding 0.5, which holds for the non-negative sizes used here:
// 3 * 1.5 = 4.5 gives 5.
int Round(float value)
{
    return static_cast<int>(value + 0.5f);
}

// A valid rectangle of inclusive bounds.
Rectangle Bounds(int left, int top, int right, int bottom)
{
    return Rectangle{left, top, right, bottom, true};
}

// Layout rectangles include their right and bottom edges while paint rectangles exclude them,
// hence the added 1: bounds 0 to 119 become 0 to 120, both 120 pixels wide.
Platform::Paint::Rect ToRect(const Rectangle& r)
{
    return Platform::Paint::Rect{r.Left, r.Top, r.Right + 1, r.Bottom + 1};
}

} // namespace

// A strict ordering for the sort: two cards without a snapshot compare false both ways. It reads
// snapshot names, so the caller must hold a document read scope.
bool SnapshotPane::ComesBefore(const Item& a, const Item& b)
{
    if ((a.snapshot == nullptr) != (b.snapshot == nullptr))
        return a.snapshot != nullptr;
    if (a.snapshot == nullptr)
        return false;
    const int byName = String::CompareNatural(a.snapshot->Name.Get(), b.snapshot->Name.Get());
    if (byName != 0)
        return byName < 0;
    // Compared as unsigned, an index of -1 would count as the largest place instead of the
    // smallest.
    return static_cast<std::uint32_t>(a.index) < static_cast<std::uint32_t>(b.index);
}

// The playback is made first because the constructor takes it over; without one, no window is
// attempted. The pane starts with zero size, and its children get their room when OnSize runs.
SnapshotPane* SnapshotPane::Create(WindowHandle parent, Model::Base::Project* project,
                                   UI::Support::ProjectCoordinator* coordinator)
{
    Core::Types::Ref<UI::Support::SnapshotPlayback> playback =
        UI::Support::SnapshotPlayback::Create(project, coordinator);
    if (!playback)
        return nullptr;
    auto* pane = new SnapshotPane(project, std::move(playback));
    if (!pane->Window::Create(parent, String(u""), Core::Windows::WindowFlags::Child |
                                                       Core::Windows::WindowFlags::Borderless,
                              0, 0, 0, 0))
        return nullptr;
    Native::ShowWindow(pane->handle, Native::ShowCommands::Show);
    return pane;
}

// The scroll window has to exist before the content view, which is created as its child and reads
// its client area.
bool SnapshotPane::OnCreate(WindowHandle&)
{
    scroll = Core::Windows::Controls::ScrollWindow::Create(WindowHandle(handle),
                                                           Core::Windows::Controls::ScrollWindow::Horizontal);
    if (scroll == nullptr)
        return false;
    content = ContentView::Create(scroll, project, playback.Get());
    return content != nullptr;
}

void SnapshotPane::OnSize(WindowHandle&, int width, int height)
{
    // Only the scroll window is moved here; the content view gets its place through SetArea and
    // SetScrollPosition.
    if (scroll != nullptr)
        Native::MoveWindow(scroll->handle, 0, 0, width, height, true);
}

void SnapshotPane::OnDestroy(WindowHandle& window)
{
    // The children go with the native window; the playback stops when its last holder lets it go.
    content = nullptr;
    scroll = nullptr;
    // Once these members are cleared, the getters return null and a late OnSize does nothing.
    playback = nullptr;
    Window::OnDestroy(window);
}

SnapshotPane::ContentView::ContentView(Core::Windows::Controls::ScrollWindow* scroll, Model::Base::Project* project,
                                       UI::Support::SnapshotPlayback* playback)
    : scroll(scroll), project(project), playback(playback)
{
}

SnapshotPane::ContentView* SnapshotPane::ContentView::Create(Core::Windows::Controls::ScrollWindow* scroll,
                                                             Model::Base::Project* project,
                                                             UI::Support::SnapshotPlayback* playback)
{
    auto* view = new ContentView(scroll, project, playback);
    // If the picture is not found, externalImage stays null and DrawItem leaves out the image of
    // the last card.
    if (const Core::EmbeddedFiles::Record* picture = Core::EmbeddedFiles::Find("Images/Network.png"))
        view->externalImage = Core::Imaging::Image::Decode(static_cast<const std::uint8_t*>(picture->data),
                                                           static_cast<std::uint32_t>(picture->size), true);
    if (!view->Window::Create(WindowHandle(scroll->handle), String(u""),
                              Core::Windows::WindowFlags::Child | Core::Windows::WindowFlags::Borderless, 0, 0, 0, 0))
        return nullptr;
    scroll->SetContent(view);
    // The cards must be built before SetArea, because both the layout and the scroll range are
    // computed from their number.
    view->BuildItems();
    view->SetArea(scroll->GetClientArea());
    Native::ShowWindow(view->handle, Native::ShowCommands::Show);
    return view;
}

void SnapshotPane::ContentView::BuildItems()
{
    items.clear();
    {
        // The scope covers the sort as well, since the comparison reads the snapshots' names.
        Model::Base::Document::ReadScope read(project->GetDocument());
        for (std::size_t i = 0; i < project->Snapshots.GetCount(); ++i)
        {
            if (Model::Base::Snapshot* snapshot = project->Snapshots[i])
                items.push_back(Item{snapshot, 0, Rectangle{}});
        }
        items.push_back(Item{nullptr, -1, Rectangle{}});
        // The sort is stable and cards are added in list order, so cards that compare equal stay
        // in the order of the project's list.
        std::stable_sort(items.begin(), items.end(), &SnapshotPane::ComesBefore);
    }
}

// The factor from 96 DPI units to pixels: 144 DPI gives 1.5. Without a window, or when the DPI is
// reported as 0, it is 1.
float SnapshotPane::ContentView::Scale() const
{
    const unsigned dpi = handle != Native::NoWindow ? Native::GetDpiForWindow(handle) : 96;
    return dpi > 0 ? float(dpi) / 96.0f : 1.0f;
}

int SnapshotPane::ContentView::GetItemWidth() const
{
    return Round(120.0f * Scale());
}

// Places the view's window in the scroll window and the cards inside the view. Scrolling shifts
// the window itself, so card rectangles stay in view coordinates and need no offset in FindItem or
// DrawItem. With five cards of 120 pixels, a viewport 400 wide and an offset of 50, the window is
// 600 wide and starts 50 pixels left of the viewport.
void SnapshotPane::ContentView::Layout()
{
    const int w = GetItemWidth();
    const int count = static_cast<int>(items.size());
    const int viewportWidth = viewport.Valid ? viewport.Right - viewport.Left + 1 : 0;
    const int viewportHeight = viewport.Valid ? viewport.Bottom - viewport.Top + 1 : 0;
    // At least as wide as the viewport, so that a short row still covers it; OnPaint fills the
    // part to the right of the last card.
    const int width = std::max(viewportWidth, w * count);
    Native::MoveWindow(handle, viewport.Left - scrollOffset, viewport.Top, width, viewportHeight, true);
    // Cards abut without overlapping: at width 120, card 1 covers 120 to 239. With an invalid
    // viewport the bottom edge is -1, so no point hits a card.
    for (int i = 0; i < count; ++i)
        items[static_cast<std::size_t>(i)].rectangle = Bounds(i * w, 0, i * w + w - 1, viewportHeight - 1);
    Native::InvalidateRect(handle, nullptr, true);
}

void SnapshotPane::ContentView::SetArea(const Rectangle& area)
{
    viewport = area;
    Layout();
    const int viewportWidth = viewport.Valid ? viewport.Right - viewport.Left + 1 : 0;
    // The range ends at the last pixel of the row, hence the minus 1: five cards of 120 pixels
    // give 599. The viewport width goes along as the visible part.
    scroll->SetScrollRange(GetItemWidth() * static_cast<int>(items.size()) - 1,
                           static_cast<unsigned>(std::max(viewportWidth, 0)));
}

void SnapshotPane::ContentView::SetScrollPosition(int position)
{
    scrollOffset = position;
    Layout();
}

void SnapshotPane::ContentView::SetSelectedIndex(std::int32_t index)
{
    selected = index;
    Native::InvalidateRect(handle, nullptr, true);
}

// The result is a position in the sorted items, not an Item's index field. Cards do not overlap,
// so the first hit is the only one.
std::int32_t SnapshotPane::ContentView::FindItem(Vector2i point) const
{
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        const Rectangle& r = items[i].rectangle;
        if (point.x >= r.Left && point.x <= r.Right && point.y >= r.Top && point.y <= r.Bottom)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

// The selected card has different colours with and without the focus, so a focus change needs a
// repaint.
void SnapshotPane::ContentView::OnFocusChange(WindowHandle&)
{
    Native::InvalidateRect(handle, nullptr, true);
}

void SnapshotPane::ContentView::OnMouse(WindowHandle& window, int kind, Vector2i point, float, float, int)
{
    const std::int32_t found = FindItem(point);
    if (kind == Core::Windows::MouseKinds::LeftDown || kind == Core::Windows::MouseKinds::RightDown)
    {
        // A press beside the cards keeps the earlier selection but still takes the focus.
        if (found >= 0)
            selected = found;
        if (Native::GetFocus() != handle)
            Native::SetFocus(handle);
        Native::InvalidateRect(handle, nullptr, true);
        return;
    }
    if (kind == Core::Windows::MouseKinds::LeftUp)
    {
        if (found < 0)
            return;
        Model::Base::Snapshot* snapshot = items[static_cast<std::size_t>(found)].snapshot;
        // Releasing over the card of the current snapshot does not start it again. The comparison
        // also covers null: when no snapshot is current, the external card has nothing to stop.
        if (snapshot == playback->GetCurrentSnapshot())
            return;
        if (snapshot == nullptr)
        {
            playback->Stop();
            return;
        }
        // The cards are built once; a card whose snapshot has left the project since plays nothing.
        bool present = false;
        {
            // The stored pointer is only compared here, never followed, as its snapshot may be
            // gone. The scope closes with this block, so Play is called outside it.
            Model::Base::Document::ReadScope read(project->GetDocument());
            for (std::size_t i = 0; i < project->Snapshots.GetCount() && !present; ++i)
                present = project->Snapshots[i] == snapshot;
        }
        if (present)
            playback->Play(snapshot);
        return;
    }
    // Other mouse events, such as moves and the right button's release, are reported as not
    // handled.
    window.handled = false;
}

void SnapshotPane::ContentView::OnPaint(WindowHandle&, Core::Windows::PaintContext& context)
{
    Platform::Paint::Canvas* canvas = context.deviceContext;
    if (canvas == nullptr)
        return;
    canvas->SelectFont(context.GetFont());
    const bool focused = Native::GetFocus() == handle;
    // Names and thumbnails belong to the document; a card whose snapshot has left the project draws empty.
    Model::Base::Document::ReadScope read(project->GetDocument());
    // The list is collected once per paint, and each card's pointer is then searched in it without
    // being followed.
    std::vector<const Model::Base::Snapshot*> present;
    for (std::size_t i = 0; i < project->Snapshots.GetCount(); ++i)
        present.push_back(project->Snapshots[i]);
    int right = 0;
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        const bool gone = items[i].snapshot != nullptr &&
                          std::find(present.begin(), present.end(), items[i].snapshot) == present.end();
        DrawItem(context, items[i], gone, static_cast<std::int32_t>(i) == selected, focused);
        right = items[i].rectangle.Right + 1;
    }
    const Platform::Paint::Rect client = Native::GetClientRect(handle);
    if (client.right > right)
        canvas->FillRect(Platform::Paint::Rect{right, client.top, client.right, client.bottom}, SystemColor::Window);
}

// Draws one card from top to bottom: background, card, picture, name. The caller must hold the
// document read scope, because the thumbnail and the name are read here.
void SnapshotPane::ContentView::DrawItem(const Core::Windows::PaintContext& context, const Item& item, bool gone,
                                         bool isSelected, bool focused) const
{
    Platform::Paint::Canvas& canvas = *context.deviceContext;
    const float s = Scale();
    const int o = Round(3 * s), v = Round(4 * s), a = Round(s);
    const Rectangle& r = item.rectangle;
    canvas.FillRect(ToRect(r), SystemColor::Window);
    canvas.FrameRect(ToRect(r), Platform::Paint::GetSystemColor(SystemColor::Window));

    SystemColor cardColour = SystemColor::Window, textColour = SystemColor::WindowText;
    if (isSelected && focused)
    {
        cardColour = SystemColor::Highlight;
        textColour = SystemColor::HighlightText;
    }
    else if (isSelected)
        cardColour = SystemColor::ButtonFace;
    // At scale 1, a card cell starting at 0, 0 gets a card from 3 to 117 across and 3 to 105 down.
    const Rectangle card = Bounds(r.Left + o, r.Top + o, r.Left + Round(120 * s) - o, r.Top + Round(108 * s) - o);
    canvas.FillRect(ToRect(card), cardColour);
    canvas.FrameRect(ToRect(card), Platform::Paint::GetSystemColor(cardColour));

    // At scale 1 this runs from 7 to 112 across and 7 to 62 down, an area of 106 by 56 pixels.
    const Rectangle imageArea =
        Bounds(card.Left + v, card.Top + v, card.Right - 1 - v, r.Top + o + Round(64 * s) - v - 1);
    // The return must come before the first use of item.snapshot, which no longer points to a
    // snapshot of the project. The card's background is already drawn by then.
    if (gone)
        return;
    Core::Types::Ref<Core::Imaging::Image> image = item.snapshot ? item.snapshot->Thumbnail.Get() : externalImage;
    if (image && image->GetPixels() != nullptr && image->GetWidth() > 0 && image->GetHeight() > 0)
    {
        const int areaWidth = imageArea.Right - imageArea.Left + 1, areaHeight = imageArea.Bottom - imageArea.Top + 1;
        int width = static_cast<int>(image->GetWidth()), height = static_cast<int>(image->GetHeight());
        // Kept in proportion, made smaller only when larger than the area, centred in it.
        if (width > areaWidth || height > areaHeight)
        {
            // The smaller ratio makes both sides fit: a 212 by 56 picture in a 106 by 56 area has
            // ratios 0.5 and 1, so it becomes 106 by 28 and starts 14 pixels below the area's top.
            // The lower limit of 1 keeps very flat or narrow pictures from shrinking to nothing.
            const float factor = std::min(float(areaWidth) / float(width), float(areaHeight) / float(height));
            width = std::max(1, static_cast<int>(float(width) * factor));
            height = std::max(1, static_cast<int>(float(height) * factor));
        }
        const int left = imageArea.Left + (areaWidth - width) / 2, top = imageArea.Top + (areaHeight - height) / 2;
        context.DrawImage(image->GetPixels(), image->HasAlpha(), static_cast<int>(image->GetWidth()),
                          static_cast<int>(image->GetHeight()), Bounds(left, top, left + width - 1, top + height - 1));
    }

    const Rectangle textArea =
        Bounds(card.Left + a, imageArea.Bottom + 1 + a, card.Right - 1 - a, imageArea.Bottom + Round(38 * s) - a);
    const String text =
        item.snapshot ? item.snapshot->Name.Get() : UI::Support::TranslatePhrase(u"SnapshotPane", u"External");
    canvas.SetTextColor(Platform::Paint::GetSystemColor(textColour));
    // The width of the text on one line picks the drawing flag: at scale 1 a name of up to 112
    // pixels passes 0, a wider one passes 2.
    const Vector2i oneLine = context.MeasureText(text);
    const bool fits = oneLine.x <= textArea.Right - textArea.Left + 1;
    context.DrawText(text, textArea, 1, 1, fits ? 0 : 2);
}

} // namespace UI::Windows
