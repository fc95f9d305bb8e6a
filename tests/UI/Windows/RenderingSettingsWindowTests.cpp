/*
 * Checks a settings window against a real project and a shown owner window. The fixture installs
 * services that answer with phrase keys, makes a project, and opens windows through a registry
 * that finds them by the node they show. The tests drive the window's property list with simulated
 * keys and clicks, then read the outcome from the node, the undo counters and the registry.
 * Messages are pumped after each opening, closing or node replacement, so that pending window work
 * is finished before the checks.
 */
#include "UI/Windows/RenderingSettingsWindow.h"

#include "Core/Windows/Controls/PropertyList.h"
#include "Core/Windows/Controls/PushButton.h"
#include "Core/Windows/Window.h"
#include "Core/Windows/WindowFixture.h"
#include "Model/Base/Project/Project.h"
#include "Platform/Windowing/Capture.h"
#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/Input.h"
#include "Platform/Windowing/Window.h"
#include "UI/Support/ApplicationServices.h"
#include "UI/Support/ModelViewRegistry.h"
#include "UI/Support/PropertyListInput.h"
#include "UI/Support/UIProperties.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Core::Types::String;
using Core::Windows::WindowHandle;
using Model::Base::RenderingSettings;
using UI::Windows::RenderingSettingsWindow;
using WindowTests::Pump;
namespace Native = Platform::Windowing;
namespace CB = Platform::Windowing::Controls::ComboBoxMessages;
using Quality = UI::Support::AlternativesUIProperty<RenderingSettings::Qualities>;

// Texts named by their section and phrase, so that a test sees which phrase a window asked for.
class PhraseServices : public UI::Support::ApplicationServices
{
public:
    String Translate(const String& section, const String& phrase) const override
    {
        // The two Format calls fill {0} and {1} in turn: section "Common" and phrase "Close" give
        // "Common/Close", which is the text expected on the button.
        return String(u"{0}/{1}").Format(section).Format(phrase);
    }
    // The remaining overrides answer null or false or do nothing, so no communication manager,
    // graphics adapter or application handler takes part in these tests.
    Communication::Base::Manager* GetCommunicationManager() const override { return nullptr; }
    bool InitializeGx(WindowHandle) override { return false; }
    void FinalizeGx() override {}
    Core::Windows::Direct3D11::Adapter* GetGraphicsAdapter() const override { return nullptr; }
    std::unique_ptr<Model::Base::Project> LoadPresentationFile() override { return nullptr; }
    void SetApplicationHandler(UI::Support::ApplicationHandler*) override {}
};

class RenderingSettingsWindowTests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Installed before the project and the windows are made, so that texts asked for during
        // their creation already come from these services.
        UI::Support::ApplicationServices::Install(&services);
        project = Model::Base::Project::Create(nullptr);
        ASSERT_NE(project, nullptr);
        owner = new Core::Windows::Window();
        ASSERT_TRUE(owner->Create(WindowHandle(), String(u"Main"), 0, 0, 0, 800, 600));
        Native::ShowWindow(owner->handle, Native::ShowCommands::Show);
        Pump();
    }
    void TearDown() override
    {
        // A test may have ended the owner already, so Destroy is called only on a living window.
        // The messages are pumped while the services are still installed; they are withdrawn last
        // because the object ends with the fixture.
        if (Native::IsWindow(owner->handle))
            owner->Destroy();
        Pump();
        UI::Support::ApplicationServices::Install(nullptr);
    }
    // Reads the node anew at each call. Tests replace it, so a pointer kept from earlier may stand
    // for a node that has left the project.
    RenderingSettings* Settings() const { return project->Rendering.Get(); }
    RenderingSettingsWindow* Open()
    {
        RenderingSettingsWindow* window = RenderingSettingsWindow::Open(*owner, Settings(), &registry);
        Pump();
        return window;
    }
    RenderingSettingsWindow* Registered() const
    {
        // Searches by the project's current node. After a replacement this asks about the new
        // node; the old one has to be looked up by its own pointer.
        return UI::Support::ModelViewRegistry::Find(registry.RenderingSettingsWindows, Settings());
    }
    // Walks the rows in order and returns the first property of type T, or null. Rows without a
    // property fall through, since dynamic_cast of null gives null. Each opened window has its own
    // list, so look the property up again after reopening.
    template <typename T> static T* Find(RenderingSettingsWindow* window)
    {
        for (auto* item : window->GetPropertyList()->GetItems())
            if (auto* found = dynamic_cast<T*>(item->property))
                return found;
        return nullptr;
    }
    // Copies the texts in list order, so that a comparison checks the order of the choices as well
    // as their presence.
    static std::vector<std::string> Offered(Quality* quality)
    {
        std::vector<std::string> texts;
        for (const auto& alternative : quality->GetAlternatives())
            texts.push_back(alternative.text.ToUtf8String());
        return texts;
    }
    std::uint32_t Groups() const { return project->GetUndo().GetUndoGroupCount(); }

    // Members are destroyed in reverse order: the registry goes before the project whose nodes are
    // its keys, and the services outlast both.
    PhraseServices services;
    std::unique_ptr<Model::Base::Project> project;
    UI::Support::ModelViewRegistry registry{nullptr};
    Core::Windows::Window* owner = nullptr;
};

