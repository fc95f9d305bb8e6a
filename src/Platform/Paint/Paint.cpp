/*
 * Draws shapes, images and text into memory bitmaps with cairo and Pango. Text takes one path: a
 * Font becomes a Pango description, MakeLayout joins it with a string, and that layout is either
 * measured or shown, so measuring and drawing agree. A Canvas draws through a cairo context on a
 * Bitmap's surface, which must outlive it. If the surface could not be made, drawing calls do
 * nothing while text can still be measured. Caller pixels are copied into a temporary surface
 * before they are stretched or blended.
 */
#include "Platform/Paint/Paint.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Platform::Paint
{
namespace
{
// Pango contexts and font maps are not thread-safe: every painting thread has its own, all at 96 dots per inch
// with fixed font options so that text measures and renders the same everywhere.
struct TextContext
{
    PangoFontMap* fontMap = nullptr;
    PangoContext* context = nullptr;
    TextContext()
    {
        fontMap = pango_cairo_font_map_new();
        // The resolution converts point sizes. Descriptions made here use absolute sizes in
        // pixels, which do not depend on it.
        pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(fontMap), 96.0);
        context = pango_font_map_create_context(fontMap);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        // Without hinting of outlines or metrics, text grows in proportion to the em size.
        // Font::Create relies on this when it scales from a trial size.
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_subpixel_order(options, CAIRO_SUBPIXEL_ORDER_DEFAULT);
        // Pango keeps its own copy of the options, so they can be destroyed right after.
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
        // Keeps fractional glyph positions. Rounding each one would add up to a different width
        // over a long line.
        pango_context_set_round_glyph_positions(context, FALSE);
    }
    ~TextContext()
    {
        g_object_unref(context);
        g_object_unref(fontMap);
    }
};

// The context is made at a thread's first call and released when the thread ends. Callers borrow
// it: they must not unref it or hand it to another thread.
PangoContext* Text()
{
    thread_local TextContext text;
    return text.context;
}

// The caller frees the result with pango_font_description_free. Weights fall into two classes, so
// 500 draws as normal and 600 as bold.
PangoFontDescription* DescriptionOf(const Font& font)
{
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, font.Family().c_str());
    pango_font_description_set_absolute_size(description, font.EmPixels() * PANGO_SCALE);
    pango_font_description_set_weight(description, font.Weight() >= 600 ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    return description;
}

// Takes family and size separately, not as a Font, because Font::Create needs metrics before its
// em size is known. Results are in pixels, with fractions kept; the weight limit must match the
// one in DescriptionOf.
void LineMetrics(const std::string& family, double em, int weight, double& ascent, double& descent)
{
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, family.c_str());
    pango_font_description_set_absolute_size(description, em * PANGO_SCALE);
    pango_font_description_set_weight(description, weight >= 600 ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    PangoFontMetrics* metrics = pango_context_get_metrics(Text(), description, nullptr);
    ascent = pango_font_metrics_get_ascent(metrics) / double(PANGO_SCALE);
    descent = pango_font_metrics_get_descent(metrics) / double(PANGO_SCALE);
    pango_font_metrics_unref(metrics);
    pango_font_description_free(description);
}

// A layout of the text in the font; the caller frees it.
PangoLayout* MakeLayout(const Font& font, const std::string& text)
{
    PangoLayout* layout = pango_layout_new(Text());
    PangoFontDescription* description = DescriptionOf(font);
    // The layout copies the description, so it can be freed at once.
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
    pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
    return layout;
}

// Uses the logical rectangle, which counts advances and full line height, not the ink. Spaces
// therefore have width, and lines of the same font have the same height whatever letters they
// hold.
Size LayoutSize(PangoLayout* layout)
{
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    return Size{logical.width, logical.height};
}

void SetSource(cairo_t* cr, Rgb color)
{
    // Rgb holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0x0078D7 is red 0,
    // green 120 and blue 215, each divided by 255 for cairo.
    cairo_set_source_rgb(cr, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0);
}

// Removes '&' prefixes: "&&" becomes '&', "&x" becomes x with an underline; returns the byte index of the
// underlined character or -1.
std::string StripPrefixes(const std::string& text, int& underlined)
{
    underlined = -1;
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        // An '&' that ends the text has nothing to mark and is kept as it is.
        if (text[i] == '&' && i + 1 < text.size())
        {
            ++i;
            // Only the first marked character counts, and its index refers to the output: "Save &&
            // E&xit" becomes "Save & Exit" with index 8.
            if (text[i] != '&' && underlined < 0)
                underlined = static_cast<int>(out.size());
        }
        out.push_back(text[i]);
    }
    return out;
}

