#pragma once

#include "Core/ReferenceCounted.h"
#include "Core/Types/Collections/PtrList.h"
#include "Core/Types/Property.h"
#include "Core/Types/Ref.h"
#include "Model/Base/Document/Document.h"

#include <vector>

namespace UI::Support
{

class ProxiedProperty;

// Told when a read-only condition attached to an editor may have changed its answer.
class PropertyReadOnlyConditionHandler
{
public:
    virtual ~PropertyReadOnlyConditionHandler() = default;
    virtual void ReadOnlyConditionChanged() = 0;
};

// A test an owner attaches to editors: while any attached condition answers true, the editor is read-only. The
// owner calls Changed when the answer may have moved.
class PropertyReadOnlyCondition : public Core::ReferenceCounted
{
public:
    virtual bool IsReadOnly() const = 0;
    // Tells every editor the condition is attached to.
    void Changed();

private:
    friend class ProxiedProperty;
    std::vector<PropertyReadOnlyConditionHandler*> handlers;
};

// Editors that stand for one value of several nodes (one cell editing a selection): an edit of one member is
// copied to the others, and the group notes that it changed.
class ProxyGroup : public Core::ReferenceCounted
{
public:
    // Not owned; a member leaves the group when it goes.
    std::vector<ProxiedProperty*> members;
    bool changed = false;
    bool changedSinceCheck = false;
};

// The part every cell editor shares: the document of the node it edits, its proxy group (none unless an owner sets
// one) and its read-only conditions.
class ProxiedProperty : public PropertyReadOnlyConditionHandler
{
public:
    explicit ProxiedProperty(Model::Base::Document* document) : document(document) {}
    ProxiedProperty(const ProxiedProperty&) = delete;
    ProxiedProperty& operator=(const ProxiedProperty&) = delete;
    // Leaves its group and its conditions.
    ~ProxiedProperty() override;

    // Read-only while any condition says so; the handlers of the property hear of a change of the flag.
    void ReadOnlyConditionChanged() override;
    // The property part of the same editor.
    virtual Core::Types::Property& GetProperty() = 0;
    // Writes the other editor's value (an editor of the same kind) into this one's node property.
    virtual void CopyValueFrom(ProxiedProperty& other, bool record) = 0;
    // Whether both show the same value; by default, when both are of one kind and compare equal.
    virtual bool HasSameValue(ProxiedProperty& other);

    void AddReadOnlyCondition(const Core::Types::Ref<PropertyReadOnlyCondition>& condition);
    // Joins a group (null: none), leaving the one it was in.
    void SetProxyGroup(ProxyGroup* group);
    ProxyGroup* GetProxyGroup() const { return proxyGroup.Get(); }
    Model::Base::Document* GetDocument() const { return document; }

protected:
    // After an edit of this editor: every other member of its group takes the value and the group notes the
    // change. Nothing without a group.
    void PropagateEdit(bool record);
    // A commit: the write runs inside the document's change scope (joining the change the thread has open, else
    // one of its own that becomes one undo group), then the edit goes to the proxy group.
    template <typename Write> void Commit(Write&& write)
    {
        Model::Base::Document::ChangeScope scope(document);
        write();
        PropagateEdit(true);
    }

    Model::Base::Document* const document;

private:
    Core::Types::Ref<ProxyGroup> proxyGroup;
    std::vector<Core::Types::Ref<PropertyReadOnlyCondition>> conditions;
};

} // namespace UI::Support