TEST_F(RenderingSettingsWindowTests, OpensOnTheCursorRegisteredAndTheCloseButtonEndsIt)
{
    // Set before opening, because the window centres itself on the pointer. With a size of 340 by
    // 340 its corner comes to about (230, 130); the checks below allow one pixel for rounding.
    Native::SetCursorPos(400, 300);
    RenderingSettingsWindow* window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Registered(), window);
    EXPECT_TRUE(Native::IsWindowVisible(window->handle));
    EXPECT_EQ(Native::GetWindowText(window->handle), "RenderingSettingsDialog/Title");
    EXPECT_EQ(Native::GetOwner(window->handle), owner->handle);
    EXPECT_NE(Native::GetExtendedStyle(window->handle) & Native::ExtendedStyles::TopMost, 0u);
    const Native::Rect outer = Native::GetWindowRect(window->handle);
    EXPECT_EQ(outer.Width(), 340);
    EXPECT_EQ(outer.Height(), 340);
    EXPECT_NEAR(outer.left + outer.Width() / 2, 400, 1);
    EXPECT_NEAR(outer.top + outer.Height() / 2, 300, 1);

    std::vector<std::string> rows;
    for (auto* item : window->GetPropertyList()->GetItems())
        rows.push_back((item->property != nullptr ? item->property->GetName() : item->caption).ToUtf8String());
    EXPECT_EQ(rows, (std::vector<std::string>{"RenderingSettingsDialog/Title", "RenderingSettingsDialog/Quality",
                                              "RenderingSettingsDialog/QualityInformation"}));
    auto* quality = Find<Quality>(window);
    ASSERT_NE(quality, nullptr);
    EXPECT_EQ(Offered(quality),
              (std::vector<std::string>{"RenderingSettingsDialog/QualityAutomaticQuality",
                                        "RenderingSettingsDialog/QualityAutomaticBalanced",
                                        "RenderingSettingsDialog/QualityAutomaticPerformance", "Common/Ultra",
                                        "Common/High", "Common/Medium", "Common/Low", "Common/Minimal"}));
    // A new project holds the value 2, shown as the balanced choice. The undo test further down
    // relies on the same default.
    EXPECT_EQ(quality->FormatValue().ToUtf8String(), "RenderingSettingsDialog/QualityAutomaticBalanced");

    // The list fills the window above the button row, which holds the Close button at the right.
    Core::Windows::Controls::PushButton* close = window->GetCloseButton();
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(Native::GetWindowText(close->handle), "Common/Close");
    const Native::Rect client = Native::GetClientRect(window->handle);
    const Native::Rect list = Native::GetWindowRect(window->GetPropertyList()->handle);
    const Native::Rect button = Native::GetWindowRect(close->handle);
    // GetWindowRect gives screen coordinates and GetClientRect only a size here, so the client
    // origin (0, 0) is moved to the screen first. Otherwise the margins would include the window's
    // position and frame.
    int left = 0, top = 0;
    Native::ClientToScreen(window->handle, left, top);
    EXPECT_EQ(list.left - left, 12);
    EXPECT_EQ(list.top - top, 12);
    EXPECT_EQ(button.top - list.bottom, 7);
    EXPECT_EQ(left + client.Width() - button.right, 12);
    EXPECT_EQ(top + client.Height() - button.bottom, 12);

    // What the user sees, kept beside the tests to be looked at.
    Native::UpdateWindow(window->GetPropertyList()->GetListBox()->handle);
    Pump();
    const std::unique_ptr<Platform::Paint::Bitmap> picture = Native::CaptureWindow(window->handle);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(Platform::Paint::WritePng(*picture, "RenderingSettingsWindowTests-window.png"));

    // The handles are copied before the click, because the window objects must not be read once
    // the click has closed them.
    const Native::WindowHandle closeHandle = close->handle, windowHandle = window->handle;
    int x = button.left + button.Width() / 2, y = button.top + button.Height() / 2;
    Native::Input::AdvanceTime(1000);
    Native::Input::Click(x, y);
    Pump();
    EXPECT_FALSE(Native::IsWindow(closeHandle));
    EXPECT_FALSE(Native::IsWindow(windowHandle));
    EXPECT_EQ(Registered(), nullptr);
    // Its trigger is gone from the node: attaching a new node reaches no window.
    project->Rendering.Set(new RenderingSettings(project.get()), true);
    Pump();
}

