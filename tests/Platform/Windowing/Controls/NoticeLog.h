/*
 * Puts a procedure in front of a control host's own, so that Notify messages are copied into a log
 * and answered from a table. Listen installs it and shares the log with the test, which sets
 * answers beforehand and takes the records afterwards. A notice caught here does not go on to the
 * host's former procedure.
 */
#pragma once

// Records the Notify messages a control host receives (list view, header, tab control), with chosen answers.

#include "ControlFixture.h"
#include "Platform/Windowing/Controls/ListView.h"

#include <map>
#include <memory>

namespace ControlTests
{

// Plain values copied out of a notice, so that they can be checked after the message is over.
// Fields that a notice does not supply keep these defaults.
struct Recorded
{
    int code = 0;
    W::WindowHandle from = W::NoWindow;
    int item = -1;
    int subItem = -1;
    unsigned oldState = 0;
    unsigned newState = 0;
    int x = 0, y = 0;
    int width = -1; // header width changes
    friend bool operator==(const Recorded&, const Recorded&) = default;
};

struct NoticeLog
{
    std::vector<Recorded> notices;
    // A code without an entry is answered with 0. Taking the records leaves the answers in place.
    std::map<int, std::intptr_t> answers; // by code
    // Codes only, then forgets them.
    std::vector<int> TakeCodes()
    {
        std::vector<int> codes;
        for (const Recorded& r : notices)
            codes.push_back(r.code);
        notices.clear();
        return codes;
    }
    std::vector<Recorded> Take()
    {
        std::vector<Recorded> all;
        all.swap(notices);
        return all;
    }
};

inline bool IsHeaderCode(int code)
{
    // -300 to -399 count; -400 is already outside.
    return code <= -300 && code > -400;
}
inline bool IsListViewCode(int code)
{
    namespace LVN = C::ListViewNotifications;
    namespace CN = C::CommonNotifications;
    // The common codes are not the list view's alone, so Listen checks the sender's class as well.
    return code == LVN::ItemChanged || code == LVN::ColumnClick || code == LVN::BeginDrag || code == LVN::KeyDown ||
           code == CN::Click || code == CN::DoubleClick || code == CN::RightClick;
}

// Subclasses the host so that its Notify messages land in the log. Other kinds of records (the tab control's)
// are read by the decode function when given.
inline void Listen(W::WindowHandle host, const std::shared_ptr<NoticeLog>& log,
                   std::function<void(const C::NotifyHeader&, Recorded&)> decode = {})
{
    auto previous = std::make_shared<W::WindowProcedure>();
    *previous = W::SetWindowProcedure(host, [previous, log, decode](const W::Message& m) -> std::intptr_t {
        if (m.message != W::Messages::Notify || !m.lParam)
            return W::CallWindowProcedure(*previous, m);
        // The header comes first in a notice, and its code decides which larger type the same
        // pointer is read as.
        const auto& header = *reinterpret_cast<const C::NotifyHeader*>(m.lParam);
        Recorded r;
        r.code = header.code;
        r.from = header.from;
        if (IsHeaderCode(header.code))
        {
            const auto& notice = *reinterpret_cast<const C::HeaderNotice*>(m.lParam);
            r.item = notice.item;
            // itemData can be null, and its width counts only when the mask says so; otherwise
            // r.width stays -1.
            if (notice.itemData && (notice.itemData->mask & C::HeaderItemMask::Width))
                r.width = notice.itemData->width;
        }
        else if (IsListViewCode(header.code) && W::GetClassName(header.from) == C::ClassNames::ListView)
        {
            const auto& notice = *reinterpret_cast<const C::ListViewNotice*>(m.lParam);
            r.item = notice.item;
            r.subItem = notice.subItem;
            r.oldState = notice.oldState;
            r.newState = notice.newState;
            r.x = notice.x;
            r.y = notice.y;
        }
        else if (decode)
            decode(header, r);
        log->notices.push_back(r);
        auto answer = log->answers.find(header.code);
        return answer == log->answers.end() ? 0 : answer->second;
    });
}

} // namespace ControlTests
