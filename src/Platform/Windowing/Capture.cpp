#include "Platform/Windowing/Capture.h"

#include "Platform/Windowing/Controls/ScrollBar.h"
#include "Platform/Windowing/Window.h"
#include "Platform/Windowing/WindowTable.h"

namespace Platform::Windowing
{
using namespace Detail;

namespace
{
// Carries out pending paints of the window and its descendants, each on its own thread.
void UpdateTree(WindowHandle window)
{
    UpdateWindow(window);
    for (WindowHandle child : GetChildren(window))
        if (IsWindowVisible(child))
            UpdateTree(child);
}

void DrawChildFrames(Paint::Canvas& canvas, WindowHandle window, const Rect& rootRect)
{
    for (WindowHandle child : GetChildren(window))
    {
        if (!IsWindowVisible(child))
            continue;
        Rect rect = GetWindowRect(child);
        Rect local{rect.left - rootRect.left, rect.top - rootRect.top, rect.right - rootRect.left,
                   rect.bottom - rootRect.top};
        std::uint32_t style = GetStyle(child);
        if (style & Styles::Border)
            canvas.FrameRect(local, Paint::GetSystemColor(Paint::SystemColor::WindowFrame));
        if (style & (Styles::VerticalScroll | Styles::HorizontalScroll))
            Controls::DrawFrameBars(canvas, child, rootRect.left, rootRect.top);
        DrawChildFrames(canvas, child, rootRect);
    }
}

void DrawFrame(Paint::Canvas& canvas, const WindowEntry& entry, unsigned dpi)
{
    Rect all{0, 0, entry.rect.Width(), entry.rect.Height()};
    Rect insets = FrameInsets(entry, dpi);
    Rect client{insets.left, insets.top, all.right - insets.right, all.bottom - insets.bottom};
    int frame = insets.left;
    if (frame > 0)
    {
        Paint::Rgb frameColor = Paint::GetSystemColor((entry.style & Styles::ThickFrame) ||
                                                              (entry.style & Styles::Caption) == Styles::Caption
                                                          ? Paint::SystemColor::ActiveCaption
                                                          : Paint::SystemColor::WindowFrame);
        canvas.FillRect(Rect{0, 0, all.right, insets.top}, frameColor);
        canvas.FillRect(Rect{0, 0, insets.left, all.bottom}, frameColor);
        canvas.FillRect(Rect{client.right, 0, all.right, all.bottom}, frameColor);
        canvas.FillRect(Rect{0, client.bottom, all.right, all.bottom}, frameColor);
        canvas.FrameRect(all, Paint::GetSystemColor(Paint::SystemColor::WindowFrame));
    }
    if ((entry.style & Styles::Caption) == Styles::Caption)
    {
        int height = GetSystemMetrics(Metrics::Caption, dpi);
        Rect caption{frame, frame, all.right - frame, frame + height};
        canvas.FillRect(caption, Paint::SystemColor::ActiveCaption);
        canvas.SelectFont(Paint::Font::Create("Segoe UI", -static_cast<int>(12 * dpi / 96), 400));
        canvas.SetTextColor(Paint::GetSystemColor(Paint::SystemColor::CaptionText));
        Rect text{caption.left + 6, caption.top, caption.right - 6, caption.bottom};
        canvas.DrawText(entry.text, text,
                        Paint::TextFlags::SingleLine | Paint::TextFlags::VerticalCenter | Paint::TextFlags::NoPrefix |
                            Paint::TextFlags::EndEllipsis);
    }
    DrawMenuBar(canvas, entry, dpi);
    if (entry.style & (Styles::VerticalScroll | Styles::HorizontalScroll))
        Controls::DrawFrameBars(canvas, entry.handle, entry.rect.left, entry.rect.top);
}
} // namespace

std::unique_ptr<Paint::Bitmap> CaptureWindow(WindowHandle window)
{
    window = GetRoot(window);
    if (!IsWindow(window) || !Find(window) || Find(window)->messageOnly)
        return nullptr;
    UpdateTree(window);
    auto entry = Find(window);
    if (!entry)
        return nullptr;
    std::lock_guard lock(GetTable().mutex);
    if (!entry->backing)
        return nullptr;
    unsigned dpi = GetDpiForWindow(window);
    {
        Paint::Canvas canvas(*entry->backing);
        DrawFrame(canvas, *entry, dpi);
        DrawChildFrames(canvas, window, entry->rect);
    }
    auto image = std::make_unique<Paint::Bitmap>(entry->backing->Width(), entry->backing->Height());
    {
        Paint::Canvas canvas(*image);
        canvas.Blit(0, 0, image->Width(), image->Height(), *entry->backing, 0, 0);
    }
    return image;
}

std::unique_ptr<Paint::Bitmap> CaptureScreen(const Paint::Rect& area)
{
    auto image = std::make_unique<Paint::Bitmap>(area.Width(), area.Height());
    Paint::Canvas canvas(*image);
    canvas.FillRect(Rect{0, 0, area.Width(), area.Height()}, Paint::SystemColor::Desktop);
    auto windows = GetTopLevelWindows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
    {
        if (!IsWindowVisible(*it))
            continue;
        auto picture = CaptureWindow(*it);
        if (!picture)
            continue;
        Rect rect = GetWindowRect(*it);
        canvas.Blit(rect.left - area.left, rect.top - area.top, picture->Width(), picture->Height(), *picture, 0, 0);
    }
    return image;
}

} // namespace Platform::Windowing
