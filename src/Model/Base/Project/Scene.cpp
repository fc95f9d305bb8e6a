/*
 * Captures how a venue's objects are placed and puts them back later. Record clears old records
 * and then walks the object list with a collector that appends new ones; Apply goes the other way,
 * from each record to its object by identifier. The overloads without a list take it from the
 * project that owns the scene. Scenes are saved as a block tree or as a flat stream, and both
 * readers hold the new scene in a unique_ptr until the last failure check, so a caller gets a
 * complete scene or null.
 */
#include "Model/Base/Project/Scene.h"

#include "Core/IO/ReadSupport.h"
#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamWriter.h"
#include "Model/Base/Objects/Object.h"
#include "Model/Base/Project/Project.h"

#include <limits>
#include <memory>
#include <new>

namespace Model::Base
{

using Core::IO::BlockTree;
using Core::IO::Failed;
using Core::IO::StreamingContext;
using Core::IO::StreamReader;
using Core::IO::StreamWriter;
using Core::Types::String;
using Core::Types::Uuid;
using Core::Types::Composite::Matrix4f;

// Object record

Scene::ObjectRecord::ObjectRecord(Document* document) : ProjectItem(document, TypeId) {}

Scene::ObjectRecord::ObjectRecord(Document* document, const Uuid& object, const Matrix4f& transformation, bool hidden)
    : ProjectItem(document, TypeId), ObjectIdentifier(object), Transformation(transformation), Hidden(hidden)
{
}

Scene::ObjectRecord* Scene::ObjectRecord::ReadTree(StreamingContext& context, const BlockTree* element,
                                                   Document* document)
{
    if (!element || element->GetName() != String(u"ObjectRecord"))
        return nullptr;
    std::unique_ptr<ObjectRecord> record(new (std::nothrow) ObjectRecord(document));
    if (!record)
    {
        context.SetFailed();
        return nullptr;
    }
    // The results are not tested one by one: a failure is kept in the context, and the single
    // check below catches it, whereupon the unique_ptr frees the record.
    element->GetGuid(context, u"Identifier", record->ObjectIdentifier);
    element->GetMatrix4f(context, u"Transformation", record->Transformation);
    element->GetBool(context, u"Hidden", record->Hidden);
    if (context.HasFailed())
        return nullptr;
    return record.release();
}

BlockTree* Scene::ObjectRecord::WriteTree(StreamingContext& context, BlockTree* parent) const
{
    BlockTree* element = BlockTree::Create(u"ObjectRecord", parent);
    if (!element)
    {
        context.SetFailed();
        return nullptr;
    }
    // "Identifier" holds the object's identifier here. The base class's WriteTree is not called,
    // so the record's own node identifier is not saved.
    if (!element->AddGuid(context, u"Identifier", ObjectIdentifier) ||
        !element->AddMatrix4f(context, u"Transformation", Transformation) ||
        !element->AddBool(context, u"Hidden", Hidden))
    {
        context.SetFailed();
        delete element;
        return nullptr;
    }
    return element;
}

// Scene

Scene::Scene(Document* document) : ProjectItem(document, TypeId) {}

Scene::~Scene() = default;

Object* Scene::FindObject(const DocumentNodeList<Selectable>& objects, const Uuid& identifier)
{
    // The nil identifier names no object: it would find whichever node happens to have none.
    if (identifier.IsNil())
        return nullptr;
    // The list holds selectables of several kinds, so a node that is found but is not an Object
    // also gives null.
    return dynamic_cast<Object*>(objects.FindNode(identifier));
}

void Scene::ObjectRecordCollector::VisitObject(Object* object)
{
    // An object without an identifier could never be found again by its record.
    if (!object->IncludeInScenes.Get() || (selectedOnly && !object->IsSelected()) || object->GetIdentifier().IsNil())
        return;
    auto* entry = new (std::nothrow)
        ObjectRecord(scene.GetDocument(), object->GetIdentifier(), object->Transformation.Get(), object->Hidden.Get());
    if (!entry)
        return;
    // The list takes over the entry in both branches; only the undo step differs.
    if (record)
        scene.ObjectRecords.Add(entry);
    else
        scene.ObjectRecords.AddWithoutUndo(entry);
}

// Old records must go before the collector runs, or the new ones would be removed with them. An
// object that no longer takes part in scenes loses its record here and gets none back, because the
// collector skips it.
void Scene::Record(const DocumentNodeList<Selectable>& objects, bool selectedOnly, bool record)
{
    Document::ChangeScope scope(GetDocument());
    if (selectedOnly)
    {
        // Runs backwards because removing entry i shifts only the entries after it, which are
        // already done. The test comes before the decrement: a count of 3 visits 2, 1, 0, and a
        // count of 0 visits nothing.
        for (std::size_t i = ObjectRecords.GetCount(); i-- > 0;)
        {
            const Object* object = FindObject(objects, ObjectRecords[i]->ObjectIdentifier);
            if (!object || !object->IsSelected())
                continue;
            if (record)
                ObjectRecords.RemoveAt(i);
            else
                ObjectRecords.DeleteAt(i);
        }
    }
    else if (record)
    {
        // Removes one record at a time so that each removal has its own undo step; taking the last
        // one leaves the other indexes unchanged.
        while (ObjectRecords.GetCount() != 0)
            ObjectRecords.RemoveAt(ObjectRecords.GetCount() - 1);
    }
    else
    {
        ObjectRecords.Clear();
    }
    ObjectRecordCollector collector(*this, selectedOnly, record);
    // The traversal is left unfiltered because VisitObject itself tests selection and scene
    // membership.
    collector.filter = ProjectVisitor::FilterAll;
    collector.scope = ProjectVisitor::ScopeObjects;
    TraverseSelectables(objects, collector);
}

void Scene::Apply(const DocumentNodeList<Selectable>& objects, bool selectedOnly, bool record) const
{
    Document::ChangeScope scope(GetDocument());
    for (const ObjectRecord* entry : ObjectRecords)
    {
        Object* object = FindObject(objects, entry->ObjectIdentifier);
        // Membership is tested as it is now, not as it was when recorded: an object taken out of
        // scenes since then stays where it is, though its record remains.
        if (!object || !object->IncludeInScenes.Get() || (selectedOnly && !object->IsSelected()))
            continue;
        object->Transformation.Set(entry->Transformation, record);
        object->Hidden.Set(entry->Hidden, record);
    }
}

void Scene::Record(bool selectedOnly, bool record)
{
    if (auto* project = dynamic_cast<Project*>(GetDocument()))
        Record(project->Objects, selectedOnly, record);
}

void Scene::Apply(bool selectedOnly, bool record) const
{
    if (auto* project = dynamic_cast<Project*>(GetDocument()))
        Apply(project->Objects, selectedOnly, record);
}

Scene* Scene::FindByDmxValue(const DocumentNodeList<Scene>& scenes, std::int32_t value)
{
    // Slot 0 means "not chosen by DMX", so no value may reach it; value + 1 must not overflow either.
    if (value < 0 || value == std::numeric_limits<std::int32_t>::max())
        return nullptr;
    // Value 4 picks the first scene with slot 5. Without the guard above, value -1 would look for
    // slot 0 and pick a scene that is not meant for DMX.
    for (Scene* scene : scenes)
    {
        if (scene->DMXControlSlot.Get() == value + 1)
            return scene;
    }
    return nullptr;
}

bool Scene::ChooseByDmxValue(Project& project, std::int32_t value)
{
    Document::ChangeScope scope(&project);
    Scene* scene = FindByDmxValue(project.Scenes, value);
    // Choosing the current scene again counts as no change, so a repeated value does not switch
    // anything.
    if (!scene || scene == project.CurrentScene.Get())
        return false;
    project.SetCurrentScene(scene, false);
    return true;
}

Scene* Scene::ReadTree(StreamingContext& context, const BlockTree* element, Document* document)
{
    if (!element || element->GetName() != String(u"Scene"))
        return nullptr;
    std::unique_ptr<Scene> scene(new (std::nothrow) Scene(document));
    if (!scene)
    {
        context.SetFailed();
        return nullptr;
    }
    scene->ProjectItem::ReadTree(context, element);
    element->GetString(context, u"Name", *scene->Name.GetValuePointer());
    element->GetDword(context, u"DMXControlSlot", *scene->DMXControlSlot.GetValuePointer());
    // Children of another name give null without a failure and are skipped. A damaged record fails
    // the context, which ends the loop on the next pass, or is caught by the check after it if it
    // was the last child.
    for (const BlockTree* child : element->GetChildren())
    {
        if (context.HasFailed())
            break;
        if (ObjectRecord* record = ObjectRecord::ReadTree(context, child, document))
            scene->ObjectRecords.AddWithoutUndo(record);
    }
    if (context.HasFailed())
    {
        context.SetFailed();
        return nullptr;
    }
    return scene.release();
}

Scene* Scene::ReadStream(StreamingContext& context, StreamReader& reader, Document* document)
{
    std::unique_ptr<Scene> scene(new (std::nothrow) Scene(document));
    if (!scene)
    {
        context.SetFailed();
        return nullptr;
    }
    // The stream carries no field names, so the reads from here on must keep exactly the order and
    // widths of WriteStream.
    scene->SetIdentifier(reader.ReadGuid());
    // WriteStream passes the name on as it is, so a null string can come back; it is turned into
    // an empty one.
    const String name = reader.ReadString();
    *scene->Name.GetValuePointer() = name.IsNotNull() ? name : String(u"");
    *scene->DMXControlSlot.GetValuePointer() = reader.ReadInt32();
    // A record takes 16 + 64 + 1 = 81 bytes, so a count of 10 needs 810 more bytes.
    const std::uint32_t count = reader.ReadUInt32();
    // A count that the bytes still there cannot hold fails at once, before any record is made. A source that
    // cannot tell what is left (an inflated stream) ends the loop at its first failed read instead.
    if (!Failed(context, reader) && !context.CountFits(reader, count, StreamRecordSize, u"scene object records"))
        return nullptr;
    for (std::uint32_t i = 0; i < count && !Failed(context, reader); ++i)
    {
        const Uuid object = reader.ReadGuid();
        Matrix4f transformation;
        // The matrix is copied as raw memory here and in WriteStream, which makes the element type
        // and order of m part of the format.
        reader.ReadExactly(transformation.m, sizeof transformation.m);
        const bool hidden = reader.ReadUInt8() != 0;
        // Checked before the record is made, so values from a read that broke off never enter the
        // list.
        if (Failed(context, reader))
            break;
        auto* record = new (std::nothrow) ObjectRecord(document, object, transformation, hidden);
        if (!record)
        {
            context.SetFailed();
            break;
        }
        scene->ObjectRecords.AddWithoutUndo(record);
    }
    if (Failed(context, reader))
    {
        context.SetFailed();
        return nullptr;
    }
    return scene.release();
}

BlockTree* Scene::WriteTree(StreamingContext& context, BlockTree* parent) const
{
    BlockTree* element = BlockTree::Create(u"Scene", parent);
    if (!element)
    {
        context.SetFailed();
        return nullptr;
    }
    const String name = Name.Get().IsNotNull() ? Name.Get() : String(u"");
    // The chain stops at the first failed write, and the loop below then skips the remaining
    // records because written stays false.
    bool written = ProjectItem::WriteTree(context, element) && element->AddString(context, u"Name", name) &&
                   element->AddInt(context, u"DMXControlSlot", DMXControlSlot.Get());
    for (const ObjectRecord* record : ObjectRecords)
        written = written && record->WriteTree(context, element) != nullptr;
    if (!written || context.HasFailed())
    {
        context.SetFailed();
        // The record elements were created under this one, so dropping it discards the whole
        // partial scene.
        delete element;
        return nullptr;
    }
    return element;
}

// A field added to a record here must also be read in ReadStream and counted in StreamRecordSize,
// which the check of the record count relies on.
void Scene::WriteStream(StreamWriter& writer) const
{
    writer.WriteGuid(GetIdentifier());
    writer.WriteString(Name.Get());
    writer.WriteInt32(DMXControlSlot.Get());
    writer.WriteUInt32(static_cast<std::uint32_t>(ObjectRecords.GetCount()));
    for (const ObjectRecord* record : ObjectRecords)
    {
        writer.WriteGuid(record->ObjectIdentifier);
        writer.Write(record->Transformation.m, sizeof record->Transformation.m);
        writer.WriteUInt8(record->Hidden ? 1 : 0);
    }
}

} // namespace Model::Base
