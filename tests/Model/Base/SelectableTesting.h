#pragma once

// Fixtures for the selectable, visitor and object tests: a live document that numbers selections as a project
// does and holds a list of selectables, a leaf selectable, a visitor that logs every operation, and a stream of
// little-endian values built by hand.

#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/StreamWriter.h"
#include "Model/Base/Document/Document.h"
#include "Model/Base/Document/DocumentNodeList.h"
#include "Model/Base/Objects/Group.h"
#include "Model/Base/Settings/Layer.h"
#include "Model/Base/Document/ProjectServices.h"
#include "Model/Base/Document/ProjectVisitor.h"
#include "Model/Base/Objects/Selectable.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace SelectableTesting
{

using namespace Model::Base;

// A live root with a list of layers and a list of selectables that hands out selection numbers from 0, as the
// project does; it records the codes its children send up.
class TestProject : public Document, public ProjectServices
{
public:
    static constexpr std::uint32_t LayersId = TypeId + 0x14;
    static constexpr std::uint32_t ObjectsId = TypeId + 0x1B;

    TestProject() { Attach(nullptr, false, false); }

    std::uint32_t TakeNextSelectionOrder() override { return nextSelectionOrder++; }
    Layer* FindLayer(const Core::Types::Uuid& identifier) const override { return layers.FindByIdentifier(identifier); }
    Layer* GetCurrentDrawingLayer() const override { return currentLayer; }
    Selectable* FindSelectable(const Core::Types::Uuid& identifier) const override
    {
        return dynamic_cast<Selectable*>(objects.FindNode(identifier));
    }

    void NotifyParent(DocumentNode* child, const Change& change) override
    {
        childCodes.push_back(change.code);
        Document::NotifyParent(child, change);
    }

    Layer* AddLayer(const char16_t* name)
    {
        auto* layer = new Layer(this);
        *layer->Name.GetValuePointer() = Core::Types::String(name);
        layers.AddWithoutUndo(layer);
        return layer;
    }

    std::uint32_t nextSelectionOrder = 0;
    Layer* currentLayer = nullptr;
    std::vector<std::uint32_t> childCodes;
    DocumentNodeList<Layer> layers{this, LayersId};
    DocumentNodeList<Selectable> objects{this, ObjectsId};
};

class RecordingVisitor;

// A selectable with no children whose visit the recording visitor logs under its name.
class Leaf : public Selectable
{
public:
    static constexpr std::int32_t Type = 0x7F0000;

    Leaf(Document* document, std::string name, int* destroyed = nullptr)
        : Selectable(ObjectKind, document, Type), name(std::move(name)), destroyed(destroyed)
    {
    }
    ~Leaf() override
    {
        if (destroyed)
            ++*destroyed;
    }

    Selectable* Clone(Document* target) const override { return new Leaf(target, name); }
    void AppendDescription(const Core::Types::String&, std::int32_t) const override {}
    bool IsSupportedByVersion(const Core::IO::StreamingContext&) const override { return supported; }
    // A marker record: the leaf's number.
    bool WriteStream(Core::IO::StreamingContext&, Core::IO::StreamWriter& writer) const override
    {
        writer.WriteUInt32(marker);
        return true;
    }
    bool Accept(ProjectVisitor& visitor) override;

    std::string name;
    bool supported = true;
    std::uint32_t marker = 0;
    int* destroyed;
};

inline std::string NameOf(const Selectable* node)
{
    if (auto* leaf = dynamic_cast<const Leaf*>(node))
        return leaf->name;
    return "group";
}

// Logs each operation with the name of its node; an optional action runs on every visit of a leaf.
class RecordingVisitor : public ProjectVisitor
{
public:
    using ProjectVisitor::ProjectVisitor;

    bool EnterGroup(Group* group) override
    {
        log.push_back("EnterGroup " + Name(group));
        return true;
    }
    bool EnterSelectable(Selectable* node) override
    {
        log.push_back("EnterSelectable " + Name(node));
        return true;
    }
    void LeaveGroup(Group* group) override { log.push_back("LeaveGroup " + Name(group)); }
    void LeaveSelectable(Selectable* node) override { log.push_back("LeaveSelectable " + Name(node)); }
    void VisitGroup(Group* group) override { log.push_back("VisitGroup " + Name(group)); }
    void VisitLeaf(Leaf* leaf)
    {
        log.push_back("Visit " + leaf->name);
        if (onLeaf)
            onLeaf(leaf);
    }

    // Groups are told apart by the names given here.
    std::string Name(const Selectable* node) const
    {
        for (const auto& [group, name] : groupNames)
        {
            if (group == node)
                return name;
        }
        return NameOf(node);
    }

    std::vector<std::pair<const Group*, std::string>> groupNames;
    std::vector<std::string> log;
    std::function<void(Leaf*)> onLeaf;
};

inline bool Leaf::Accept(ProjectVisitor& visitor)
{
    if (!visitor.PassesFilter(this))
        return false;
    if (auto* recording = dynamic_cast<RecordingVisitor*>(&visitor))
        recording->VisitLeaf(this);
    return true;
}

// Little-endian values appended by hand.
struct Bytes
{
    std::vector<std::uint8_t> data;

    Bytes& U32(std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            data.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        return *this;
    }
    Bytes& I32(std::int32_t value) { return U32(static_cast<std::uint32_t>(value)); }
    Bytes& U16(std::uint16_t value)
    {
        data.push_back(static_cast<std::uint8_t>(value));
        data.push_back(static_cast<std::uint8_t>(value >> 8));
        return *this;
    }
    Bytes& U8(std::uint8_t value)
    {
        data.push_back(value);
        return *this;
    }
    Bytes& Raw(const void* bytes, std::size_t count)
    {
        const auto* p = static_cast<const std::uint8_t*>(bytes);
        data.insert(data.end(), p, p + count);
        return *this;
    }
    Core::IO::MemoryStreamReader Reader() const
    {
        return Core::IO::MemoryStreamReader(data.data(), static_cast<std::uint32_t>(data.size()));
    }
};

} // namespace SelectableTesting
