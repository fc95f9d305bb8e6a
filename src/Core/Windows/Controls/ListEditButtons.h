#pragma once

#include "Core/Types/Collections/ValBuffer.h"
#include "Core/Types/String.h"
#include "Core/Windows/Layout.h"
#include "Core/Windows/UserAction.h"
#include "Core/Windows/Window.h"

namespace Core::Windows::Controls
{

class PushButton;

// A strip of push buttons under a list: the first opens a menu of actions (or runs its only one), the second
// runs the main action, the third opens another menu of actions. Each button is enabled while one of its actions
// is. The strip is a host of all its actions and must be destroyed before them.
class ListEditButtons : public Window, public UserAction::Host
{
public:
    using ActionList = Types::Collections::ValBuffer<UserAction*>;

    // Command identifiers of the three buttons.
    static constexpr std::uint16_t FirstButton = 101;
    static constexpr std::uint16_t MainButton = 102;
    static constexpr std::uint16_t ThirdButton = 103;

    // Null entries of the lists are separators. The first and third buttons exist only when their lists are not
    // empty; an empty first caption shows the name of the first action. Null without a main action or when the
    // window cannot be made.
    static ListEditButtons* Create(WindowHandle parent, const Types::String& firstCaption, const ActionList& firstList,
                                   UserAction* mainAction, const Types::String& thirdCaption,
                                   const ActionList& thirdList);
    // One action for the first button, no third button.
    static ListEditButtons* Create(WindowHandle parent, UserAction* action, UserAction* mainAction);
    // One action for the first button and a third button.
    static ListEditButtons* Create(WindowHandle parent, UserAction* action, UserAction* mainAction,
                                   const Types::String& thirdCaption, const ActionList& thirdList);
    ~ListEditButtons() override;

    // Shows the third list as a popup menu at the cursor and runs the chosen action (a context menu of the list).
    void ShowActionMenu(WindowHandle window);

    // The strip's layout: its preferred size is the strip's.
    BoxLayout& GetLayout() { return layout; }
    PushButton* GetButton(std::uint16_t commandId) const;

    bool OnCreate(WindowHandle& window) override;
    void OnCommand(WindowHandle& window, WindowHandle control, std::uint16_t code, std::uint16_t id) override;
    void OnSize(WindowHandle& window, int width, int height) override;
    void OnActionStateChanged(UserAction& action) override;

private:
    ListEditButtons(const Types::String& firstCaption, const ActionList& firstList, UserAction* mainAction,
                    const Types::String& thirdCaption, const ActionList& thirdList);
    static bool AnyEnabled(const ActionList& list);
    static bool Holds(const ActionList& list, const UserAction& action);
    // Runs an action as the focus window would.
    void Dispatch(UserAction& action);
    // A popup of the list below the button; runs what is chosen.
    void ShowListBelow(const ActionList& list, PushButton* button);
    PushButton* AddButton(const Types::String& caption, std::uint16_t commandId, bool enabled);

    Types::String firstCaption;
    ActionList firstList;
    UserAction* mainAction;
    Types::String thirdCaption;
    ActionList thirdList;
    BoxLayout layout;
    PushButton* first = nullptr;
    PushButton* main = nullptr;
    PushButton* third = nullptr;
};

} // namespace Core::Windows::Controls
