/*
 * Paints the test card in layers onto one picture, each drawn over the ones before, so the order
 * of the calls decides what stays visible. The grid goes down first, then bars and grey scales,
 * the edge frame, the corner squares, the arrow and letters, and last the circles, cross and
 * caption. The bars and scales sit at fixed pixel positions that do not follow W and H.
 */
#include "TestCard.h"

#include <cmath>
#include <string>

namespace Assets
{

Picture VideoTestCard()
{
    constexpr int W = 1280, H = 720, Cell = 80;
    const Rgb white{235, 235, 235}, black{16, 16, 16};
    Picture card(W, H, {44, 44, 48});

    for (int x = 0; x < W; x += Cell)
        card.FillRect(x, 0, 1, H, {96, 96, 100});
    for (int y = 0; y < H; y += Cell)
        card.FillRect(0, y, W, 1, {96, 96, 100});

    const Rgb bars[8] = {{191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0},
                         {191, 0, 191},   {191, 0, 0},   {0, 0, 191},   {16, 16, 16}};
    for (int i = 0; i < 8; ++i)
        card.FillRect(160 + 120 * i, 160, 120, 240, bars[i]);
    for (int x = 160; x < 1120; ++x)
    {
        // x - 160 runs from 0 to 959, so the ramp starts at exactly 0 and ends at exactly 255.
        const auto level = std::uint8_t(std::lround(255.0 * (x - 160) / (959)));
        card.FillRect(x, 400, 1, 60, {level, level, level});
    }
    for (int i = 0; i < 11; ++i)
    {
        const auto level = std::uint8_t(std::lround(255.0 * i / 10));
        // 960 does not divide by 11, so each width is the difference of two rounded-down edges:
        // step 0 covers 0 to 87 (87 wide), step 3 covers 261 to 349 (88 wide). The steps meet
        // without gaps and end at x = 1120.
        card.FillRect(160 + (960 * i) / 11, 460, (960 * (i + 1)) / 11 - (960 * i) / 11, 40, {level, level, level});
    }

    // The frame: a white band at the edge with black ticks every 40 pixels, longer every 80.
    card.FillRect(0, 0, W, 8, white);
    card.FillRect(0, H - 8, W, 8, white);
    card.FillRect(0, 0, 8, H, white);
    card.FillRect(W - 8, 0, 8, H, white);
    for (int x = 40; x < W; x += 40)
    {
        const int length = x % 80 == 0 ? 16 : 8;
        card.FillRect(x - 1, 0, 2, length, black);
        card.FillRect(x - 1, H - length, 2, length, black);
    }
    for (int y = 40; y < H; y += 40)
    {
        const int length = y % 80 == 0 ? 16 : 8;
        card.FillRect(0, y - 1, length, 2, black);
        card.FillRect(W - length, y - 1, length, 2, black);
    }
    card.FillRect(8, 8, W - 16, 2, black);
    card.FillRect(8, H - 10, W - 16, 2, black);
    card.FillRect(8, 8, 2, H - 16, black);
    card.FillRect(W - 10, 8, 2, H - 16, black);

    const int corner = 56, inset = 24;
    card.FillRect(inset, inset, corner, corner, {220, 30, 30});
    card.FillRect(W - inset - corner, inset, corner, corner, {30, 200, 60});
    card.FillRect(inset, H - inset - corner, corner, corner, {40, 70, 230});
    card.FillRect(W - inset - corner, H - inset - corner, corner, corner, {235, 215, 30});

    // Up: an arrow above the bars.
    for (int y = 0; y < 64; ++y)
    {
        // The arrow head grows by two pixels every second row, from 2 wide at the tip to 64 at y =
        // 63; the shaft follows directly below.
        const int half = y / 2 + 1;
        card.FillRect(W / 2 - half, 80 + y, 2 * half, 1, white);
    }
    card.FillRect(W / 2 - 10, 144, 20, 12, white);
    card.Text(W / 2 + 48, 100, "TOP", 5, white);
    // The font is 7 pixels high, so at scale 6 a letter takes 42 rows, and starting 21 above the
    // middle centres it.
    card.Text(40, H / 2 - 21, "L", 6, white);
    card.Text(W - 40 - Picture::TextWidth("R", 6), H / 2 - 21, "R", 6, white);

    card.Circle(W / 2.0, H / 2.0, 300, 5, white);
    card.Circle(W / 2.0, H / 2.0, 24, 3, white);
    card.Line(W / 2.0 - 48, H / 2.0, W / 2.0 + 48, H / 2.0, 3, white);
    card.Line(W / 2.0, H / 2.0 - 48, W / 2.0, H / 2.0 + 48, 3, white);

    const std::string caption = "SHOWDECK 1280 X 720 16:9";
    card.Text((W - Picture::TextWidth(caption, 3)) / 2, 528, caption, 3, white);
    return card;
}

} // namespace Assets
