// The user actions as a user of the built-in English language reads them: every label and shortcut code of the
// record, in its order.

#include "Application/Translator.h"
#include "UI/Support/UserActions.h"

#include "Support/BuiltInEnglish.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
using Application::Translator;
using Core::Types::String;

// Rows and actions are paired by position alone, so an action added in the middle needs its row at
// the same place; otherwise each later action is compared with the wrong row. Labels can't serve
// as keys, because "Position 1" to "Position 5" occur twice, first with codes 53 to 57 and then
// with 0.
TEST(UserActionLabels, EveryActionHasItsEnglishLabelAndCode)
{
    // Declared before the actions so that it is destroyed after them: the lookup below holds a
    // reference to this pointer, not a share in the language.
    std::unique_ptr<Translator::Language> english = TestSupport::ReadBuiltInEnglish();
    // Stops the test here, because the lookup dereferences the pointer without a check of its own.
    ASSERT_NE(english, nullptr);

    // UserActions gets its texts only through this callback, so the test decides the language.
    // Both arguments are UTF-16 literals and are wrapped in String for the call to Lookup.
    UI::Support::UserActions actions([&english](const char16_t* section, const char16_t* phrase) {
        return english->Lookup(String(section), String(phrase));
    });
    const struct
    {
        // Held as narrow text, which is why the action's name goes through ToUtf8String before the
        // comparison.
        const char* label;
        // Many rows share the code 0, so a code doesn't identify an action either.
        std::uint16_t code;
    } table[] = {
        {"New", 110},
        {"Open..", 111},
        {"Save", 115},
        {"Save As..", 83},
        {"Import Model..", 0},
        {"Import Fixture Data..", 0},
        {"Import Project Content..", 0},
        {"Export Model..", 0},
        {"Export Fixture Data..", 0},
        {"Export Focus Sheets..", 0},
        {"Export Presentation..", 0},
        {"Export for Quorvex 2019..", 0},
        {"Export for Quorvex 2018..", 0},
        {"Export for Quorvex Veldra..", 0},
        {"Export for Quorvex Morrin..", 0},
        {"Export for Quorvex Sefta..", 0},
        {"Exit", 0},
        {"Undo", 122},
        {"Redo", 121},
        {"Clone..", 99},
        {"Replace..", 82},
        {"Delete", 127},
        {"Group", 103},
        {"Break group", 98},
        {"Transform..", 116},
        {"Align..", 97},
        {"Spread Even..", 118},
        {"Clear plot adjustments", 0},
        {"Map material..", 0},
        {"Map to extents", 0},
        {"Reset mapping", 0},
        {"Clear region", 0},
        {"Edit regions..", 0},
        {"Hide Distracting Edges", 0},
        {"Convert Lines to Pipes", 0},
        {"Unit..", 0},
        {"Circuit..", 0},
        {"Patch..", 0},
        {"Channel..", 0},
        {"Focus..", 117},
        {"Remove filters", 0},
        {"Remove gobos", 0},
        {"Unpatch", 0},
        {"By layer", 76},
        {"By truss adjacency", 74},
        {"By closest truss", 85},
        {"By fixture type", 84},
        {"By drawing block name", 68},
        {"Motion controlled", 77},
        {"Annotations", 65},
        {"Deselect", 100},
        {"Properties..", 13},
        {"Wireframe", 119},
        {"Plot", 101},
        {"Live", 114},
        {"Custom", 120},
        {"Swing to top", 49},
        {"Swing to front", 50},
        {"Swing to section", 51},
        {"Swing to selection", 52},
        {"Focus selection", 102},
        {"Focus all", 70},
        {"Position 1", 53},
        {"Position 2", 54},
        {"Position 3", 55},
        {"Position 4", 56},
        {"Position 5", 57},
        {"Position 1", 0},
        {"Position 2", 0},
        {"Position 3", 0},
        {"Position 4", 0},
        {"Position 5", 0},
        {"Grid", 71},
        {"Widgets", 87},
        {"Hidden objects", 72},
        {"Project information", 80},
        {"Fixture information", 73},
        {"Selection navigator", 78},
        {"Fullscreen..", 0},
        {"Save image..", 105},
        {"Edit Translation..", 0},
        {"Resize to full HD", 0},
        {"Toggle Debug Rendering Mode", 128},
        {"Toggle Debug Rendering Sub Mode", 129},
        {"Save frames", 135},
        {"Save static as body resource..", 0},
        {"Write model to log", 0},
        {"Cause crash", 0},
        {"Cause GPU crash", 0},
        {"Update Library..", 0},
        {"Options..", 0},
        {"Quad", 0},
        {"Wide", 0},
        {"Snapshots", 0},
        {"Rendering Settings..", 0},
        {"Selected Items..", 0},
        {"Layers..", 0},
        {"Filters..", 0},
        {"Fixture Groups..", 0},
        {"Materials..", 0},
        {"Fixtures..", 0},
        {"Universes..", 0},
        {"Welcome to Showdeck..", 0},
        {"Website..", 0},
        {"Manual..", 0},
        {"Check for Updates..", 0},
        {"About..", 0},
    };
    // Must be an ASSERT: the loop indexes the actions by the length of the table, and with fewer
    // actions than rows it would read past their end.
    ASSERT_EQ(actions.GetAll().size(), std::size(table));
    for (std::size_t i = 0; i < std::size(table); ++i)
    {
        // Failures count from 1, so "action 3" is table[2], the "Save" row. EXPECT lets the loop
        // go on, and one run reports all the rows that differ.
        EXPECT_EQ(actions.GetAll()[i]->GetName().ToUtf8String(), table[i].label) << "action " << i + 1;
        // Checked apart from the label, so a wrong label does not hide a wrong code.
        EXPECT_EQ(actions.GetAll()[i]->GetShortcut(), table[i].code) << "action " << i + 1;
    }
}

} // namespace
