#pragma once

#include "Platform/Paint/Paint.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Core::Windows::Controls
{

// A small HTML document of our own: it reads the subset of HTML that the program's own pages use and lays it out
// as flowing text. Understood: the body's style (font family, font size in pt or px, background colour and text
// colour, by name or #rrggbb), headings h1 to h6, paragraphs and div blocks, list items, line breaks, bold
// (b, strong) and the character entities; links are shown as plain text. The head, titles, styles and scripts
// show nothing; other tags are passed over and their text shown. No script runs and nothing is fetched.
class HtmlDocument
{
public:
    // What a block of the document is: a paragraph (or another plain block) or a heading of level 1 to 6.
    struct Block
    {
        int heading = 0; // 0: not a heading
        struct Piece
        {
            std::string text; // whitespace collapsed; empty with lineBreak
            bool bold = false;
            bool lineBreak = false;
        };
        std::vector<Piece> pieces;
        // Set by the layout: the top and bottom of the block's lines, in document pixels.
        int top = 0;
        int bottom = 0;
    };
    // One run of text on one line in one font, placed by the layout.
    struct Run
    {
        std::string text;
        Platform::Paint::FontHandle font;
        int x = 0;
        int y = 0; // top of the text
        int width = 0;
        int height = 0;
        std::size_t block = 0;
    };

    // Reads the text (UTF-8); any earlier content is dropped. Malformed markup is read as far as it makes sense:
    // an unclosed tag ends the text, unknown entities stay as they are written.
    void Parse(const std::string& html);

    // Places the text for a view of the width (pixels) at the DPI; returns the height of the whole content.
    int Layout(int width, unsigned dpi);
    // Draws the laid-out content with its top scrolled up by scrollY pixels; the caller fills the background.
    void Draw(Platform::Paint::Canvas& canvas, int scrollY) const;

    const std::vector<Block>& GetBlocks() const { return blocks; }
    const std::vector<Run>& GetRuns() const { return runs; }
    int GetContentHeight() const { return contentHeight; }
    Platform::Paint::Rgb GetBackground() const { return background; }
    Platform::Paint::Rgb GetTextColor() const { return textColor; }
    const std::string& GetFontFamily() const { return fontFamily; }
    // The body's font size in points.
    double GetFontPoints() const { return fontPoints; }

    // A colour by name ("white", "black" and the other basic colour names) or as #rgb / #rrggbb; false when the
    // text is neither.
    static bool ParseColor(const std::string& text, Platform::Paint::Rgb& color);
    // The text with its character entities replaced (&amp; &lt; &gt; &quot; &apos; &nbsp; &copy; &#n; &#xh;).
    static std::string DecodeEntities(const std::string& text);

private:
    void ApplyBodyStyle(const std::string& style);

    std::vector<Block> blocks;
    std::vector<Run> runs;
    int contentHeight = 0;
    Platform::Paint::Rgb background = 0xFFFFFF;
    Platform::Paint::Rgb textColor = 0x000000;
    std::string fontFamily = "Times New Roman";
    double fontPoints = 12;
};

} // namespace Core::Windows::Controls