// Returns the start of the UTF-8 character that ends at end, by stepping back over continuation
// bytes (10xxxxxx). In "aé", three bytes long, end 3 gives 1. Cutting there never splits a
// character.
std::size_t Utf8Back(const std::string& text, std::size_t end)
{
    if (end == 0)
        return 0;
    --end;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return end;
}

// The longest start of the text that, followed by "...", fits the width: cut at word boundaries for word
// ellipsis (falling back to characters when not even the first word fits), anywhere for end ellipsis.
std::string Ellipsize(const Font& font, const std::string& text, int width, bool atWords)
{
    // Measures the candidate together with its dots, since the dots take up width too. Each try
    // builds a new layout.
    auto fits = [&](const std::string& candidate) {
        PangoLayout* layout = MakeLayout(font, candidate + "...");
        bool result = LayoutSize(layout).width <= width;
        g_object_unref(layout);
        return result;
    };
    if (atWords)
    {
        // Tries ever shorter runs of whole words: "one two three" is tried as "one two..." and
        // then "one...". end shrinks on every round, so the loop ends.
        std::size_t end = text.size();
        while (end > 0)
        {
            std::size_t space = text.rfind(' ', end - 1);
            if (space == std::string::npos || space == 0)
                break;
            std::size_t cut = space;
            // Drops the whole run of spaces, so that the dots follow the word directly.
            while (cut > 0 && text[cut - 1] == ' ')
                --cut;
            if (cut > 0 && fits(text.substr(0, cut)))
                return text.substr(0, cut) + "...";
            end = cut;
        }
    }
    // Starts again from the full text, because now a cut inside a word is allowed. At least one
    // character is dropped, so the caller must first check that the text does not fit as it is.
    std::size_t end = text.size();
    while (end > 0)
    {
        end = Utf8Back(text, end);
        if (fits(text.substr(0, end)))
            return text.substr(0, end) + "...";
    }
    // Reached when not even the dots fit, or when the text is empty; the result may then be wider
    // than the width.
    return "...";
}
} // namespace

Rect Intersect(const Rect& a, const Rect& b)
{
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    // Rectangles that do not meet give crossed edges, so an empty result is replaced by a plain
    // Rect{}.
    if (r.IsEmpty())
        return Rect{};
    return r;
}

