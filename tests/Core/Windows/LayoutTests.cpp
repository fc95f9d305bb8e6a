#include "Core/Windows/Layout.h"

#include "Core/Windows/Window.h"
#include "HeapProbe/HeapProbe.h"
#include "WindowFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>

using namespace Core::Windows;
using namespace WindowTests;
namespace Native = Platform::Windowing;
using Core::Types::String;
using Core::Types::Composite::Vector2i;

namespace
{
struct Placed
{
    int x, y, width, height;
    friend bool operator==(const Placed&, const Placed&) = default;
};

Placed PlacedOf(const LayoutWindowItem* item)
{
    const std::int32_t* r = item->GetRectangle();
    return Placed{r[0], r[1], r[2], r[3]};
}

void PrintTo(const Placed& p, std::ostream* os)
{
    *os << "(" << p.x << ", " << p.y << ", " << p.width << " x " << p.height << ")";
}
} // namespace

TEST(LayoutTests, AHorizontalBoxSharesExtraRoomByStretchAndSqueezesProportionally)
{
    BoxLayout box(0); // root box: margin 12, spacing 6
    LayoutWindowItem* wide = box.AddSpace(Vector2i(100, 20), Vector2i(1, 0));
    LayoutWindowItem* narrow = box.AddSpace(Vector2i(50, 30), Vector2i(0, 0));
    EXPECT_EQ(box.GetPreferredSize(WindowHandle()), Vector2i(24 + 150 + 6, 24 + 30));

    struct Case
    {
        int width;
        Placed first, second;
    };
    const Case cases[] = {
        {300, {12, 12, 220, 76}, {238, 12, 50, 76}},
        {180, {12, 12, 100, 76}, {118, 12, 50, 76}},
        // Squeezed by f = 0.5: items 50 and 25, gap 3, leading margin 6; the cross direction keeps the margin.
        {90, {6, 12, 50, 76}, {59, 12, 25, 76}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.width);
        box.Arrange(WindowHandle(), 0, 0, c.width, 100);
        EXPECT_EQ(PlacedOf(wide), c.first);
        EXPECT_EQ(PlacedOf(narrow), c.second);
    }
}

TEST(LayoutTests, HiddenItemsTakeNeitherRoomNorSpacing)
{
    BoxLayout box(1); // vertical: spacing 7
    LayoutWindowItem* top = box.AddSpace(Vector2i(40, 20), Vector2i(0, 0));
    LayoutWindowItem* middle = box.AddSpace(Vector2i(40, 30), Vector2i(0, 0));
    LayoutWindowItem* bottom = box.AddSpace(Vector2i(60, 10), Vector2i(0, 1));
    EXPECT_EQ(box.GetPreferredSize(WindowHandle()), Vector2i(24 + 60, 24 + 60 + 2 * 7));
    middle->SetHidden(true);
    EXPECT_EQ(box.GetPreferredSize(WindowHandle()), Vector2i(24 + 60, 24 + 30 + 7));
    box.Arrange(WindowHandle(), 10, 20, 100, 100);
    EXPECT_EQ(PlacedOf(top), (Placed{22, 32, 76, 20}));
    // All the extra height (100 - 61) goes to the stretching item.
    EXPECT_EQ(PlacedOf(bottom), (Placed{22, 59, 76, 10 + 39}));

    top->SetHidden(true);
    bottom->SetHidden(true);
    EXPECT_EQ(box.GetPreferredSize(WindowHandle()), Vector2i(24, 24));

    // Nested boxes and tables are added without margin and with stretch 1.
    BoxLayout* nested = box.AddBoxLayout(0);
    EXPECT_EQ(nested->GetMargin(), 0);
    EXPECT_EQ(nested->GetSpacing(), 6);
    EXPECT_EQ(nested->GetStretchX(), 1);
    TableLayout* table = box.AddTableLayout(2, 2);
    EXPECT_EQ(table->GetStretchY(), 1);
    EXPECT_EQ(table->GetPreferredSize(WindowHandle()), Vector2i(7, 7));
}

