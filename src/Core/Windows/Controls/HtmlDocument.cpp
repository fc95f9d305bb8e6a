#include "Core/Windows/Controls/HtmlDocument.h"

#include "Platform/System/Utf8.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace Core::Windows::Controls
{
namespace Paint = Platform::Paint;

namespace
{
std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Trim(const std::string& text)
{
    std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    std::size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// A character reference's character; what is no character (0, a surrogate, beyond U+10FFFF) becomes U+FFFD.
void AppendCharacter(std::string& out, std::uint32_t c)
{
    if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = 0xFFFD;
    Platform::System::AppendUtf8(out, c);
}

// A non-breaking space after decoding; kept apart from the spaces that break lines.
const std::string NoBreakSpace = "\xC2\xA0";

struct Tag
{
    std::string name; // lower case, without '/'
    bool closing = false;
    std::string style; // the style attribute, when there is one
};

// Reads the tag that starts at text[at] == '<'; returns the position after it, or npos when it does not end.
std::size_t ReadTag(const std::string& text, std::size_t at, Tag& tag)
{
    std::size_t end = text.find('>', at);
    if (end == std::string::npos)
        return std::string::npos;
    std::string inside = text.substr(at + 1, end - at - 1);
    std::size_t i = 0;
    if (i < inside.size() && inside[i] == '/')
    {
        tag.closing = true;
        ++i;
    }
    std::size_t nameStart = i;
    while (i < inside.size() && (std::isalnum(static_cast<unsigned char>(inside[i])) != 0))
        ++i;
    tag.name = Lower(inside.substr(nameStart, i - nameStart));
    // Attributes: name, optionally = and a quoted or bare value.
    while (i < inside.size())
    {
        while (i < inside.size() && (IsSpace(inside[i]) || inside[i] == '/'))
            ++i;
        std::size_t attributeStart = i;
        while (i < inside.size() && !IsSpace(inside[i]) && inside[i] != '=' && inside[i] != '/')
            ++i;
        std::string attribute = Lower(inside.substr(attributeStart, i - attributeStart));
        while (i < inside.size() && IsSpace(inside[i]))
            ++i;
        std::string value;
        if (i < inside.size() && inside[i] == '=')
        {
            ++i;
            while (i < inside.size() && IsSpace(inside[i]))
                ++i;
            if (i < inside.size() && (inside[i] == '"' || inside[i] == '\''))
            {
                char quote = inside[i++];
                std::size_t close = inside.find(quote, i);
                if (close == std::string::npos)
                    close = inside.size();
                value = inside.substr(i, close - i);
                i = close + 1;
            }
            else
            {
                std::size_t valueStart = i;
                while (i < inside.size() && !IsSpace(inside[i]))
                    ++i;
                value = inside.substr(valueStart, i - valueStart);
            }
        }
        if (attribute == "style")
            tag.style = HtmlDocument::DecodeEntities(value);
        if (attribute.empty() && i < inside.size())
            ++i; // a stray character: step over it
    }
    return end + 1;
}

// The size of a heading's text and its margins above and below, in multiples of the body's font size.
double HeadingScale(int level)
{
    static const double scales[] = {1.0, 2.0, 1.5, 1.17, 1.0, 0.83, 0.67};
    return scales[std::clamp(level, 0, 6)];
}
double HeadingMargin(int level)
{
    static const double margins[] = {1.0, 0.67, 0.83, 1.0, 1.33, 1.67, 2.33};
    return margins[std::clamp(level, 0, 6)];
}

bool IsBlockTag(const std::string& name)
{
    static const char* const names[] = {"p",  "div",  "h1",   "h2",    "h3", "h4",         "h5",  "h6",     "li", "ul",
                                        "ol", "body", "html", "table", "tr", "blockquote", "pre", "center", "hr"};
    return std::find_if(std::begin(names), std::end(names), [&](const char* n) { return name == n; }) !=
           std::end(names);
}
} // namespace

std::string HtmlDocument::DecodeEntities(const std::string& text)
{
    std::string out;
    std::size_t i = 0;
    while (i < text.size())
    {
        if (text[i] != '&')
        {
            out.push_back(text[i++]);
            continue;
        }
        std::size_t end = text.find(';', i);
        if (end == std::string::npos || end - i > 10)
        {
            out.push_back(text[i++]);
            continue;
        }
        std::string name = text.substr(i + 1, end - i - 1);
        std::string replacement;
        if (name == "amp")
            replacement = "&";
        else if (name == "lt")
            replacement = "<";
        else if (name == "gt")
            replacement = ">";
        else if (name == "quot")
            replacement = "\"";
        else if (name == "apos")
            replacement = "'";
        else if (name == "nbsp")
            replacement = NoBreakSpace;
        else if (name == "copy")
            replacement = "\xC2\xA9";
        else if (name.size() > 1 && name[0] == '#')
        {
            bool hex = name[1] == 'x' || name[1] == 'X';
            std::string digits = name.substr(hex ? 2 : 1);
            bool valid = !digits.empty() && std::all_of(digits.begin(), digits.end(), [hex](char c) {
                return hex ? std::isxdigit(static_cast<unsigned char>(c)) != 0
                           : std::isdigit(static_cast<unsigned char>(c)) != 0;
            });
            if (valid && digits.size() <= 7)
                AppendCharacter(replacement,
                                static_cast<std::uint32_t>(std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10)));
        }
        if (replacement.empty())
        {
            out.push_back(text[i++]); // not an entity we know: shown as written
            continue;
        }
        out += replacement;
        i = end + 1;
    }
    return out;
}

bool HtmlDocument::ParseColor(const std::string& text, Paint::Rgb& color)
{
    std::string value = Lower(Trim(text));
    struct Named
    {
        const char* name;
        Paint::Rgb rgb;
    };
    static const Named names[] = {
        {"white", 0xFFFFFF},  {"black", 0x000000},   {"red", 0xFF0000},    {"green", 0x008000},  {"blue", 0x0000FF},
        {"yellow", 0xFFFF00}, {"gray", 0x808080},    {"grey", 0x808080},   {"silver", 0xC0C0C0}, {"maroon", 0x800000},
        {"navy", 0x000080},   {"olive", 0x808000},   {"purple", 0x800080}, {"teal", 0x008080},   {"lime", 0x00FF00},
        {"aqua", 0x00FFFF},   {"fuchsia", 0xFF00FF},
    };
    for (const Named& named : names)
        if (value == named.name)
        {
            color = named.rgb;
            return true;
        }
    if (value.size() < 4 || value[0] != '#' || !std::all_of(value.begin() + 1, value.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c));
        }))
        return false;
    std::string digits = value.substr(1);
    if (digits.size() == 3)
        digits = {digits[0], digits[0], digits[1], digits[1], digits[2], digits[2]};
    if (digits.size() != 6)
        return false;
    color = static_cast<Paint::Rgb>(std::strtoul(digits.c_str(), nullptr, 16));
    return true;
}

