#include "Core/Windows/Controls/ListEditButtons.h"

#include "Core/Windows/Controls/PushButton.h"
#include "Core/Windows/Menu.h"
#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/Window.h"

namespace Core::Windows::Controls
{
namespace Native = Platform::Windowing;

namespace
{
ListEditButtons::ActionList ListOf(UserAction* action)
{
    ListEditButtons::ActionList list;
    list.Add(action);
    return list;
}
} // namespace

ListEditButtons::ListEditButtons(const Types::String& firstCaption, const ActionList& firstList,
                                 UserAction* mainAction, const Types::String& thirdCaption,
                                 const ActionList& thirdList)
    : firstCaption(firstCaption), firstList(firstList), mainAction(mainAction), thirdCaption(thirdCaption),
      thirdList(thirdList), layout(0)
{
    for (UserAction* action : this->firstList)
        if (action != nullptr)
            action->AddHost(this);
    mainAction->AddHost(this);
    for (UserAction* action : this->thirdList)
        if (action != nullptr)
            action->AddHost(this);
}

ListEditButtons::~ListEditButtons()
{
    for (UserAction* action : firstList)
        if (action != nullptr)
            action->RemoveHost(this);
    mainAction->RemoveHost(this);
    for (UserAction* action : thirdList)
        if (action != nullptr)
            action->RemoveHost(this);
}

ListEditButtons* ListEditButtons::Create(WindowHandle parent, const Types::String& firstCaption,
                                         const ActionList& firstList, UserAction* mainAction,
                                         const Types::String& thirdCaption, const ActionList& thirdList)
{
    if (mainAction == nullptr)
        return nullptr;
    auto* strip = new ListEditButtons(firstCaption, firstList, mainAction, thirdCaption, thirdList);
    if (!strip->Window::Create(parent, Types::String(u""), WindowFlags::Child | WindowFlags::Borderless, -1, -1, -1,
                               -1))
        return nullptr;
    return strip;
}

ListEditButtons* ListEditButtons::Create(WindowHandle parent, UserAction* action, UserAction* mainAction)
{
    return Create(parent, Types::String(u""), ListOf(action), mainAction, Types::String(u""), ActionList());
}

ListEditButtons* ListEditButtons::Create(WindowHandle parent, UserAction* action, UserAction* mainAction,
                                         const Types::String& thirdCaption, const ActionList& thirdList)
{
    return Create(parent, Types::String(u""), ListOf(action), mainAction, thirdCaption, thirdList);
}

bool ListEditButtons::AnyEnabled(const ActionList& list)
{
    for (UserAction* action : list)
        if (action != nullptr && action->IsEnabled())
            return true;
    return false;
}

bool ListEditButtons::Holds(const ActionList& list, const UserAction& action)
{
    for (UserAction* entry : list)
        if (entry == &action)
            return true;
    return false;
}

PushButton* ListEditButtons::AddButton(const Types::String& caption, std::uint16_t commandId, bool enabled)
{
    PushButton* button = PushButton::Create(*this, caption, commandId, 0, false);
    if (button == nullptr)
        return nullptr;
    Native::EnableWindow(button->handle, enabled);
    layout.AddWindow(*button, button->GetPreferredSize(0), Types::Composite::Vector2i{0, 0});
    return button;
}

bool ListEditButtons::OnCreate(WindowHandle&)
{
    layout.SetMargin(0);
    layout.SetSpacing(6);
    if (!firstList.IsEmpty())
    {
        Types::String caption = firstCaption;
        if (caption.IsEmpty() && firstList[0] != nullptr)
            caption = firstList[0]->GetName();
        first = AddButton(caption, FirstButton, AnyEnabled(firstList));
    }
    main = AddButton(mainAction->GetName(), MainButton, mainAction->IsEnabled());
    if (!thirdList.IsEmpty())
        third = AddButton(thirdCaption, ThirdButton, AnyEnabled(thirdList));
    return true;
}

PushButton* ListEditButtons::GetButton(std::uint16_t commandId) const
{
    switch (commandId)
    {
    case FirstButton:
        return first;
    case MainButton:
        return main;
    case ThirdButton:
        return third;
    default:
        return nullptr;
    }
}

void ListEditButtons::Dispatch(UserAction& action)
{
    Native::WindowHandle focus = Native::GetFocus();
    DispatchUserAction(WindowHandle(focus != Native::NoWindow ? focus : handle), action);
}

void ListEditButtons::ShowListBelow(const ActionList& list, PushButton* button)
{
    if (button == nullptr)
        return;
    Menu menu(true);
    menu.AddActions(list.Data(), list.Count());
    // At the button's lower-left corner, on the first row below it.
    Native::Rect rect = Native::GetWindowRect(button->handle);
    UserAction* chosen = menu.ShowPopup(*this, rect.left, rect.bottom);
    if (chosen != nullptr)
        Dispatch(*chosen);
}

void ListEditButtons::ShowActionMenu(WindowHandle window)
{
    Menu menu(true);
    menu.AddActions(thirdList.Data(), thirdList.Count());
    UserAction* chosen = menu.ShowPopupAtCursor(window);
    if (chosen != nullptr)
        Dispatch(*chosen);
}

void ListEditButtons::OnCommand(WindowHandle& window, WindowHandle, std::uint16_t code, std::uint16_t id)
{
    if (code != Platform::Windowing::Controls::ButtonNotifications::Clicked)
    {
        window.handled = false;
        return;
    }
    switch (id)
    {
    case FirstButton:
        if (firstList.Count() == 1 && firstList[0] != nullptr)
            Dispatch(*firstList[0]);
        else
            ShowListBelow(firstList, first);
        break;
    case MainButton:
        Dispatch(*mainAction);
        break;
    case ThirdButton:
        ShowListBelow(thirdList, third);
        break;
    default:
        window.handled = false;
        break;
    }
}

void ListEditButtons::OnSize(WindowHandle&, int width, int height)
{
    layout.Arrange(*this, 0, 0, width, height);
}

void ListEditButtons::OnActionStateChanged(UserAction& action)
{
    if (first != nullptr && Holds(firstList, action))
        Native::EnableWindow(first->handle, AnyEnabled(firstList));
    if (main != nullptr && &action == mainAction)
        Native::EnableWindow(main->handle, mainAction->IsEnabled());
    if (third != nullptr && Holds(thirdList, action))
        Native::EnableWindow(third->handle, AnyEnabled(thirdList));
}

} // namespace Core::Windows::Controls