// Gives the smallest rectangle around both, including any gap between them. Empty operands are
// passed over; otherwise a default Rect would stretch the result to the origin.
Rect Union(const Rect& a, const Rect& b)
{
    if (a.IsEmpty())
        return b;
    if (b.IsEmpty())
        return a;
    return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// Maps a face name to installed substitutes, ignoring ASCII case, so that text measures alike
// wherever these fonts exist. The result can be a comma-separated list: Pango accepts that as it
// is, and MatchFace in the glyph rasteriser splits it. Names not listed get the last family.
std::string PinnedFamily(const std::string& face)
{
    std::string lower;
    // The cast matters because std::tolower is undefined for the negative values a plain char can
    // hold.
    for (char c : face)
        lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    if (lower == "arial" || lower == "liberation sans" || lower == "helvetica")
        return "Liberation Sans,DejaVu Sans";
    if (lower == "courier new" || lower == "consolas" || lower == "dejavu sans mono")
        return "DejaVu Sans Mono";
    return "DejaVu Sans";
}

Rgb GetSystemColor(SystemColor color)
{
    // Indexed by the value of SystemColor, so the entries must keep the enumeration's order. The
    // assertion below checks only their number.
    static const Rgb palette[] = {
        0xF0F0F0, // ButtonFace
        0xA0A0A0, // ButtonShadow
        0xFFFFFF, // ButtonHighlight
        0x000000, // ButtonText
        0xFFFFFF, // Window
        0x000000, // WindowText
        0x646464, // WindowFrame
        0xABABAB, // AppWorkspace
        0x0078D7, // Highlight
        0xFFFFFF, // HighlightText
        0x6D6D6D, // GrayText
        0xF0F0F0, // Menu
        0x000000, // MenuText
        0x3399FF, // MenuHighlight
        0xF0F0F0, // MenuBar
        0x99B4D1, // ActiveCaption
        0x000000, // CaptionText
        0x3A6EA5, // Desktop
    };
    static_assert(sizeof(palette) / sizeof(palette[0]) == static_cast<std::size_t>(SystemColor::Count));
    auto index = static_cast<std::size_t>(color);
    // A value outside the enumeration gives 0, which is black.
    return index < static_cast<std::size_t>(SystemColor::Count) ? palette[index] : 0;
}

// A positive height is the height of the whole line, a negative one is the em size, and 0 means an
// em of 12 pixels. A weight of 0 or less becomes 400.
std::shared_ptr<const Font> Font::Create(const std::string& face, int height, int weight)
{
    std::shared_ptr<Font> font(new Font());
    font->face = face;
    font->family = PinnedFamily(face);
    font->height = height;
    font->weight = weight <= 0 ? 400 : weight;
    double ascent = 0, descent = 0;
    if (height > 0)
    {
        // The em size for a line height is found by measuring at 100 pixels and scaling. If that
        // gives an ascent of 90 and a descent of 25, a height of 23 needs 23 * 100 / 115 = 20
        // pixels.
        LineMetrics(font->family, 100.0, font->weight, ascent, descent);
        font->em = ascent + descent > 0 ? height * 100.0 / (ascent + descent) : height;
    }
    else
        font->em = height < 0 ? -height : 12;
    // Measured again at the final size. Ascent and descent are rounded separately, so their sum
    // can differ from the requested height by a pixel.
    LineMetrics(font->family, font->em, font->weight, ascent, descent);
    font->ascent = static_cast<int>(std::lround(ascent));
    font->descent = static_cast<int>(std::lround(descent));
    return font;
}

std::shared_ptr<const Font> Font::MessageFont()
{
    // Made once per thread and then shared by reference count. The negative height asks for an em
    // of 12 pixels.
    thread_local FontHandle font = Create("Segoe UI", -12, 400);
    return font;
}

Size MeasureText(const FontHandle& font, const std::string& text)
{
    // Empty text measures as Size{}, without a line height; Canvas::DrawText gives empty text the
    // height of one line instead.
    if (text.empty() || !font)
        return Size{};
    PangoLayout* layout = MakeLayout(*font, text);
    Size size = LayoutSize(layout);
    g_object_unref(layout);
    return size;
}

Size MeasureWrappedText(const FontHandle& font, const std::string& text, int width)
{
    if (text.empty() || !font)
        return Size{};
    PangoLayout* layout = MakeLayout(*font, text);
    // Lines break only between words, so a single word wider than width sticks out and the
    // measured width can exceed the limit.
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
    // Kept at 1 or more, because a width of -1 tells Pango not to wrap at all.
    pango_layout_set_width(layout, std::max(width, 1) * PANGO_SCALE);
    Size size = LayoutSize(layout);
    g_object_unref(layout);
    return size;
}

Bitmap::Bitmap(int width, int height) : width(std::max(width, 0)), height(std::max(height, 0))
{
    // The surface is at least 1 x 1, so an empty bitmap still has one to draw on, while width and
    // height keep their 0.
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(this->width, 1), std::max(this->height, 1));
    // cairo reports failure through an error surface, not a null pointer. It is turned into null
    // here, which is what the other methods test for.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(surface);
        surface = nullptr;
    }
}