TEST_F(RenderingSettingsWindowTests, AutomaticSimpleIsOfferedOnlyToAProjectThatHasItAndStaysWhileOpen)
{
    *Settings()->Quality.GetValuePointer() = static_cast<RenderingSettings::Qualities>(4);
    // The value 4 is in the node before the window opens, as the list of choices is settled at
    // opening: this value brings a ninth entry.
    RenderingSettingsWindow* window = Open();
    ASSERT_NE(window, nullptr);
    Quality* quality = Find<Quality>(window);
    ASSERT_NE(quality, nullptr);
    // This text is not of the form "section/phrase", so it does not come from Translate.
    EXPECT_EQ(quality->FormatValue().ToUtf8String(), "Automatic, simple");
    ASSERT_EQ(Offered(quality).size(), 9u);
    EXPECT_EQ(Offered(quality)[3], "Automatic, simple") << "after the automatic choices";
    // Another choice: the one below it, "Ultra".
    PropertyListInput::Edit(*window->GetPropertyList(), quality);
    ASSERT_NE(quality->GetComboBox(), nullptr);
    // The list opens on index 3, the current choice. Down moves to index 4, "Ultra", and Return
    // writes the value 11: the stored values are not list positions.
    EXPECT_EQ(Native::SendMessage(quality->GetComboBox()->GetComboBox().handle, CB::GetCurrentSelection, 0, 0), 3);
    PropertyListInput::Key(Native::Keys::Down);
    PropertyListInput::Key(Native::Keys::Return);
    EXPECT_EQ(static_cast<int>(Settings()->Quality.Get()), 11);
    EXPECT_EQ(Offered(quality).size(), 9u) << "the choice stays while the window is open";
    window->Destroy();
    Pump();
    // The node now holds 11, so the new window builds its list without the extra entry.
    window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Offered(Find<Quality>(window)).size(), 8u);
}

TEST_F(RenderingSettingsWindowTests, AQualityOutsideTheListShowsNothingAndClosingItsListWritesNothing)
{
    // Neither value belongs to a choice, so the text is empty and the combo box reports -1, no
    // selection.
    for (int value : {0, 5})
    {
        SCOPED_TRACE(value);
        *Settings()->Quality.GetValuePointer() = static_cast<RenderingSettings::Qualities>(value);
        RenderingSettingsWindow* window = Open();
        ASSERT_NE(window, nullptr);
        Quality* quality = Find<Quality>(window);
        EXPECT_EQ(quality->FormatValue().ToUtf8String(), "");
        // Counted after opening, so that the comparison covers just the edit.
        const std::uint32_t before = Groups();
        PropertyListInput::Edit(*window->GetPropertyList(), quality);
        ASSERT_NE(quality->GetComboBox(), nullptr);
        EXPECT_EQ(Native::SendMessage(quality->GetComboBox()->GetComboBox().handle, CB::GetCurrentSelection, 0, 0), -1);
        PropertyListInput::Key(Native::Keys::Escape);
        EXPECT_EQ(quality->GetComboBox(), nullptr);
        EXPECT_EQ(Groups(), before);
        // The unlisted value is still there: neither opening the window nor leaving the list
        // replaces it with a listed one.
        EXPECT_EQ(static_cast<int>(Settings()->Quality.Get()), value);
        window->Destroy();
        Pump();
    }
}

