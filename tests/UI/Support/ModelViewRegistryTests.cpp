#include "UI/Support/ModelViewRegistry.h"

#include "Core/Windows/Window.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Settings/RenderingSettings.h"
#include "Platform/Windowing/Window.h"

#include "Core/Windows/WindowFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using Core::Types::String;
using Model::Base::RenderingSettings;
using UI::Support::ModelViewRegistry;
namespace Native = Platform::Windowing;

// A window for one settings node, as a settings window is kept in the registry: registered by whoever makes it once
// its native window exists, unregistered from its own OnDestroy.
class SettingsWindow : public Core::Windows::Window
{
public:
    using Map = ModelViewRegistry::Map<RenderingSettings, SettingsWindow>;
    SettingsWindow(Map& map, RenderingSettings* settings) : map(map), settings(settings) {}
    void OnDestroy(Core::Windows::WindowHandle& window) override
    {
        ModelViewRegistry::Unregister(map, settings);
        Window::OnDestroy(window);
    }

    // The request for the node's window: the open one comes to the top, else a new one opens.
    static SettingsWindow* Show(Map& map, RenderingSettings* settings)
    {
        if (SettingsWindow* open = ModelViewRegistry::Find(map, settings))
        {
            Native::SetWindowPos(open->handle, 0, 0, 0, 0,
                                 Native::PositionFlags::NoMove | Native::PositionFlags::NoSize);
            return open;
        }
        auto* window = new SettingsWindow(map, settings);
        if (!window->Create(Core::Windows::WindowHandle(), String(u"Rendering Settings"), 0, 50, 50, 340, 340))
            return nullptr;
        ModelViewRegistry::Register(map, settings, window);
        Native::ShowWindow(window->handle, Native::ShowCommands::Show);
        return window;
    }

private:
    Map& map;
    RenderingSettings* settings;
};

TEST(ModelViewRegistry, ASecondRequestBringsTheOpenWindowToTheTopAndClosingForgetsIt)
{
    std::unique_ptr<Model::Base::Project> project = Model::Base::Project::Create(nullptr);
    ASSERT_NE(project, nullptr);
    auto first = std::make_unique<RenderingSettings>(project.get());
    auto second = std::make_unique<RenderingSettings>(project.get());
    SettingsWindow::Map map;

    SettingsWindow* a = SettingsWindow::Show(map, first.get());
    SettingsWindow* b = SettingsWindow::Show(map, second.get());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const Native::WindowHandle aHandle = a->handle;
    EXPECT_EQ(Native::GetTopLevelWindows().front(), b->handle);

    EXPECT_EQ(SettingsWindow::Show(map, first.get()), a);
    EXPECT_EQ(map.Count(), 2u) << "no second pair";
    EXPECT_EQ(Native::GetTopLevelWindows().front(), aHandle);
    EXPECT_EQ(ModelViewRegistry::Find(map, second.get()), b);

    // Closing removes the pair, so the next request opens a new window.
    a->Destroy();
    WindowTests::Pump();
    EXPECT_EQ(map.Count(), 1u);
    EXPECT_EQ(ModelViewRegistry::Find(map, first.get()), nullptr);
    SettingsWindow* again = SettingsWindow::Show(map, first.get());
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->handle, aHandle);
    EXPECT_EQ(map.Count(), 2u);

    again->Destroy();
    b->Destroy();
    EXPECT_TRUE(map.IsEmpty());
    // Unregistering what is not there does nothing.
    ModelViewRegistry::Unregister(map, first.get());
    EXPECT_TRUE(map.IsEmpty());
}

} // namespace
