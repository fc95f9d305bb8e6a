#pragma once

#include "Core/IO/BlockTree.h"
#include "Core/IO/StreamingContext.h"
#include "Core/Types/Composite/Matrix4f.h"
#include "Core/Types/String.h"
#include "Core/Types/Uuid.h"
#include "Model/Base/Document/DocumentNodeList.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Base/Document/ProjectItem.h"
#include "Model/Base/Document/ProjectVisitor.h"
#include "Model/Base/Objects/Selectable.h"

#include <cstdint>

namespace Core::IO
{
class StreamReader;
class StreamWriter;
} // namespace Core::IO

namespace Model::Base
{

class Object;
class Project;

// A stored arrangement of the venue: for each object that takes part in scenes, the transformation it had and
// whether it was hidden. Records refer to their objects by identifier only, so a record of an object that has
// gone is simply passed over.
//
// Block-tree form: element "Scene" with "Identifier", "Name", "DMXControlSlot" and one "ObjectRecord" element per
// record ("Identifier", "Transformation", "Hidden").
// Stream form: identifier, name, u32 DMX control slot, u32 record count, then per record the object identifier,
// the 64 bytes of the transformation and a hidden byte.
class Scene : public ProjectItem
{
public:
    static constexpr std::int32_t TypeId = 0x150000;
    static constexpr std::uint32_t NameId = TypeId + 1;
    static constexpr std::uint32_t DmxControlSlotId = TypeId + 2;
    static constexpr std::uint32_t ObjectRecordsId = TypeId + 3;

    // Bytes of one record in the stream form: identifier, transformation, hidden byte.
    static constexpr std::uint32_t StreamRecordSize = 16 + 64 + 1;

    // Where one object stood and whether it was hidden. Plain fields: a record changes only by being replaced.
    class ObjectRecord : public ProjectItem
    {
    public:
        static constexpr std::int32_t TypeId = 0x360000;

        explicit ObjectRecord(Document* document);
        ObjectRecord(Document* document, const Core::Types::Uuid& object,
                     const Core::Types::Composite::Matrix4f& transformation, bool hidden);

        // The identifier of the object the record stands for (not the record's own node identifier).
        Core::Types::Uuid ObjectIdentifier;
        Core::Types::Composite::Matrix4f Transformation;
        bool Hidden = false;

        // Null without touching the context for an element of another name; null with the context failed for a
        // damaged record. Missing keys keep the defaults (nil identifier, identity, not hidden).
        static ObjectRecord* ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element,
                                      Document* document);
        // The new element, or null with the context failed.
        Core::IO::BlockTree* WriteTree(Core::IO::StreamingContext& context, Core::IO::BlockTree* parent) const;
    };

    // Appends a record for every visited object that takes part in scenes (and, with selectedOnly, is
    // selected): its identifier, transformation and hidden flag; with an undo step when record is set. Objects
    // without an identifier are left out: no record could find them again.
    class ObjectRecordCollector : public ProjectVisitor
    {
    public:
        ObjectRecordCollector(Scene& scene, bool selectedOnly, bool record)
            : scene(scene), selectedOnly(selectedOnly), record(record)
        {
        }
        void VisitObject(Object* object) override;

        Scene& scene;
        bool selectedOnly;
        bool record;
    };

    explicit Scene(Document* document);
    ~Scene() override;

    DocumentProperty<Core::Types::String> Name{this, NameId, Core::Types::String(u"")};
    // 0: the scene cannot be chosen by DMX; n: a camera's scene value n - 1 chooses it.
    DocumentProperty<std::int32_t> DMXControlSlot{this, DmxControlSlotId, 0};
    DocumentNodeList<ObjectRecord> ObjectRecords{this, ObjectRecordsId};

    // Stores the present arrangement of the venue's objects (the selectables of the list and the members of its
    // groups), in one change. With selectedOnly only the records of selected objects are replaced and all
    // others stay (records of objects that are gone included); otherwise every record is replaced. With record
    // every removal and addition is an undo step; without, old records are deleted at once.
    void Record(const DocumentNodeList<Selectable>& objects, bool selectedOnly, bool record);
    // Puts each object that has a record, still exists and takes part in scenes (and, with selectedOnly, is
    // selected) where the record says: its transformation and hidden flag are set, with undo steps when record
    // is set. Records of objects that are gone are passed over.
    void Apply(const DocumentNodeList<Selectable>& objects, bool selectedOnly, bool record) const;
    // Record and Apply over the venue of the scene's project; nothing for a scene outside a project. These are
    // the two steps of changing the project's current scene: the scene left records, the new one applies.
    void Record(bool selectedOnly, bool record);
    void Apply(bool selectedOnly, bool record) const;
    // The object of this identifier in the list or in any of its groups; null for none and for the nil identifier.
    static Object* FindObject(const DocumentNodeList<Selectable>& objects, const Core::Types::Uuid& identifier);

    // The first scene of the list whose DMX control slot is value + 1; null when none has it (a value below 0,
    // or so large that value + 1 overflows, matches none).
    static Scene* FindByDmxValue(const DocumentNodeList<Scene>& scenes, std::int32_t value);

    // What a DMX-controlled camera does when its scene value changes to value: the scene FindByDmxValue gives
    // becomes the project's current scene, in a change of its own without undo steps, unless it is current
    // already. False when nothing changed (no scene has the slot, or it is current).
    static bool ChooseByDmxValue(Project& project, std::int32_t value);

    // Null without touching the context for an element of another name; null with the context failed when the
    // scene or one of its records is damaged.
    static Scene* ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element, Document* document);
    // Null with the context failed when the context or the reader has failed by the end. The record count is
    // checked against the bytes the source still holds before any record is made.
    static Scene* ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader, Document* document);
    // The new child element, or null (no element left, context failed) when a write failed.
    Core::IO::BlockTree* WriteTree(Core::IO::StreamingContext& context, Core::IO::BlockTree* parent) const;
    // Failures stay in the writer's sticky flag.
    void WriteStream(Core::IO::StreamWriter& writer) const;
};

} // namespace Model::Base