TEST_F(RenderingSettingsWindowTests, ChoosingTheSetQualityAndTogglingTheCheckBoxAreUndoableAtOnce)
{
    RenderingSettingsWindow* window = Open();
    ASSERT_NE(window, nullptr);
    Quality* quality = Find<Quality>(window);
    std::uint32_t before = Groups();
    PropertyListInput::Edit(*window->GetPropertyList(), quality);
    // Return confirms the choice already set. It is written all the same and makes an undo group.
    PropertyListInput::Key(Native::Keys::Return);
    EXPECT_EQ(static_cast<int>(Settings()->Quality.Get()), 2);
    EXPECT_EQ(Groups(), before + 1) << "the unchanged choice is one change";
    project->GetUndo().Undo();
    EXPECT_EQ(static_cast<int>(Settings()->Quality.Get()), 2);
    // The value is 2 before and after the undo, so only the redo group shows that something was
    // undone.
    EXPECT_EQ(project->GetUndo().GetRedoGroupCount(), 1u);

    auto* information = Find<UI::Support::CheckBoxUIProperty>(window);
    ASSERT_NE(information, nullptr);
    // Counted again, since the undo above has changed the number of groups.
    before = Groups();
    // For a check box, starting the edit is the toggle itself; no key follows.
    PropertyListInput::Edit(*window->GetPropertyList(), information);
    EXPECT_TRUE(Settings()->Value2.Get()) << "written at once, no Apply";
    EXPECT_EQ(Groups(), before + 1);
    project->GetUndo().Undo();
    EXPECT_FALSE(Settings()->Value2.Get());
}

TEST_F(RenderingSettingsWindowTests, TheWindowClosesWhenItsNodeLeavesTheDocumentAlsoFromAnotherThread)
{
    for (bool otherThread : {false, true})
    {
        SCOPED_TRACE(otherThread ? "another thread" : "this thread");
        RenderingSettingsWindow* window = Open();
        ASSERT_NE(window, nullptr);
        // The handle and the old node are kept for the checks after closing. The old pointer
        // serves only as a lookup key and is not dereferenced.
        const Native::WindowHandle handle = window->handle;
        RenderingSettings* old = Settings();
        auto replace = [&] { project->Rendering.Set(new RenderingSettings(project.get()), true); };
        // The thread is joined before the pump, so the replacement is complete when this thread
        // handles the messages that close its window.
        if (otherThread)
            std::thread(replace).join();
        else
            replace();
        Pump();
        EXPECT_FALSE(Native::IsWindow(handle));
        EXPECT_EQ(UI::Support::ModelViewRegistry::Find(registry.RenderingSettingsWindows, old), nullptr);
        // The count shows that no entry is left under any node, not just under the old one.
        EXPECT_EQ(registry.RenderingSettingsWindows.Count(), 0u);
    }
    // The new node gets a window of its own.
    RenderingSettingsWindow* window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetSettings(), Settings());
}

TEST_F(RenderingSettingsWindowTests, WithoutANodeOrARegistryNothingOpens)
{
    // Either missing argument gives null, and the count below shows that no entry was registered
    // on the way.
    EXPECT_EQ(RenderingSettingsWindow::Open(*owner, nullptr, &registry), nullptr);
    EXPECT_EQ(RenderingSettingsWindow::Open(*owner, Settings(), nullptr), nullptr);
    EXPECT_EQ(registry.RenderingSettingsWindows.Count(), 0u);
}

} // namespace