TEST(LayoutTests, ATableReservesSpacingForEmptyRowsAndStretchesByRowAndColumn)
{
    TableLayout table(2, 3); // margin 12, spacing 7
    LayoutWindowItem* a = table.SetWindow(WindowHandle(), Vector2i(80, 20), Vector2i(0, 0), 0, 0);
    LayoutWindowItem* b = table.SetWindow(WindowHandle(), Vector2i(50, 25), Vector2i(1, 0), 1, 0);
    LayoutWindowItem* c = table.SetWindow(WindowHandle(), Vector2i(60, 30), Vector2i(0, 1), 0, 2);
    EXPECT_EQ(table.SetWindow(WindowHandle(), Vector2i(1, 1), Vector2i(0, 0), 2, 0), nullptr) << "outside";
    // Row 1 is empty but keeps its spacing.
    EXPECT_EQ(table.GetPreferredSize(WindowHandle()), Vector2i(24 + 80 + 50 + 7, 24 + 25 + 0 + 30 + 2 * 7));

    table.Arrange(WindowHandle(), 0, 0, 200, 150);
    // Extra width 200 - 161 = 39 goes to column 1, extra height 150 - 93 = 57 to row 2.
    EXPECT_EQ(PlacedOf(a), (Placed{12, 12, 80, 25}));
    EXPECT_EQ(PlacedOf(b), (Placed{99, 12, 50 + 39, 25}));
    EXPECT_EQ(PlacedOf(c), (Placed{12, 12 + 25 + 7 + 0 + 7, 80, 30 + 57}));

    // Replacing a cell deletes the old item (the sanitiser would see a leak otherwise).
    LayoutWindowItem* replaced = table.SetWindow(WindowHandle(), Vector2i(10, 10), Vector2i(0, 0), 0, 0);
    EXPECT_EQ(table.GetCell(0, 0), replaced);
}

TEST(LayoutTests, SizesAndMarginsScaleWithTheWindowsDpiButSpacingDoesNot)
{
    DpiAwareProcess process;
    Native::SetMonitors({Native::Monitor{Native::Rect{0, 0, 1920, 1080}, Native::Rect{0, 0, 1920, 1040}, 144}});
    auto* window = new Window();
    ASSERT_TRUE(window->Create(WindowHandle(), String(u"Dialog"), 0, 100, 100, 400, 300));
    auto* child = new Window();
    ASSERT_TRUE(child->Create(WindowHandle(window->handle), String(), WindowFlags::Child, 0, 0, 10, 10));
    WindowHandle scaled(window->handle);

    BoxLayout box(0);
    LayoutWindowItem* button = box.AddWindow(WindowHandle(child->handle), Vector2i(75, 23), Vector2i(0, 0),
                                             LayoutWindowItem::CenterVertically);
    box.AddSpace(Vector2i(10, 10), Vector2i(0, 0));
    EXPECT_EQ(button->GetPreferredSize(scaled), Vector2i(113, 35));
    EXPECT_EQ(box.GetPreferredSize(scaled), Vector2i(2 * 18 + 113 + 15 + 6, 2 * 18 + 35));
    EXPECT_EQ(box.GetPreferredSize(WindowHandle()), Vector2i(24 + 75 + 10 + 6, 24 + 23)) << "no window: no scaling";

    // The window item moves its window; with the flag it keeps its preferred height, centred.
    box.Arrange(scaled, 0, 0, 300, 135);
    Native::Rect rect = Native::GetWindowRect(child->handle);
    int x = 0, y = 0;
    Native::ClientToScreen(window->handle, x, y);
    EXPECT_EQ(rect.left - x, 18);
    EXPECT_EQ(rect.Height(), 35);
    EXPECT_EQ(rect.top - y, 18 + (135 - 36 - 35) / 2);
    button->SetHidden(true);
    EXPECT_FALSE(Native::IsWindowVisible(child->handle));
    window->Destroy();
}

TEST(LayoutTests, AnItemTheBoxCannotKeepIsNeverHandedOut)
{
    // The box's item list deletes an item it cannot add. Whichever allocation of an add fails, the add gives
    // either the item it kept or nothing (or lets std::bad_alloc through): never an item already freed.
    struct Row
    {
        const char* what;
        std::function<LayoutItem*(BoxLayout&)> add;
    };
    const Row rows[] = {
        {"space", [](BoxLayout& box) { return box.AddSpace(Vector2i(1, 1), Vector2i(0, 0)); }},
        {"box", [](BoxLayout& box) { return box.AddBoxLayout(1); }},
        {"table", [](BoxLayout& box) { return box.AddTableLayout(2, 2); }},
    };
    for (const Row& row : rows)
    {
        for (std::uint64_t failing = 1;; ++failing)
        {
            SCOPED_TRACE(testing::Message() << row.what << ", allocation " << failing << " fails");
            BoxLayout box(0);
            for (int i = 0; i < 4; ++i)
                box.AddSpace(Vector2i(1, 1), Vector2i(0, 0)); // a full list: the next add grows it
            LayoutItem* added = nullptr;
            bool threw = false;
            bool injected = false;
            {
                HeapProbe::Armed probe(failing);
                try
                {
                    added = row.add(box);
                }
                catch (const std::bad_alloc&)
                {
                    threw = true;
                }
                injected = probe.Injected();
            }
            if (!injected)
            {
                // Past the add's last allocation: it went through.
                ASSERT_EQ(box.GetItems().Count(), 5u);
                EXPECT_EQ(added, box.GetItems()[4]);
                break;
            }
            EXPECT_EQ(box.GetItems().Count(), 4u);
            if (!threw)
            {
                EXPECT_EQ(added, nullptr);
            }
        }
    }
}
