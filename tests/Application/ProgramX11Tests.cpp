// The showdeck program of this build, run as a user runs it: copied into a folder beside a presentation file, on a
// private X server, answered with real key presses and closed with the close request of a window manager.

#include "Support/GpuTestDevice.h"
#include "Support/TemporaryFolder.h"
#include "Support/Xvfb.h"
#include "testfiles/ProjectFileWriter.h"

#include <gtest/gtest.h>

// After gtest, whose names Xlib's macros would replace.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace
{

// One deadline for everything a test waits for, below CTest's limit of 60 seconds a test, so that a slow machine
// gives a failure that says what did not come rather than a test killed mid-wait.
constexpr auto Limit = std::chrono::seconds(50);

struct Found
{
    Window window = 0;
    int x = 0, y = 0, width = 0, height = 0; // on the screen
};

class ProgramOnX11 : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!Support::Xvfb::IsInstalled())
            GTEST_SKIP() << "Xvfb is not installed";
        if (!TestSupport::GetGpuTestDevice())
            GTEST_SKIP() << "no EGL display or OpenGL 4.5 context could be opened (Mesa with llvmpipe is needed)";
        end = std::chrono::steady_clock::now() + Limit;
        server = std::make_unique<Support::Xvfb>("1280x1024x24");
        ASSERT_FALSE(server->Display().empty()) << "Xvfb did not come up";
        display = XOpenDisplay(server->Display().c_str());
        ASSERT_NE(display, nullptr);
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        ASSERT_FALSE(folder.Path().empty());
        // The program of this build (tests run in the build folder), beside its presentation file.
        std::error_code error;
        std::filesystem::copy_file("showdeck", folder / "showdeck", error);
        ASSERT_FALSE(error) << error.message();
    }
    void TearDown() override
    {
        if (child > 0)
        {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        if (display != nullptr)
            XCloseDisplay(display);
        server.reset();
    }

    void Launch()
    {
        std::vector<std::string> variables;
        auto replaced = [](const std::string& variable) {
            for (const char* name : {"DISPLAY=", "XDG_CONFIG_HOME=", "ASAN_OPTIONS="})
                if (variable.rfind(name, 0) == 0)
                    return true;
            return false;
        };
        for (char** entry = environ; *entry != nullptr; ++entry)
            if (!replaced(*entry))
                variables.emplace_back(*entry);
        variables.push_back("DISPLAY=" + server->Display());
        variables.push_back("XDG_CONFIG_HOME=" + (folder / "config"));
        // Mesa's driver keeps allocations of its start that it never frees; the program's own are checked by the
        // tests that run it in their process.
        variables.push_back("ASAN_OPTIONS=detect_leaks=0:abort_on_error=1");
        variables.push_back("LIBGL_ALWAYS_SOFTWARE=1");
        variables.push_back("GALLIUM_DRIVER=llvmpipe");
        std::vector<char*> pointers;
        for (std::string& variable : variables)
            pointers.push_back(variable.data());
        pointers.push_back(nullptr);
        const std::string program = folder / "showdeck";
        const std::string output = folder / "output.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        char* arguments[] = {const_cast<char*>(program.c_str()), nullptr};
        ASSERT_EQ(posix_spawn(&child, program.c_str(), &actions, nullptr, arguments, pointers.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
    }

    // The exit status of the program once it ends within the limit; none when it did not.
    std::optional<int> WaitForExit()
    {
        const auto deadline = end;
        while (std::chrono::steady_clock::now() < deadline)
        {
            int status = 0;
            if (waitpid(child, &status, WNOHANG) == child)
            {
                child = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }

    // The top-level windows on the screen, by title.
    std::vector<std::pair<std::string, Found>> TopLevel()
    {
        std::vector<std::pair<std::string, Found>> result;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
            return result;
        for (unsigned i = 0; i < count; ++i)
        {
            XWindowAttributes attributes{};
            if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
                continue;
            char* name = nullptr;
            std::string title;
            if (XFetchName(display, children[i], &name) && name != nullptr)
            {
                title = name;
                XFree(name);
            }
            result.emplace_back(title, Found{children[i], attributes.x, attributes.y, attributes.width,
                                             attributes.height});
        }
        if (children != nullptr)
            XFree(children);
        return result;
    }

    // Waits for a shown top-level window with the title; fails the test with what was there when none comes.
    std::optional<Found> WaitForWindow(const std::string& title, std::vector<std::string>* alsoSeen = nullptr)
    {
        const auto deadline = end;
        while (std::chrono::steady_clock::now() < deadline)
        {
            for (const auto& [name, found] : TopLevel())
            {
                if (name == title)
                    return found;
                if (alsoSeen != nullptr && !name.empty())
                    alsoSeen->push_back(name);
            }
            if (child > 0)
            {
                int status = 0;
                if (waitpid(child, &status, WNOHANG) == child)
                {
                    child = -1;
                    ADD_FAILURE() << "the program ended while waiting for \"" << title << "\"";
                    return std::nullopt;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << "no window \"" << title << "\" appeared";
        return std::nullopt;
    }

    // The GPU surface inside the window: its child X window, on the screen.
    std::optional<Found> Surface(const Found& window)
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        std::optional<Found> surface;
        if (XQueryTree(display, window.window, &root, &parent, &children, &count) && count > 0)
        {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(display, children[0], &attributes) && attributes.map_state == IsViewable)
                surface = Found{children[0], window.x + attributes.x, window.y + attributes.y, attributes.width,
                                attributes.height};
        }
        if (children != nullptr)
            XFree(children);
        return surface;
    }

    // The colour of a screen pixel, 0xRRGGBB.
    std::uint32_t Pixel(int x, int y)
    {
        XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return 0xFFFFFFFFu;
        const std::uint32_t value = std::uint32_t(XGetPixel(image, 0, 0)) & 0xFFFFFF;
        XDestroyImage(image);
        return value;
    }

    // What a window manager sends when the user closes a window.
    void RequestClose(Window window)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &event);
        XFlush(display);
    }

    // Writes the presentation file with one live view for the project name and starts the program beside it.
    // Mesa's rasteriser runs on the processor: the program says so and waits for the user, who answers Return.
    void LaunchVenue(const std::string& projectName)
    {
        TestFiles::ProjectFileRecord record;
        record.projectName = projectName;
        TestFiles::SimulatorViewRecord view;
        view.type = 2;
        record.simulatorViews.push_back(view);
        ASSERT_TRUE(TestFiles::WriteFile(folder / "showdeck.bin", TestFiles::ProjectFile(record)));
        Launch();
        std::optional<Found> warning = WaitForWindow("Startup warning");
        ASSERT_TRUE(warning) << Output();
        server->Run("xdotool key Return");
    }

    // The view's surface in the main window once the layout has given it its size; none within the limit.
    std::optional<Found> WaitForSurface(const Found& main)
    {
        std::optional<Found> surface;
        const auto deadline = end;
        while (std::chrono::steady_clock::now() < deadline && (!surface || surface->width < 100))
        {
            surface = Surface(main);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return surface;
    }

    // The venue's main window with its surface laid out, and the display's scale: the window's frame and the
    // layout's margin scale alike, 8 + 12 pixels at 96 DPI. The menu bar, 20 pixels high at 96 DPI, lies right
    // above the client area, which starts 12 pixels above the surface.
    struct Venue
    {
        Found main, surface;
        double scale = 1;
        int Scaled(double value) const { return static_cast<int>(value * scale + 0.5); }
        int ClientTop() const { return surface.y - Scaled(12); }
    };
    std::optional<Venue> ShowVenue(const std::string& projectName)
    {
        LaunchVenue(projectName);
        if (HasFatalFailure())
            return std::nullopt;
        std::optional<Found> main = WaitForWindow(projectName);
        EXPECT_TRUE(main) << Output();
        std::optional<Found> surface = main ? WaitForSurface(*main) : std::nullopt;
        EXPECT_TRUE(surface);
        if (!main || !surface)
            return std::nullopt;
        return Venue{*main, *surface, (surface->x - main->x) / 20.0};
    }
    void Click(int x, int y)
    {
        server->Run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    }

    std::string Output()
    {
        std::ifstream file(folder / "output.txt");
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    std::unique_ptr<Support::Xvfb> server;
    Display* display = nullptr;
    TestSupport::TemporaryFolder folder;
    pid_t child = -1;
    std::chrono::steady_clock::time_point end; // of every wait of the test
};

bool Dark(std::uint32_t rgb)
{
    return ((rgb >> 16) & 0xFF) < 80 && ((rgb >> 8) & 0xFF) < 80 && (rgb & 0xFF) < 80;
}
bool Light(std::uint32_t rgb)
{
    return ((rgb >> 16) & 0xFF) > 200 && ((rgb >> 8) & 0xFF) > 200 && (rgb & 0xFF) > 200;
}

bool Near(std::uint32_t rgb, std::uint32_t wanted, int tolerance = 24)
{
    for (int shift = 0; shift <= 16; shift += 8)
        if (std::abs(int((rgb >> shift) & 0xFF) - int((wanted >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

// The background of an empty venue in a live view: black, without a grid (the view is no plan view).
bool VenueBackground(std::uint32_t rgb)
{
    return Near(rgb, 0x000000, 8);
}

TEST_F(ProgramOnX11, BesideItsPresentationFileTheProgramShowsTheVenueAndClosesCleanly)
{
    LaunchVenue("Xvfb venue");
    if (HasFatalFailure())
        return;
    std::vector<std::string> seen;
    std::optional<Found> main = WaitForWindow("Xvfb venue", &seen);
    ASSERT_TRUE(main) << Output();
    for (const std::string& title : seen)
        EXPECT_NE(title, "Open Project") << "the presentation file was there: no dialog";

    // The surface sits inside the window with the same margin on the left, the right and the bottom.
    std::optional<Found> surface = WaitForSurface(*main);
    ASSERT_TRUE(surface);
    const int left = surface->x - main->x;
    const int right = main->x + main->width - (surface->x + surface->width);
    const int bottom = main->y + main->height - (surface->y + surface->height);
    const int top = surface->y - main->y;
    EXPECT_GE(left, 12);
    EXPECT_EQ(left, right);
    EXPECT_EQ(left, bottom);
    EXPECT_GT(top, left) << "the caption lies above the margin";

    // What the screen shows, once the window's picture and the surface's first frames are there: the venue's
    // background over the surface inside the light window background. Waited for well within the test's own time limit of a minute.
    // The navigator's view cube and strip in green in the bottom-right corner tell that frames reach the window.
    auto greenInCorner = [&] {
        int count = 0;
        const int size = std::min(160, std::min(surface->width, surface->height));
        XImage* corner = XGetImage(display, DefaultRootWindow(display), surface->x + surface->width - size,
                                   surface->y + surface->height - size, unsigned(size), unsigned(size), AllPlanes,
                                   ZPixmap);
        if (corner == nullptr)
            return 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                const std::uint32_t p = std::uint32_t(XGetPixel(corner, x, y)) & 0xFFFFFF;
                count += ((p >> 8) & 0xFF) > 120 && ((p >> 16) & 0xFF) < 90 ? 1 : 0;
            }
        XDestroyImage(corner);
        return count;
    };
    std::uint32_t centre = 0, margin = 0;
    int green = 0;
    const auto painted = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < painted && !(VenueBackground(centre) && Light(margin) && green > 50))
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        centre = Pixel(surface->x + surface->width / 2, surface->y + surface->height / 2);
        margin = Pixel(surface->x - 6, surface->y + surface->height / 2);
        green = greenInCorner();
    }
    EXPECT_TRUE(VenueBackground(centre)) << std::hex << centre;
    const int innerLeft = surface->x + 2, innerRight = surface->x + surface->width - 3;
    const int innerTop = surface->y + 2, innerBottom = surface->y + surface->height - 3;
    for (const auto& [x, y] : {std::pair{innerLeft, innerTop}, std::pair{innerRight, innerTop},
                               std::pair{innerLeft, innerBottom}, std::pair{innerRight, innerBottom}})
        EXPECT_TRUE(VenueBackground(Pixel(x, y))) << "near a corner of the surface: " << std::hex << Pixel(x, y);
    EXPECT_GT(green, 50) << "the view cube and the view strip: the frames reach the window";
    EXPECT_TRUE(Light(Pixel(surface->x - 6, surface->y + surface->height / 2))) << "the left margin";
    EXPECT_TRUE(Light(Pixel(surface->x + surface->width + 5, surface->y + surface->height / 2))) << "the right margin";
    EXPECT_TRUE(Light(Pixel(surface->x + surface->width / 2, surface->y + surface->height + 5))) << "the bottom margin";
    EXPECT_TRUE(Light(Pixel(surface->x + surface->width / 2, surface->y - 6))) << "the top margin";
    bool saved = false;
    server->Run("import -window root -crop " + std::to_string(main->width) + "x" + std::to_string(main->height) + "+" +
                    std::to_string(main->x) + "+" + std::to_string(main->y) +
                    " +repage ProgramX11Tests-main-window.png",
                &saved);
    EXPECT_TRUE(saved);

    RequestClose(main->window);
    const std::optional<int> status = WaitForExit();
    ASSERT_TRUE(status) << "the program did not end after the close request";
    EXPECT_EQ(*status, 0) << Output();
}

// The menu bar as a user works it: View opened with its "Camera" submenu (looked at in a screenshot), closed with
// Escape, then File > Exit chosen by real clicks, which ends the program normally.
TEST_F(ProgramOnX11, TheMenuBarOpensTheCameraSubmenuAndFileExitEndsTheProgram)
{
    const std::optional<Venue> venue = ShowVenue("Xvfb menus");
    if (!venue)
        return;
    const Found* main = &venue->main;
    auto scaled = [&venue](double value) { return venue->Scaled(value); };
    const int clientTop = venue->ClientTop();
    const int barTop = clientTop - scaled(20);
    const int left = main->x + scaled(8), right = main->x + main->width - scaled(8);

    // The menu titles: runs of columns with dark text in the bar, once it is painted.
    std::vector<std::pair<int, int>> titles;
    const auto painted = end;
    while (std::chrono::steady_clock::now() < painted && titles.size() != 5)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        titles.clear();
        XImage* bar = XGetImage(display, DefaultRootWindow(display), left, barTop, right - left, clientTop - barTop,
                                AllPlanes, ZPixmap);
        ASSERT_NE(bar, nullptr);
        int start = -1, last = -1;
        for (int x = 0; x < right - left; ++x)
        {
            bool text = false;
            for (int y = 2; y < clientTop - barTop - 2 && !text; ++y)
                text = Dark(std::uint32_t(XGetPixel(bar, x, y)) & 0xFFFFFF);
            if (!text)
                continue;
            if (start < 0 || x - last > scaled(5))
            {
                if (start >= 0)
                    titles.emplace_back(left + start, left + last);
                start = x;
            }
            last = x;
        }
        if (start >= 0)
            titles.emplace_back(left + start, left + last);
        XDestroyImage(bar);
    }
    ASSERT_EQ(titles.size(), 5u) << "File, Edit, View, Window and Help";
    const int barMiddle = (barTop + clientTop) / 2;
    auto click = [this](int x, int y) { Click(x, y); };
    // Menus: the windows that are shown besides the main window.
    auto popups = [&](std::size_t count) {
        std::vector<Found> open;
        const auto until = end;
        while (std::chrono::steady_clock::now() < until)
        {
            open.clear();
            for (const auto& [name, found] : TopLevel())
                if (found.window != main->window && name.empty())
                    open.push_back(found);
            if (open.size() == count)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return open;
    };

    click((titles[2].first + titles[2].second) / 2, barMiddle);
    std::vector<Found> open = popups(1);
    ASSERT_EQ(open.size(), 1u) << "the View menu";
    const Found viewMenu = open[0];
    // 14 items of 22 pixels, 3 separators of 9 and a border of 3 above and below.
    EXPECT_NEAR(viewMenu.height, scaled(341), 2);
    EXPECT_NEAR(viewMenu.y, clientTop, 2) << "the menu opens below the bar";
    // The pointer on "Camera", the sixth entry after four items and a separator, opens its submenu to the right.
    const int cameraMiddle = viewMenu.y + scaled(3 + 4 * 22 + 9 + 11);
    server->Run("xdotool mousemove " + std::to_string(viewMenu.x + viewMenu.width / 2) + " " +
                std::to_string(cameraMiddle));
    open = popups(2);
    ASSERT_EQ(open.size(), 2u) << "the Camera submenu";
    const Found camera = open[0].window == viewMenu.window ? open[1] : open[0];
    // Four swings, separator, two focus entries, separator, five positions.
    EXPECT_NEAR(camera.height, scaled(3 + 11 * 22 + 2 * 9 + 3), 2);
    EXPECT_GT(camera.x, viewMenu.x + viewMenu.width / 2);
    EXPECT_NEAR(camera.y, cameraMiddle - scaled(11) - scaled(3), 3) << "beside its item";

    // What the screen shows: the open View title and the Camera item highlighted, text on both menus.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const int shotLeft = main->x, shotTop = main->y;
    const int shotRight = std::max(main->x + main->width, camera.x + camera.width);
    const int shotBottom =
        std::max(main->y + main->height, std::max(viewMenu.y + viewMenu.height, camera.y + camera.height));
    bool saved = false;
    server->Run("import -window root -crop " + std::to_string(shotRight - shotLeft) + "x" +
                    std::to_string(shotBottom - shotTop) + "+" + std::to_string(shotLeft) + "+" +
                    std::to_string(shotTop) + " +repage ProgramX11Tests-camera-menu.png",
                &saved);
    EXPECT_TRUE(saved);
    const std::uint32_t highlight = 0x0078D7;
    EXPECT_TRUE(Near(Pixel(titles[2].first - scaled(3), barTop + scaled(2)), highlight)) << "the open View title";
    EXPECT_TRUE(Near(Pixel(viewMenu.x + scaled(6), cameraMiddle), highlight)) << "the Camera item";
    EXPECT_TRUE(Near(Pixel(viewMenu.x + scaled(6), viewMenu.y + scaled(3 + 11)), 0xF0F0F0)) << "Wireframe";
    // Text, grey while the view's actions are off: pixels well below the menu's light grey.
    auto hasText = [&](const Found& menu, int top, int bottom) {
        for (int y = top; y < bottom; ++y)
            for (int x = menu.x + scaled(28); x < menu.x + menu.width / 2; ++x)
                if (Near(Pixel(x, y), 0x6D6D6D, 40) || Dark(Pixel(x, y)))
                    return true;
        return false;
    };
    EXPECT_TRUE(hasText(camera, camera.y + scaled(6), camera.y + scaled(22))) << "Swing to top";
    EXPECT_TRUE(hasText(viewMenu, viewMenu.y + scaled(6), viewMenu.y + scaled(22))) << "Wireframe";
    EXPECT_FALSE(hasText(camera, camera.y + scaled(3 + 4 * 22 + 1), camera.y + scaled(3 + 4 * 22 + 8)))
        << "the separator row holds no text";

    // Escape closes the submenu, then the menu.
    server->Run("xdotool key Escape");
    server->Run("xdotool key Escape");
    EXPECT_TRUE(popups(0).empty());

    // File > Exit.
    click((titles[0].first + titles[0].second) / 2, barMiddle);
    open = popups(1);
    ASSERT_EQ(open.size(), 1u) << "the File menu";
    click(open[0].x + open[0].width / 2, open[0].y + scaled(3 + 11));
    const std::optional<int> status = WaitForExit();
    ASSERT_TRUE(status) << "the program did not end after File > Exit";
    EXPECT_EQ(*status, 0) << Output();
}

// Help > About chosen by real clicks shows the about page over the main window (looked at in a screenshot);
// a click on Close ends it and the program goes on.
TEST_F(ProgramOnX11, HelpAboutShowsTheAboutPageAndCloseEndsIt)
{
    const std::optional<Venue> venue = ShowVenue("Xvfb about");
    if (!venue)
        return;
    const Found* main = &venue->main;
    auto scaled = [&venue](double value) { return venue->Scaled(value); };
    const int barMiddle = venue->ClientTop() - scaled(10);
    auto click = [this](int x, int y) { Click(x, y); };

    // "Help", the last title of the bar: the rightmost dark text in it, once the light bar is painted.
    int helpRight = -1;
    const auto painted = end;
    while (helpRight < 0 && std::chrono::steady_clock::now() < painted)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!Light(Pixel(main->x + main->width - scaled(20), barMiddle)))
            continue;
        for (int x = main->x + main->width / 2; x > main->x + scaled(8) && helpRight < 0; --x)
            for (int y = barMiddle - scaled(5); y <= barMiddle + scaled(5) && helpRight < 0; ++y)
                if (Dark(Pixel(x, y)))
                    helpRight = x;
    }
    ASSERT_GT(helpRight, 0) << "the menu bar's titles";
    click(helpRight - scaled(10), barMiddle);
    std::optional<Found> menu;
    const auto opened = end;
    while (!menu && std::chrono::steady_clock::now() < opened)
    {
        for (const auto& [name, found] : TopLevel())
            if (found.window != main->window && name.empty())
                menu = found;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(menu) << "the Help menu";
    click(menu->x + menu->width / 2, menu->y + scaled(3 + 11));

    std::optional<Found> about = WaitForWindow("About");
    ASSERT_TRUE(about) << Output();
    EXPECT_NEAR(about->width, scaled(800), 2);
    EXPECT_NEAR(about->height, scaled(500), 2);
    EXPECT_NEAR(about->x + about->width / 2, main->x + main->width / 2, 2) << "centred on the main window";
    // The page in the browser: white, with dark text on it, once painted; the logo's dark tile at the top left.
    const int pageX = about->x + scaled(8 + 12 + 64 + 20 + 40), pageY = about->y + scaled(31 + 12 + 40);
    bool page = false;
    const auto shown = end;
    while (!page && std::chrono::steady_clock::now() < shown)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        for (int y = pageY - scaled(30); y < pageY + scaled(30) && !page; ++y)
            for (int x = pageX; x < pageX + scaled(150) && !page; ++x)
                page = Dark(Pixel(x, y)) && Light(Pixel(about->x + about->width - scaled(80), y));
    }
    EXPECT_TRUE(page) << "the page's title";
    EXPECT_TRUE(Dark(Pixel(about->x + scaled(8 + 12 + 6), about->y + scaled(31 + 12 + 30)))) << "the logo's tile";
    bool saved = false;
    server->Run("import -window root -crop " + std::to_string(about->width) + "x" + std::to_string(about->height) +
                    "+" + std::to_string(about->x) + "+" + std::to_string(about->y) +
                    " +repage ProgramX11Tests-about.png",
                &saved);
    EXPECT_TRUE(saved);

    // Close sits at the bottom right, inside the frame and the margin.
    click(about->x + about->width - scaled(8 + 12 + 37), about->y + about->height - scaled(8 + 12 + 11));
    bool closed = false;
    const auto gone = end;
    while (!closed && std::chrono::steady_clock::now() < gone)
    {
        closed = true;
        for (const auto& [name, found] : TopLevel())
            closed = closed && name != "About";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(closed) << "Close ends the dialog";

    RequestClose(main->window);
    const std::optional<int> status = WaitForExit();
    ASSERT_TRUE(status) << "the program did not end after the close request";
    EXPECT_EQ(*status, 0) << Output();
}

// Without a display the program cannot show anything, not even a box: it says so and fails.
TEST(ProgramWithoutDisplay, SaysSoAndExitsWithAFailure)
{
    std::string command = "env -u DISPLAY ASAN_OPTIONS=detect_leaks=0 ./showdeck 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, got);
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(output.find("no X display could be opened"), std::string::npos) << output;
}

} // namespace
