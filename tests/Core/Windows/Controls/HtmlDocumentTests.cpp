#include "Core/Windows/Controls/HtmlDocument.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Core::Windows::Controls::HtmlDocument;

namespace
{
// The blocks as text: a heading as "h2:", each piece's text, bold pieces in asterisks, line breaks as '|'.
std::vector<std::string> Outline(const HtmlDocument& document)
{
    std::vector<std::string> outline;
    for (const auto& block : document.GetBlocks())
    {
        std::string line = block.heading ? "h" + std::to_string(block.heading) + ":" : "";
        for (const auto& piece : block.pieces)
            line += piece.lineBreak ? "|" : piece.bold ? "*" + piece.text + "*" : piece.text;
        outline.push_back(line);
    }
    return outline;
}
} // namespace

TEST(HtmlDocumentTests, BlocksTextAndInlineMarkupAreRead)
{
    struct Case
    {
        const char* html;
        std::vector<std::string> outline;
    };
    const Case cases[] = {
        {"<html><head><title>Hidden</title><style>p { color: red; }</style></head><body><h2>Title</h2>"
         "<p>Version   2020.0.41\n</p><p>a<br />b</p><script>alert(1)</script></body></html>",
         {"h2:Title", "Version 2020.0.41", "a|b"}},
        {"<p>plain <b>bold</b> and <strong>strong</strong>.</p>", {"plain *bold* and *strong*."}},
        {"<p>see <a href=\"https://example.org\">the site</a> now</p>", {"see the site now"}},
        {"<p>&lt;b&gt; &amp; &copy; &#65;&#x42; &unknown; &nbsp;x</p>", {"<b> & \xC2\xA9 AB &unknown; \xC2\xA0x"}},
        {"<p>  spaced \t\n  out  </p><p></p><p> </p><div>div text</div>", {"spaced out", "div text"}},
        {"<!DOCTYPE html><!-- a comment <p>not shown</p> --><h1>One</h1><h6>Six</h6>", {"h1:One", "h6:Six"}},
        {"<p>a < b and c</p>", {"a < b and c"}},
        {"<p>cut off <b", {"cut off"}},
        // A '<' that starts no tag stays text even when no '>' follows it.
        {"<p>1 < 2 and 3 <= 4", {"1 < 2 and 3 <= 4"}},
        {"<p>x</p>a <", {"x", "a <"}},
        {"text without any tag", {"text without any tag"}},
        {"", {}},
    };
    for (const Case& c : cases)
    {
        HtmlDocument document;
        document.Parse(c.html);
        EXPECT_EQ(Outline(document), c.outline) << c.html;
    }
}

TEST(HtmlDocumentTests, TheBodyStyleGivesFontAndColours)
{
    HtmlDocument document;
    document.Parse("<body style=\"font-family: Arial; font-size: 10pt; background-color: black; color: #FF8000;\">"
                   "<p>x</p></body>");
    EXPECT_EQ(document.GetFontFamily(), "Arial");
    EXPECT_DOUBLE_EQ(document.GetFontPoints(), 10.0);
    EXPECT_EQ(document.GetBackground(), 0x000000u);
    EXPECT_EQ(document.GetTextColor(), 0xFF8000u);
    document.Parse("<body style='font-size: 16px; background: #abc'>x</body>");
    EXPECT_DOUBLE_EQ(document.GetFontPoints(), 12.0);
    EXPECT_EQ(document.GetBackground(), 0xAABBCCu);
    EXPECT_EQ(document.GetTextColor(), 0x000000u) << "a new text starts from the defaults";

    struct Colour
    {
        const char* text;
        bool valid;
        Platform::Paint::Rgb rgb;
    };
    const Colour colours[] = {{"white", true, 0xFFFFFF}, {" Black ", true, 0}, {"#102030", true, 0x102030},
                              {"#fff", true, 0xFFFFFF},  {"#12345", false, 0}, {"#GG0000", false, 0},
                              {"chartreuse", false, 0},  {"", false, 0}};
    for (const Colour& c : colours)
    {
        Platform::Paint::Rgb rgb = 0x123456;
        EXPECT_EQ(HtmlDocument::ParseColor(c.text, rgb), c.valid) << c.text;
        if (c.valid)
        {
            EXPECT_EQ(rgb, c.rgb) << c.text;
        }
    }
}

TEST(HtmlDocumentTests, TextWrapsAtTheWidthAndBreaksStartLines)
{
    HtmlDocument document;
    document.Parse("<body style=\"font-family: Arial; font-size: 10pt\"><h2>Heading</h2>"
                   "<p>one two three four five six seven eight nine ten eleven twelve thirteen fourteen</p>"
                   "<p>first<br>second<br><br>fourth</p><p>averyveryveryverylongwordthatcannotbreak</p></body>");
    const int width = 200;
    int height = document.Layout(width, 96);
    const auto& blocks = document.GetBlocks();
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(height, blocks.back().bottom + 8) << "the body margin below the last block";
    // The heading: 1.5 times the body size, after its own top margin of 0.83 times its size; bold.
    EXPECT_GE(blocks[0].top, 8);
    const auto& runs = document.GetRuns();
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs[0].text, "Heading");
    EXPECT_EQ(runs[0].x, 8);
    EXPECT_EQ(runs[0].font->Weight(), 700);
    int headingHeight = runs[0].height;
    std::vector<const HtmlDocument::Run*> wrapped, broken;
    for (const auto& run : runs)
    {
        if (run.block == 1)
            wrapped.push_back(&run);
        if (run.block == 2)
            broken.push_back(&run);
    }
    ASSERT_GE(wrapped.size(), 3u) << "the long paragraph takes several lines";
    EXPECT_GT(headingHeight, wrapped[0]->height) << "the heading is larger than the text";
    for (const auto* run : wrapped)
    {
        EXPECT_EQ(run->x, 8) << "each line is one run from the left margin";
        EXPECT_LE(run->x + run->width, width - 8) << run->text;
    }
    for (std::size_t i = 1; i < wrapped.size(); ++i)
        EXPECT_EQ(wrapped[i]->y - wrapped[i - 1]->y, wrapped[0]->height);
    EXPECT_GT(blocks[1].top, blocks[0].bottom) << "paragraphs keep a margin between them";
    ASSERT_EQ(broken.size(), 3u);
    EXPECT_EQ(broken[0]->text, "first");
    EXPECT_EQ(broken[1]->text, "second");
    EXPECT_EQ(broken[2]->text, "fourth");
    EXPECT_EQ(broken[2]->y - broken[1]->y, 2 * (broken[1]->y - broken[0]->y)) << "two breaks leave an empty line";
    const auto& last = runs.back();
    EXPECT_EQ(last.text, "averyveryveryverylongwordthatcannotbreak") << "a word wider than the line stays whole";
    // Twice the DPI lays out twice as large.
    HtmlDocument large;
    large.Parse("<body style=\"font-family: Arial; font-size: 10pt\"><p>x</p></body>");
    large.Layout(400, 192);
    HtmlDocument normal;
    normal.Parse("<body style=\"font-family: Arial; font-size: 10pt\"><p>x</p></body>");
    normal.Layout(400, 96);
    EXPECT_NEAR(large.GetRuns()[0].height, 2 * normal.GetRuns()[0].height, 2);
}