void HtmlDocument::ApplyBodyStyle(const std::string& style)
{
    std::size_t at = 0;
    while (at < style.size())
    {
        std::size_t end = style.find(';', at);
        if (end == std::string::npos)
            end = style.size();
        std::string declaration = style.substr(at, end - at);
        at = end + 1;
        std::size_t colon = declaration.find(':');
        if (colon == std::string::npos)
            continue;
        std::string property = Lower(Trim(declaration.substr(0, colon)));
        std::string value = Trim(declaration.substr(colon + 1));
        Paint::Rgb color = 0;
        if ((property == "background-color" || property == "background") && ParseColor(value, color))
            background = color;
        else if (property == "color" && ParseColor(value, color))
            textColor = color;
        else if (property == "font-family")
        {
            std::string family = Trim(value.substr(0, value.find(',')));
            if (family.size() >= 2 && (family.front() == '"' || family.front() == '\''))
                family = family.substr(1, family.size() - 2);
            if (!family.empty())
                fontFamily = family;
        }
        else if (property == "font-size")
        {
            std::string unit = Lower(value);
            double number = std::strtod(unit.c_str(), nullptr);
            if (number > 0 && number < 200)
            {
                if (unit.find("px") != std::string::npos)
                    fontPoints = number * 72.0 / 96.0;
                else if (unit.find("pt") != std::string::npos)
                    fontPoints = number;
            }
        }
    }
}