Bitmap::~Bitmap()
{
    if (surface)
        cairo_surface_destroy(surface);
}

// Returns the pixel as cairo stores it: alpha in the top byte and colours already multiplied by
// alpha. Positions outside the bitmap, or a missing surface, give 0.
std::uint32_t Bitmap::GetPixel(int x, int y) const
{
    if (!surface || x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    // Direct access to the pixels needs a flush first, so that pending drawing has reached memory.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    std::uint32_t pixel;
    std::memcpy(&pixel, data + y * stride + x * 4, 4);
    return pixel;
}

// Returns a copy, top row first and without padding, so pixel (x, y) is at y * width + x. Without
// a surface the size is the same and the values are 0.
std::vector<std::uint32_t> Bitmap::Pixels() const
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    if (!surface)
        return pixels;
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    // Copied row by row because cairo's stride may be larger than width * 4.
    for (int y = 0; y < height; ++y)
        std::memcpy(pixels.data() + static_cast<std::size_t>(y) * width, data + y * stride,
                    static_cast<std::size_t>(width) * 4);
    return pixels;
}

Canvas::Canvas(Bitmap& bitmap) : Canvas(bitmap, 0, 0, Rect{0, 0, bitmap.Width(), bitmap.Height()}) {}

// The clip and the excluded rectangles are in canvas coordinates, that is, relative to the origin.
// Without a surface cr stays null, which the drawing methods check.
Canvas::Canvas(Bitmap& bitmap, int originX, int originY, const Rect& clipRect, const std::vector<Rect>& excluded)
    : bitmap(bitmap), clip(clipRect), font(Font::MessageFont())
{
    if (!bitmap.Surface())
        return;
    cr = cairo_create(bitmap.Surface());
    cairo_translate(cr, originX, originY);
    // Under the even-odd rule a point inside the clip is covered once and may be drawn, while a
    // point also inside a hole is covered twice and may not. This needs holes that do not overlap
    // one another.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_rectangle(cr, clip.left, clip.top, clip.Width(), clip.Height());
    for (const Rect& hole : excluded)
    {
        // The part of a hole outside the clip would be covered only once and so become drawable;
        // it is cut off first.
        Rect inside = Intersect(hole, clip);
        if (!inside.IsEmpty())
            cairo_rectangle(cr, inside.left, inside.top, inside.Width(), inside.Height());
    }
    cairo_clip(cr);
    // Later fills need the winding rule, under which shapes that overlap within one path still
    // count as filled.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    // Applies to shapes only; text is smoothed according to the font options set in TextContext.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
}

Canvas::~Canvas()
{
    if (cr)
    {
        // The context is released before the surface is marked as changed. Both need the bitmap to
        // be alive still.
        cairo_destroy(cr);
        cairo_surface_mark_dirty(bitmap.Surface());
    }
}

void Canvas::FillRect(const Rect& rect, Rgb color)
{
    if (!cr || rect.IsEmpty())
        return;
    SetSource(cr, color);
    cairo_rectangle(cr, rect.left, rect.top, rect.Width(), rect.Height());
    cairo_fill(cr);
}

void Canvas::FrameRect(const Rect& rect, Rgb color)
{
    if (!cr || rect.IsEmpty())
        return;
    // The border lies inside the rectangle, as four strips one pixel thick. right and bottom are
    // exclusive, hence the - 1.
    FillRect(Rect{rect.left, rect.top, rect.right, rect.top + 1}, color);
    FillRect(Rect{rect.left, rect.bottom - 1, rect.right, rect.bottom}, color);
    FillRect(Rect{rect.left, rect.top, rect.left + 1, rect.bottom}, color);
    FillRect(Rect{rect.right - 1, rect.top, rect.right, rect.bottom}, color);
}

