#include "Platform/Windowing/X11Connection.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Platform::Windowing::X11::Detail
{
namespace
{
// The DPI of a monitor from its physical size, in the steps a desktop scales by (100 %, 150 %, 200 % ...), so
// that a slightly inexact size gives no odd scale; 96 when the monitor gives no size.
unsigned PhysicalDpi(int pixels, int millimetres)
{
    if (millimetres <= 0 || pixels <= 0)
        return 96;
    const double exact = pixels * 25.4 / millimetres;
    const long steps = std::lround(exact / 48.0);
    return static_cast<unsigned>(std::clamp(steps * 48L, 96L, 480L));
}
} // namespace

void Connection::ReadMonitors()
{
    // The desktop's font resolution (Xft.dpi of the resources on the root window, read afresh, since Xlib keeps
    // only what they were when the connection opened) holds for every monitor; without it each monitor's DPI comes
    // from its physical size.
    unsigned resourceDpi = 0;
    {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, root, XA_RESOURCE_MANAGER, 0, 1 << 16, 0, XA_STRING, &type, &format, &items,
                               &after, &data) == Success &&
            data && format == 8 && items > 0)
        {
            std::string resources(reinterpret_cast<const char*>(data), items);
            XrmInitialize();
            XrmDatabase database = XrmGetStringDatabase(resources.c_str());
            char* kind = nullptr;
            XrmValue value{};
            if (database && XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &kind, &value) && value.addr)
            {
                double parsed = std::atof(value.addr);
                if (parsed >= 48 && parsed <= 960)
                    resourceDpi = static_cast<unsigned>(parsed + 0.5);
            }
            if (database)
                XrmDestroyDatabase(database);
        }
        if (data)
            XFree(data);
    }
    std::vector<Monitor> monitors;
    int count = 0;
    int eventBase = 0, errorBase = 0;
    if (XRRQueryExtension(display, &eventBase, &errorBase))
    {
        if (XRRMonitorInfo* infos = XRRGetMonitors(display, root, 1, &count))
        {
            for (int i = 0; i < count; ++i)
            {
                Paint::Rect rect{infos[i].x, infos[i].y, infos[i].x + infos[i].width, infos[i].y + infos[i].height};
                const unsigned dpi = resourceDpi ? resourceDpi : PhysicalDpi(infos[i].width, infos[i].mwidth);
                Monitor monitor{rect, rect, dpi};
                if (infos[i].primary)
                    monitors.insert(monitors.begin(), monitor);
                else
                    monitors.push_back(monitor);
            }
            XRRFreeMonitors(infos);
        }
    }
    if (monitors.empty())
    {
        Paint::Rect rect{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
        const unsigned dpi =
            resourceDpi ? resourceDpi : PhysicalDpi(DisplayWidth(display, screen), DisplayWidthMM(display, screen));
        monitors.push_back(Monitor{rect, rect, dpi});
    }
    // The desktop's work area (the first one given) cut down to each monitor.
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, root, atoms.netWorkArea, 0, 4, 0, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data && format == 32 && items >= 4)
    {
        const long* values = reinterpret_cast<const long*>(data);
        Paint::Rect area{static_cast<int>(values[0]), static_cast<int>(values[1]),
                         static_cast<int>(values[0] + values[2]), static_cast<int>(values[1] + values[3])};
        for (Monitor& monitor : monitors)
        {
            Paint::Rect cut = Paint::Intersect(monitor.rect, area);
            if (!cut.IsEmpty())
                monitor.workArea = cut;
        }
    }
    if (data)
        XFree(data);
    // The same monitors with another DPI: their windows hear of it (DpiChanged); otherwise the list is replaced.
    std::vector<Monitor> previous = GetMonitors();
    bool sameLayout = previous.size() == monitors.size();
    for (std::size_t i = 0; sameLayout && i < monitors.size(); ++i)
        sameLayout = previous[i].rect == monitors[i].rect;
    std::vector<Monitor> listed = monitors;
    if (sameLayout)
        for (std::size_t i = 0; i < monitors.size(); ++i)
            listed[i].dpi = previous[i].dpi;
    SetMonitors(listed);
    if (sameLayout)
        for (std::size_t i = 0; i < monitors.size(); ++i)
            if (monitors[i].dpi != previous[i].dpi)
                SetMonitorDpi(i, monitors[i].dpi);
    // The system DPI is the desktop's when the backend starts and stays so, as a session's does.
    if (!systemDpiSet)
        SetSystemDpi(resourceDpi ? resourceDpi : monitors.front().dpi);
    systemDpiSet = true;
}

} // namespace Platform::Windowing::X11::Detail
