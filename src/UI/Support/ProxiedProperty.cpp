/*
 * Links properties in two ways: shared conditions that can make a property read-only, and groups
 * whose members take over one another's edits. Each link is kept on both sides, with the condition
 * or group holding a plain pointer back to the property, so the destructor must take the property
 * out of both lists.
 */
#include "UI/Support/ProxiedProperty.h"

#include <algorithm>
#include <typeinfo>

namespace UI::Support
{

void PropertyReadOnlyCondition::Changed()
{
    // A handler may drop its condition while it is told: tell a copy.
    const std::vector<PropertyReadOnlyConditionHandler*> told = handlers;
    for (PropertyReadOnlyConditionHandler* handler : told)
        handler->ReadOnlyConditionChanged();
}

ProxiedProperty::~ProxiedProperty()
{
    SetProxyGroup(nullptr);
    for (const Core::Types::Ref<PropertyReadOnlyCondition>& condition : conditions)
        std::erase(condition->handlers, static_cast<PropertyReadOnlyConditionHandler*>(this));
}

void ProxiedProperty::ReadOnlyConditionChanged()
{
    // Asks all conditions, not just the one that changed, so that one going off cannot clear what
    // another still demands.
    const bool readOnly = std::any_of(conditions.begin(), conditions.end(),
                                      [](const auto& condition) { return condition->IsReadOnly(); });
    // SetReadOnly tells the property's handlers only when the flag moves.
    GetProperty().SetReadOnly(readOnly);
}

bool ProxiedProperty::HasSameValue(ProxiedProperty& other)
{
    return typeid(other) == typeid(*this) && GetProperty().CompareValue(other.GetProperty()) == 0;
}

void ProxiedProperty::AddReadOnlyCondition(const Core::Types::Ref<PropertyReadOnlyCondition>& condition)
{
    if (!condition)
        return;
    conditions.push_back(condition);
    condition->handlers.push_back(this);
    ReadOnlyConditionChanged();
}

void ProxiedProperty::SetProxyGroup(ProxyGroup* group)
{
    if (proxyGroup.Get() == group)
        return;
    // Leaves the old group before the assignment, which may release the last reference to it.
    if (proxyGroup)
        std::erase(proxyGroup->members, this);
    proxyGroup = group;
    if (proxyGroup)
        proxyGroup->members.push_back(this);
}

void ProxiedProperty::PropagateEdit(bool record)
{
    if (!proxyGroup)
        return;
    // Held: a member's copy may make an owner drop the group.
    Core::Types::Ref<ProxyGroup> group = proxyGroup;
    const std::vector<ProxiedProperty*> members = group->members;
    for (ProxiedProperty* member : members)
        if (member != this)
            member->CopyValueFrom(*this, record);
    // Both flags are raised after the copies, even if this is the group's only member.
    group->changed = true;
    group->changedSinceCheck = true;
}

} // namespace UI::Support