void Canvas::Line(int x0, int y0, int x1, int y1, Rgb color)
{
    if (!cr)
        return;
    // Straight lines include the start and leave out the end, in either direction: from 2 to 5
    // fills pixels 2 to 4, and from 5 to 2 fills 5 down to 3. Equal points fill one pixel.
    if (y0 == y1)
        FillRect(Rect{std::min(x0, x1 + 1), y0, std::max(x0 + 1, x1), y0 + 1}, color);
    else if (x0 == x1)
        FillRect(Rect{x0, std::min(y0, y1 + 1), x0 + 1, std::max(y0 + 1, y1)}, color);
    else
    {
        SetSource(cr, color);
        cairo_set_line_width(cr, 1.0);
        // Coordinates name pixel corners in cairo, so half a pixel is added to run the line
        // through pixel centres.
        cairo_move_to(cr, x0 + 0.5, y0 + 0.5);
        cairo_line_to(cr, x1 + 0.5, y1 + 0.5);
        cairo_stroke(cr);
    }
}

void Canvas::DrawFocusRect(const Rect& rect)
{
    if (!cr || rect.IsEmpty())
        return;
    cairo_save(cr);
    // The difference with white inverts what is there, so drawing the same rectangle a second time
    // removes it.
    cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
    cairo_set_source_rgb(cr, 1, 1, 1);
    auto dot = [&](int x, int y) { cairo_rectangle(cr, x, y, 1, 1); };
    for (int x = rect.left; x < rect.right; x += 2)
    {
        dot(x, rect.top);
        dot(x, rect.bottom - 1);
    }
    // Starts two rows down, since the top row already has the corner dot, and stops before the
    // bottom row, which has its own dots.
    for (int y = rect.top + 2; y < rect.bottom - 1; y += 2)
    {
        dot(rect.left, y);
        dot(rect.right - 1, y);
    }
    // One fill for the whole path: where dots coincide, as in a rectangle one row high, the pixel
    // is inverted once and not back again.
    cairo_fill(cr);
    cairo_restore(cr);
}

void Canvas::SelectFont(FontHandle newFont)
{
    // Null selects the message font, so font always points to something and DrawText can use it
    // unchecked.
    font = newFont ? std::move(newFont) : Font::MessageFont();
}

Size Canvas::MeasureText(const std::string& text) const
{
    // The qualified name is needed; a plain MeasureText would find this member, not the free
    // function.
    return Platform::Paint::MeasureText(font, text);
}

