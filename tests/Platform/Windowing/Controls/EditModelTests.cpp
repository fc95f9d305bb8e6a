#include "Platform/Windowing/Controls/EditModel.h"

#include <gtest/gtest.h>

#include <string>

using Platform::Windowing::Controls::Detail::EditModel;

// A multi-line model steps over "\r\n" whole and never leaves a position inside it; a one-line model steps by code
// points. Both settle positions from a text that changed beneath them.
TEST(EditModel, StepsAndSettlesByTheKindOfBox)
{
    const std::u32string text = U"ab\r\ncd\ne";
    EditModel lines(true), line;
    struct Row
    {
        int position, settledLines, settledLine, previousLines, nextLines, previousLine, nextLine;
    };
    // Positions: a0 b1 \r2 \n3 c4 d5 \n6 e7, end 8.
    for (const Row& row : {Row{3, 2, 3, 1, 4, 2, 4}, Row{4, 4, 4, 2, 5, 3, 5}, Row{2, 2, 2, 1, 4, 1, 3},
                           Row{7, 7, 7, 6, 8, 6, 8}, Row{-4, 0, 0, 0, 1, 0, 1}, Row{20, 8, 8, 7, 8, 7, 8}})
    {
        SCOPED_TRACE(row.position);
        EXPECT_EQ(lines.Settle(text, row.position), row.settledLines);
        EXPECT_EQ(line.Settle(text, row.position), row.settledLine);
        const int settled = lines.Settle(text, row.position);
        EXPECT_EQ(lines.Previous(text, settled), row.previousLines);
        EXPECT_EQ(lines.Next(text, settled), row.nextLines);
        EXPECT_EQ(line.Previous(text, line.Settle(text, row.position)), row.previousLine);
        EXPECT_EQ(line.Next(text, line.Settle(text, row.position)), row.nextLine);
    }
}

TEST(EditModel, ReplacingTheSelectionKeepsToTheLimit)
{
    EditModel model;
    model.limit = 6;
    std::u32string text = U"abcd";
    model.caret = 1;
    model.anchor = 3; // "bc" selected
    EditModel::Replaced replaced = model.Replace(text, U"WXYZ!");
    EXPECT_TRUE(replaced.changed);
    EXPECT_TRUE(replaced.cut) << "two are kept, so four of the five fit";
    EXPECT_EQ(text, U"aWXYZd");
    EXPECT_EQ(model.caret, 5);
    EXPECT_EQ(model.anchor, 5);

    // Full: nothing fits, nothing changes, and the cut is told.
    replaced = model.Replace(text, U"!");
    EXPECT_FALSE(replaced.changed);
    EXPECT_TRUE(replaced.cut);
    EXPECT_EQ(text, U"aWXYZd");

    // Deleting needs no room; an empty selection with nothing to insert is no change.
    model.SelectBack(text);
    EXPECT_EQ(model.From(), 4);
    EXPECT_EQ(model.To(), 5);
    replaced = model.Replace(text, U"");
    EXPECT_TRUE(replaced.changed);
    EXPECT_EQ(text, U"aWXYd");
    EXPECT_FALSE(model.Replace(text, U"").changed);

    model.SetLimit(0);
    EXPECT_EQ(model.limit, 0x7FFFFFFEu) << "0 asks for the largest limit";
}

TEST(EditModel, SelectionsAndTheirKeysSettleIntoTheText)
{
    const std::u32string text = U"one\r\ntwo";
    EditModel model(true);
    // A position past the end stands for the end; a start of -1 is no selection.
    model.Select(text, std::pair{2, 100});
    EXPECT_EQ(model.anchor, 2);
    EXPECT_EQ(model.caret, 8);
    model.Select(text, std::pair{4, 1}); // inside the break: before it
    EXPECT_EQ(model.anchor, 3);
    EXPECT_EQ(model.caret, 1);
    model.Select(text, std::nullopt);
    EXPECT_EQ(model.anchor, 1);
    EXPECT_EQ(model.caret, 1);

    // Left and Right collapse a selection to its ends unless they extend it.
    model.anchor = 2;
    model.caret = 5;
    EXPECT_EQ(model.LeftOf(text, false), 2);
    EXPECT_EQ(model.RightOf(text, false), 5);
    EXPECT_EQ(model.LeftOf(text, true), 3) << "one step back over the whole break";
    EXPECT_EQ(model.RightOf(text, true), 6);

    // Delete at the break takes all of it.
    model.MoveCaret(text, 3, false);
    model.SelectForward(text);
    EXPECT_EQ(model.From(), 3);
    EXPECT_EQ(model.To(), 5);
    model.MoveCaret(text, 7, true);
    EXPECT_EQ(model.anchor, 5);
    EXPECT_EQ(model.caret, 7);
    model.SelectAll(text);
    EXPECT_EQ(model.From(), 0);
    EXPECT_EQ(model.To(), 8);
}