void HtmlDocument::Parse(const std::string& html)
{
    blocks.clear();
    runs.clear();
    contentHeight = 0;
    background = 0xFFFFFF;
    textColor = 0x000000;
    fontFamily = "Times New Roman";
    fontPoints = 12;

    int bold = 0;
    int hidden = 0; // inside head, title, style or script
    Block current;
    bool lastWasSpace = true; // what the block shows last is a space, or nothing yet
    auto finishBlock = [&] {
        // Spaces at the end of the block and empty blocks show nothing.
        while (!current.pieces.empty() && !current.pieces.back().lineBreak)
        {
            std::string& text = current.pieces.back().text;
            while (!text.empty() && text.back() == ' ')
                text.pop_back();
            if (!text.empty())
                break;
            current.pieces.pop_back();
        }
        if (!current.pieces.empty())
            blocks.push_back(std::move(current));
        current = Block{};
        lastWasSpace = true;
    };
    auto addText = [&](const std::string& raw) {
        // Runs of whitespace become one space; none at the start of a block or of a line after a break.
        std::string text = DecodeEntities(raw);
        std::string collapsed;
        for (char c : text)
        {
            if (IsSpace(c))
            {
                if (!lastWasSpace)
                    collapsed.push_back(' ');
                lastWasSpace = true;
                continue;
            }
            collapsed.push_back(c);
            lastWasSpace = false;
        }
        if (collapsed.empty())
            return;
        if (!current.pieces.empty() && !current.pieces.back().lineBreak && current.pieces.back().bold == (bold > 0))
            current.pieces.back().text += collapsed;
        else
            current.pieces.push_back(Block::Piece{collapsed, bold > 0, false});
    };

    std::size_t at = 0;
    while (at < html.size())
    {
        std::size_t open = html.find('<', at);
        if (open == std::string::npos)
            open = html.size();
        if (open > at && hidden == 0)
            addText(html.substr(at, open - at));
        if (open >= html.size())
            break;
        if (html.compare(open, 4, "<!--") == 0)
        {
            std::size_t close = html.find("-->", open + 4);
            at = close == std::string::npos ? html.size() : close + 3;
            continue;
        }
        if (open + 1 < html.size() && (html[open + 1] == '!' || html[open + 1] == '?'))
        {
            std::size_t close = html.find('>', open);
            at = close == std::string::npos ? html.size() : close + 1;
            continue;
        }
        // A '<' without a tag name after it (and its optional '/') is text, whether or not a '>' follows.
        std::size_t nameAt = open + 1 < html.size() && html[open + 1] == '/' ? open + 2 : open + 1;
        if (nameAt >= html.size() || std::isalnum(static_cast<unsigned char>(html[nameAt])) == 0)
        {
            if (hidden == 0)
                addText("<");
            at = open + 1;
            continue;
        }
        Tag tag;
        std::size_t next = ReadTag(html, open, tag);
        if (next == std::string::npos)
            break; // an unclosed tag ends the text
        at = next;
        if (tag.name == "head" || tag.name == "title" || tag.name == "style" || tag.name == "script")
        {
            hidden = tag.closing ? std::max(0, hidden - 1) : hidden + 1;
            continue;
        }
        if (hidden > 0)
            continue;
        if (tag.name == "body" && !tag.closing)
            ApplyBodyStyle(tag.style);
        if (tag.name == "br")
        {
            current.pieces.push_back(Block::Piece{{}, false, true});
            lastWasSpace = true;
            continue;
        }
        if (tag.name == "b" || tag.name == "strong")
        {
            bold = tag.closing ? std::max(0, bold - 1) : bold + 1;
            continue;
        }
        if (IsBlockTag(tag.name))
        {
            finishBlock();
            if (!tag.closing && tag.name.size() == 2 && tag.name[0] == 'h' && tag.name[1] >= '1' && tag.name[1] <= '6')
                current.heading = tag.name[1] - '0';
        }
    }
    finishBlock();
}