// Works in stages: strip the '&' marks, shorten if asked, lay out, measure, then place and draw.
// Returns the text's height, also when nothing is drawn. rect is changed only with CalculateRect.
int Canvas::DrawText(const std::string& original, Rect& rect, unsigned flags)
{
    using namespace TextFlags;
    int underlined = -1;
    std::string text = (flags & NoPrefix) ? original : StripPrefixes(original, underlined);
    bool single = (flags & SingleLine) != 0;
    // SingleLine wins over WordBreak, and the ellipsis flags take effect only together with
    // SingleLine.
    bool wrap = !single && (flags & WordBreak) != 0;
    int width = std::max(rect.Width(), 0);

    if (single && (flags & (WordEllipsis | EndEllipsis)) && MeasureText(text).width > width)
    {
        text = Ellipsize(*font, text, width, (flags & WordEllipsis) != 0);
        // The marked character may have been cut away, so shortened text has no underline.
        underlined = -1;
    }

    PangoLayout* layout = MakeLayout(*font, text);
    if (wrap)
    {
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
        pango_layout_set_width(layout, std::max(width, 1) * PANGO_SCALE);
    }
    if (single)
        pango_layout_set_single_paragraph_mode(layout, TRUE);
    if (underlined >= 0)
    {
        PangoAttrList* attributes = pango_attr_list_new();
        PangoAttribute* underline = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
        // Pango takes byte offsets with an exclusive end: for "Exit" with index 1 the range is 1
        // to 2. The space added below lets the same step work when the marked character is the
        // last one.
        underline->start_index = static_cast<guint>(underlined);
        underline->end_index = static_cast<guint>(
            Utf8Back(text + " ", underlined + 1 < int(text.size()) ? underlined + 1 : text.size()) + 1);
        // The list takes over the attribute, and the layout holds its own reference to the list,
        // so only the list is released here.
        pango_attr_list_insert(attributes, underline);
        pango_layout_set_attributes(layout, attributes);
        pango_attr_list_unref(attributes);
    }
    // Empty text counts as one line, so a caller sizing a control from it does not get height 0.
    Size size = text.empty() ? Size{0, font->LineHeight()} : LayoutSize(layout);

    // Only measures: left and top stay, right and bottom move to fit the text. For wrapped text
    // the incoming width of the rectangle was the limit.
    if (flags & CalculateRect)
    {
        rect.right = rect.left + size.width;
        rect.bottom = rect.top + size.height;
        g_object_unref(layout);
        return size.height;
    }

    // Each line is placed by the alignment: wrapped layouts align per line inside the rectangle.
    int x = rect.left;
    if (wrap)
    {
        // A wrapped layout has a width of its own, so Pango can align each line in it. Other
        // layouts are moved as a whole below: text 40 wide in a rectangle of 100 starts 30 from
        // the left when centred.
        pango_layout_set_alignment(layout, (flags & Center)  ? PANGO_ALIGN_CENTER
                                           : (flags & Right) ? PANGO_ALIGN_RIGHT
                                                             : PANGO_ALIGN_LEFT);
    }
    else if (flags & Center)
        x = rect.left + (width - size.width) / 2;
    else if (flags & Right)
        x = rect.right - size.width;
    int y = rect.top;
    // Vertical placement is for single lines only; other text starts at the top.
    if (single && (flags & VerticalCenter))
        y = rect.top + (rect.Height() - size.height) / 2;
    else if (single && (flags & Bottom))
        y = rect.bottom - size.height;

    if (cr && !text.empty())
    {
        cairo_save(cr);
        // NoClip lifts only the limit to this rectangle. The clip set up by the constructor still
        // holds, since cairo_clip can only narrow it.
        if (!(flags & NoClip))
        {
            cairo_rectangle(cr, rect.left, rect.top, rect.Width(), rect.Height());
            cairo_clip(cr);
        }
        SetSource(cr, textColor);
        cairo_move_to(cr, x, y);
        pango_cairo_show_layout(cr, layout);
        // Removes the rectangle's clip again, so that it does not limit later drawing.
        cairo_restore(cr);
    }
    g_object_unref(layout);
    return size.height;
}

namespace
{
// Copies packed 32-bit pixels into a new surface that the caller destroys, or returns null on
// failure. Without alpha the top byte of each pixel is ignored; with it, colours must already be
// multiplied by alpha.
cairo_surface_t* SurfaceOf(const std::uint32_t* pixels, int width, int height, bool bottomUp, bool alpha)
{
    cairo_surface_t* surface =
        cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y)
    {
        // Surface rows run from the top, so a bottom-up image is read from its end: with a height
        // of 3, row 0 takes source row 2.
        int row = bottomUp ? height - 1 - y : y;
        std::memcpy(data + y * stride, pixels + static_cast<std::size_t>(row) * width,
                    static_cast<std::size_t>(width) * 4);
    }
    // Tells cairo that the pixels were written directly, so that it does not use older cached
    // content.
    cairo_surface_mark_dirty(surface);
    return surface;
}