int HtmlDocument::Layout(int width, unsigned dpi)
{
    runs.clear();
    if (dpi == 0)
        dpi = 96;
    const double bodyPixels = fontPoints * dpi / 72.0;
    const int margin = static_cast<int>(std::lround(8.0 * dpi / 96.0));
    const int right = std::max(margin + 1, width - margin);
    int y = margin;
    int previousMargin = 0;
    bool first = true;
    for (std::size_t index = 0; index < blocks.size(); ++index)
    {
        Block& block = blocks[index];
        const double scale = HeadingScale(block.heading);
        const int pixels = std::max(1, static_cast<int>(std::lround(bodyPixels * scale)));
        const int blockMargin = static_cast<int>(std::lround(bodyPixels * scale * HeadingMargin(block.heading)));
        // Margins of neighbouring blocks overlap; the first block's top margin is that of the body.
        if (!first)
            y += std::max(previousMargin, blockMargin);
        first = false;
        Paint::FontHandle normal = Paint::Font::Create(fontFamily, -pixels, block.heading > 0 ? 700 : 400);
        Paint::FontHandle strong = Paint::Font::Create(fontFamily, -pixels, 700);
        const int spaceWidth = Paint::MeasureText(normal, " ").width;
        block.top = y;

        // The words of the block, each with its font and whether a space or a line break comes before it.
        struct Word
        {
            std::string text;
            Paint::FontHandle font;
            bool spaceBefore = false;
            bool breakBefore = false;
            int width = 0;
        };
        std::vector<Word> words;
        bool space = false, lineBreak = false;
        for (const Block::Piece& piece : block.pieces)
        {
            if (piece.lineBreak)
            {
                // A break at the start of the block or right after another one leaves an empty line.
                if (lineBreak || words.empty())
                    words.push_back(Word{{}, normal, false, true, 0});
                lineBreak = true;
                space = false;
                continue;
            }
            Paint::FontHandle font = piece.bold ? strong : normal;
            std::size_t from = 0;
            while (from < piece.text.size())
            {
                if (piece.text[from] == ' ')
                {
                    space = true;
                    ++from;
                    continue;
                }
                std::size_t end = piece.text.find(' ', from);
                if (end == std::string::npos)
                    end = piece.text.size();
                Word word{piece.text.substr(from, end - from), font, space, lineBreak, 0};
                word.width = Paint::MeasureText(font, word.text).width;
                words.push_back(std::move(word));
                space = lineBreak = false;
                from = end;
            }
        }

        // Fill lines; a word wider than a line gets a line of its own.
        std::size_t start = 0;
        while (start < words.size())
        {
            std::size_t end = start;
            int x = margin;
            while (end < words.size())
            {
                const Word& word = words[end];
                if (end > start && word.breakBefore)
                    break;
                int advance = (end > start && word.spaceBefore ? spaceWidth : 0) + word.width;
                if (end > start && x + advance > right)
                    break;
                x += advance;
                ++end;
            }
            int ascent = 0, descent = 0;
            for (std::size_t i = start; i < end; ++i)
            {
                ascent = std::max(ascent, words[i].font->Ascent());
                descent = std::max(descent, words[i].font->Descent());
            }
            if (ascent + descent == 0)
            {
                ascent = normal->Ascent();
                descent = normal->Descent();
            }
            // Words in one font next to each other become one run.
            x = margin;
            for (std::size_t i = start; i < end; ++i)
            {
                const Word& word = words[i];
                if (i > start && word.spaceBefore)
                    x += spaceWidth;
                if (word.text.empty())
                    continue;
                if (!runs.empty() && runs.back().block == index && runs.back().font == word.font &&
                    runs.back().y == y + ascent - word.font->Ascent() && i > start)
                {
                    Run& run = runs.back();
                    if (word.spaceBefore)
                        run.text += ' ';
                    run.text += word.text;
                    run.width = x + word.width - run.x;
                }
                else
                    runs.push_back(Run{word.text, word.font, x, y + ascent - word.font->Ascent(), word.width,
                                       word.font->LineHeight(), index});
                x += word.width;
            }
            y += ascent + descent;
            start = end;
        }
        block.bottom = y;
        previousMargin = blockMargin;
    }
    contentHeight = y + margin;
    return contentHeight;
}

void HtmlDocument::Draw(Paint::Canvas& canvas, int scrollY) const
{
    canvas.SetTextColor(textColor);
    Paint::Rect clip = canvas.GetClip();
    for (const Run& run : runs)
    {
        Paint::Rect rect{run.x, run.y - scrollY, run.x + run.width + 1, run.y - scrollY + run.height};
        if (rect.bottom < clip.top || rect.top > clip.bottom)
            continue;
        canvas.SelectFont(run.font);
        canvas.DrawText(run.text, rect,
                        Paint::TextFlags::SingleLine | Paint::TextFlags::NoPrefix | Paint::TextFlags::NoClip);
    }
}

} // namespace Core::Windows::Controls