// Paints the whole surface scaled into the destination with the operator the caller has set;
// cairo_save keeps that operator in force.
void PaintStretched(cairo_t* cr, cairo_surface_t* surface, int width, int height, const Rect& destination)
{
    cairo_save(cr);
    // The clip is set before the scaling, while coordinates still mean canvas pixels. It is also
    // what bounds cairo_paint, since the padded pattern below has no edge.
    cairo_rectangle(cr, destination.left, destination.top, destination.Width(), destination.Height());
    cairo_clip(cr);
    cairo_translate(cr, destination.left, destination.top);
    // An image of 2 x 2 in a destination of 10 x 4 is scaled by 5 across and by 2 down.
    cairo_scale(cr, double(destination.Width()) / width, double(destination.Height()) / height);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    // Repeats the border pixels outward. Otherwise smoothing would mix the image's edges with
    // transparent black.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_restore(cr);
}
} // namespace

void Canvas::StretchImage(const std::uint32_t* pixels, int width, int height, bool bottomUp, const Rect& destination)
{
    if (!cr || !pixels || width <= 0 || height <= 0 || destination.IsEmpty())
        return;
    cairo_surface_t* surface = SurfaceOf(pixels, width, height, bottomUp, false);
    if (!surface)
        return;
    cairo_save(cr);
    // Replaces what is in the destination instead of blending with it.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    PaintStretched(cr, surface, width, height, destination);
    cairo_restore(cr);
    cairo_surface_destroy(surface);
}

void Canvas::AlphaBlend(const std::uint32_t* premultiplied, int width, int height, bool bottomUp,
                        const Rect& destination)
{
    if (!cr || !premultiplied || width <= 0 || height <= 0 || destination.IsEmpty())
        return;
    cairo_surface_t* surface = SurfaceOf(premultiplied, width, height, bottomUp, true);
    if (!surface)
        return;
    cairo_save(cr);
    // Each result is the source plus the destination times (1 - alpha). Half-transparent white has
    // to be passed as 0x80808080, not 0x80FFFFFF.
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    PaintStretched(cr, surface, width, height, destination);
    cairo_restore(cr);
    cairo_surface_destroy(surface);
}

// Copies a block of another bitmap without scaling, alpha included. The position is in canvas
// coordinates and is subject to the canvas clip.
void Canvas::Blit(int x, int y, int width, int height, const Bitmap& source, int sourceX, int sourceY)
{
    if (!cr || !source.Surface() || width <= 0 || height <= 0)
        return;
    cairo_surface_flush(source.Surface());
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_rectangle(cr, x, y, width, height);
    cairo_clip(cr);
    // Shifts the source so that its pixel (sourceX, sourceY) lands on (x, y): with x 100 and
    // sourceX 30 the source's left edge lies at 70.
    cairo_set_source_surface(cr, source.Surface(), x - sourceX, y - sourceY);
    cairo_paint(cr);
    cairo_restore(cr);
}

// False when the bitmap has no surface or when cairo cannot write the file.
bool WritePng(const Bitmap& bitmap, const std::string& path)
{
    if (!bitmap.Surface())
        return false;
    cairo_surface_flush(bitmap.Surface());
    return cairo_surface_write_to_png(bitmap.Surface(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

} // namespace Platform::Paint

#if defined(__SANITIZE_ADDRESS__)
// fontconfig and pango keep process-wide caches that are never freed; the leak checker is told to ignore them
// (and only them).
extern "C" const char* __lsan_default_suppressions()
{
    // The leak checker finds this function by its exact name with C linkage. Each line is one
    // pattern, and a leak is ignored when a frame of its allocation stack matches one, here by
    // library name.
    return "leak:libfontconfig.so\nleak:libpango-1.0.so\nleak:libpangoft2-1.0.so\nleak:libpangocairo-1.0.so\n"
           "leak:libharfbuzz.so\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\n";
}
#endif
