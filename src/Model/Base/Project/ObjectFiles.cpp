// The object part of the stored forms, shared by every object class, the class readers that both project
// readers dispatch to, and the polygon element of old static drawings.
#include "Core/IO/ReadSupport.h"
#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamWriter.h"
#include "Core/Types/Composite/Polygon3f.h"
#include "Model/Base/Objects/Camera.h"
#include "Model/Base/Objects/FocusPlane.h"
#include "Model/Base/Objects/ReflectionPlane.h"
#include "Model/Base/Objects/ReportItem.h"
#include "Model/Base/Objects/Smoke.h"
#include "Model/Base/Objects/Snapper.h"
#include "Model/Base/Fixtures/Fixture.h"
#include "Model/Base/Fixtures/LightingFixture.h"
#include "Model/Base/Fixtures/LightingShape.h"
#include "Model/Base/Objects/Measure.h"
#include "Model/Base/Fixtures/MotionFixture.h"
#include "Model/Base/Objects/Object.h"
#include "Model/Base/Files/ObjectReaders.h"
#include "Model/Base/Document/ProjectServices.h"
#include "Model/Base/Objects/Static.h"
#include "Model/Base/Objects/Symbol.h"
#include "Model/Base/Objects/Truss.h"
#include "Model/Base/Fixtures/WaterJetFixture.h"
#include "Model/Wizards/Wizard.h"

#include <array>
#include <atomic>
#include <iterator>

namespace Model::Base
{

using Core::IO::BlockTree;
using Core::IO::NonNull;
using Core::IO::StreamingContext;
using Core::IO::StreamReader;
using Core::Types::Uuid;
using Core::Types::Composite::Matrix4f;

namespace
{

// Placements farther out than this are taken for damage.
constexpr float MaxOriginDistance = 100000.0f;

// Decides whether a placement read from a file may be used; StorePlacement puts the identity in
// place of one that may not.
bool IsUsablePlacement(const Matrix4f& m)
{
    if (!m.IsValid())
        return false;
    // Elements 12 to 14 are the translation. Squared lengths are compared, which needs no root,
    // and in double, where the square of even the largest float does not overflow. The limit
    // itself is accepted: (60000, 80000, 0) gives exactly 1e10. A NaN makes the comparison false
    // and so rejects the matrix.
    const double x = m[12], y = m[13], z = m[14];
    return x * x + y * y + z * z <= static_cast<double>(MaxOriginDistance) * MaxOriginDistance;
}

// Puts a usable placement into the object, or the identity in place of an unusable one.
void StorePlacement(Object& object, const Matrix4f& placement, bool* reset)
{
    if (IsUsablePlacement(placement))
    {
        *object.Transformation.GetValuePointer() = placement;
        return;
    }
    *object.Transformation.GetValuePointer() = Matrix4f::Identity;
    // The flag is only raised here, not cleared. The caller has to start it at false, and may pass
    // the same flag for many objects to learn whether at least one was reset.
    if (reset)
        *reset = true;
}

void StoreLayer(Object& object, const Uuid& identifier)
{
    // A nil identifier is what the writers store for an object without a layer, so the object
    // keeps the layer it has. The same happens below when no project can be reached or when the
    // project knows no layer of that identifier.
    if (identifier == Uuid())
        return;
    ProjectServices* project = ProjectServices::Of(&object);
    if (Layer* layer = project ? project->FindLayer(identifier) : nullptr)
        object.Layer.Set(layer, false);
}

// The words for each object kind, by its code (null for a code that is no kind of object).
constexpr std::array<const char16_t*, ObjectReaders::KindCount> KindWords = [] {
    // The value initialisation makes every entry null. The included list then fills the codes it
    // names, and a code that stays null is reported by FailUnreadKind as no kind of object.
    std::array<const char16_t*, ObjectReaders::KindCount> words{};
#define SHOWDECK_STORED_OBJECT(Namespace, Name, Code, Words, Title, Forms) words[Code] = Words;
#include "Model/Base/Document/StoredClasses.inc"
    return words;
}();

// A record of a kind without a reader cannot be skipped (its length is not stored), so the read fails there.
void FailUnreadKind(StreamingContext& context, std::int32_t kind)
{
    // The registrant is tested first because it deserves its own explanation. For the rest, the
    // kind comes straight from the stream and may be negative or huge, so the bounds are tested
    // before it is used as an index.
    if (kind == static_cast<std::int32_t>(Object::Kind::Registrant))
        context.Fail(u"object", u"kind {0} (an annotation or measure handle), which is stored inside its host "
                                u"object, never on its own", kind);
    else if (kind >= 0 && static_cast<std::size_t>(kind) < KindWords.size() && KindWords[kind])
        context.Fail(u"object", u"kind {0} ({1}), which this version cannot read yet", kind, KindWords[kind]);
    else
        context.Fail(u"object", u"kind {0}, which is no kind of object", kind);
}

// The identifier the object part stores for the motion fixture: the referenced one, else the one a file named
// and that is still waiting to be resolved (nil for none).
Uuid MotionFixtureIdentifier(const Object& object)
{
    // Falling back to the pending identifier means that a reference which could not be resolved
    // survives loading and saving again, instead of being written as nil.
    const Object* fixture = object.MotionFixture.Get();
    return fixture ? fixture->GetIdentifier() : object.GetPendingMotionFixtureIdentifier();
}

// The reader adapters: a stored class's own readers (ReadTree, ReadStream), which give the class, as the entries
// of the tables, which take any object or any fixture.
template <typename Result, typename Class>
Result* ReadTreeOf(StreamingContext& context, const BlockTree* element, Document* document)
{
    // The call converts the class's pointer to Result*. A pointer to Class::ReadTree itself could
    // not stand in the table, because function pointers with different return types do not convert
    // into each other.
    return Class::ReadTree(context, element, document);
}

template <typename Result, typename Class>
Result* ReadStreamOf(StreamingContext& context, StreamReader& reader, Document* document)
{
    return Class::ReadStream(context, reader, document);
}

// Each stored class enters its readers: an object class its tree reader at its slot and its stream reader at its
// object kind, a fixture class its tree reader at its place and its stream reader at its fixture kind (or, for a
// record the fixture base reads, how the class makes and fills its fixture).
ObjectReaders MakeStandardReaders()
{
    // ReadTree and ReadStream take a null entry to mean that there is no reader, so an entry no
    // class fills has to be null.
    ObjectReaders readers;
// The Forms word of a list entry is pasted onto a macro name and so picks one of the two macros
// below: TreeAndStream also fills the tree slot, while StreamOnly expands to nothing and leaves
// just the stream entry.
#define SHOWDECK_STORED_OBJECT(Namespace, Name, Code, Words, Title, Forms)                                        \
    SHOWDECK_TREE_READER_##Forms(Namespace, Name) readers.stream[Code] = &ReadStreamOf<Object, Namespace::Name>;
// The class name is pasted in front of "Slot", so a class listed with TreeAndStream needs a
// constant of that name in ObjectReaders or the code does not compile.
#define SHOWDECK_TREE_READER_TreeAndStream(Namespace, Name)                                                       \
    readers.tree[ObjectReaders::Name##Slot] = &ReadTreeOf<Object, Namespace::Name>;
#define SHOWDECK_TREE_READER_StreamOnly(Namespace, Name)
// StreamForm chooses in the same way: OwnRecord enters a stream reader under the fixture code,
// FixtureRecord enters a pair of functions that make and fill the fixture.
#define SHOWDECK_STORED_FIXTURE(Name, Code, Words, Counted, StreamForm)                                           \
    readers.fixtureTree[ObjectReaders::Name##Class] = &ReadTreeOf<Fixture, Name>;                                \
    SHOWDECK_FIXTURE_STREAM_READER_##StreamForm(Name, Code)
#define SHOWDECK_FIXTURE_STREAM_READER_OwnRecord(Name, Code) readers.fixtureStream[Code] = &ReadStreamOf<Fixture, Name>;
// There is one waterJet entry and no index, so a second class listed as FixtureRecord would
// replace the first.
#define SHOWDECK_FIXTURE_STREAM_READER_FixtureRecord(Name, Code) readers.waterJet = {&Name::Make, &Name::Store};
#include "Model/Base/Document/StoredClasses.inc"
#undef SHOWDECK_TREE_READER_TreeAndStream
#undef SHOWDECK_TREE_READER_StreamOnly
#undef SHOWDECK_FIXTURE_STREAM_READER_OwnRecord
#undef SHOWDECK_FIXTURE_STREAM_READER_FixtureRecord
    return readers;
}

// Shared by the whole process and not kept per thread: a Scope opened on one thread also changes
// what Object::ReadStream uses on the others. Null stands for the standard readers.
std::atomic<const ObjectReaders*> currentReaders{nullptr};

} // namespace

const ObjectReaders& ObjectReaders::Standard()
{
    // Built on the first call and kept from then on; the language guarantees that threads arriving
    // together wait for one initialisation.
    static const ObjectReaders readers = MakeStandardReaders();
    return readers;
}

const ObjectReaders& ObjectReaders::Current()
{
    // The acquire pairs with the exchange in Scope, so a thread that sees the pointer also sees
    // the table contents written before it.
    const ObjectReaders* readers = currentReaders.load(std::memory_order_acquire);
    return readers ? *readers : Standard();
}

// Keeps the address of the readers and not a copy, so they must outlive the scope.
ObjectReaders::Scope::Scope(const ObjectReaders& readers)
    : previous(currentReaders.exchange(&readers, std::memory_order_acq_rel))
{
}

ObjectReaders::Scope::~Scope()
{
    // Puts back what was current when this scope began, so nested scopes must end in reverse
    // order. If an outer scope ended first, the inner one would later bring back the outer scope's
    // readers.
    currentReaders.store(previous, std::memory_order_release);
}

// Takes ownership of the object read. The caller gets either a result it owns or null with the
// context failed.
Selectable* ObjectReaders::FinishLoad(Object* read, StreamingContext& context)
{
    std::unique_ptr<Object> object(read);
    // A null object or an earlier failure ends here. The unique_ptr deletes what was read, and the
    // context is marked failed even if the reader gave null without saying so.
    if (!object || context.HasFailed())
    {
        context.SetFailed();
        return nullptr;
    }
    Selectable* result = object->FinishLoad(context);
    // The object may return itself or something else from its FinishLoad. In the first case
    // ownership passes on to result; in any other case, null included, the object read is deleted,
    // so a replacement must not rely on it afterwards.
    if (result == object.get())
        object.release();
    else
        object.reset();
    // By now result is the one thing left to delete, whether it is the object read or its
    // replacement.
    if (!result || context.HasFailed())
    {
        delete result;
        context.SetFailed();
        return nullptr;
    }
    return result;
}

// Offers the element to the readers in slot order until one gives an object. Null without a failed
// context means that no reader took the element, so a caller has to ask the context to tell that
// from an error.
Selectable* ObjectReaders::ReadTree(StreamingContext& context, const BlockTree* element, Document* document) const
{
    if (!element || context.HasFailed())
        return nullptr;
    for (TreeReader read : tree)
    {
        if (!read)
            continue;
        if (Object* object = read(context, element, document))
            return FinishLoad(object, context);
        // Null alone means "not my element" and the search goes on. Null with a failed context
        // means a reader found damage, and trying the others would hide it.
        if (context.HasFailed())
            return nullptr;
    }
    return nullptr;
}

Selectable* ObjectReaders::ReadStream(std::int32_t kind, StreamingContext& context, StreamReader& reader,
                                      Document* document) const
{
    // The kind comes from the stream, so it is checked against the table's size before it is used
    // as an index.
    const RecordReader read =
        kind >= 0 && static_cast<std::uint32_t>(kind) < KindCount ? stream[static_cast<std::size_t>(kind)] : nullptr;
    if (!read)
    {
        FailUnreadKind(context, kind);
        return nullptr;
    }
    Object* object = read(context, reader, document);
    // A reader that gave nothing has failed the record (there is no record of nothing to skip).
    if (!object || reader.HasFailed() || context.HasFailed())
    {
        // Reader and context keep separate failure states. Either one discards a partly read
        // object, and the context then carries the failure to the caller.
        delete object;
        context.SetFailed();
        return nullptr;
    }
    return FinishLoad(object, context);
}

// Reads the shared object fields by name. The placement, the layer and the motion fixture are
// touched only when the element gives them.
bool Object::ReadTreeFields(Object& object, StreamingContext& context, const BlockTree* element, bool* reset)
{
    if (!element)
        return false;
    object.ProjectItem::ReadTree(context, element);
    // Read into a copy, so that StorePlacement can judge the matrix before it reaches the object.
    // The three plot matrices below go straight into their properties without that check.
    Matrix4f placement = object.Transformation.Get();
    if (element->GetMatrix4f(context, u"Transformation", placement))
        StorePlacement(object, placement, reset);
    element->GetMatrix4f(context, u"PlotTopTransformation", *object.PlotTopTransformation.GetValuePointer());
    element->GetMatrix4f(context, u"PlotFrontTransformation", *object.PlotFrontTransformation.GetValuePointer());
    element->GetMatrix4f(context, u"PlotSectionTransformation", *object.PlotSectionTransformation.GetValuePointer());
    Uuid layer;
    if (element->GetGuid(context, u"Layer", layer))
        StoreLayer(object, layer);
    // Only the identifier is noted here; the reference is bound later, when
    // Project::ResolveUnresolvedReferences goes over the objects.
    Uuid motionFixture;
    if (element->GetGuid(context, u"MotionFixture", motionFixture))
        object.SetPendingMotionFixtureIdentifier(motionFixture);
    element->GetBoolFromDword(context, u"IncludeInScenes", *object.IncludeInScenes.GetValuePointer());
    element->GetBoolFromDword(context, u"Hidden", *object.Hidden.GetValuePointer());
    element->GetBoolFromDword(context, u"AffectsLight", *object.AffectsLight.GetValuePointer());
    element->GetString(context, u"Unit", *object.Unit.GetValuePointer());
    element->GetString(context, u"Note", *object.Note.GetValuePointer());
    return !context.HasFailed();
}

Matrix4f Object::ReadStreamMatrix(StreamReader& reader)
{
    Matrix4f m;
    // ReadFloats writes 16 floats through a bare pointer, so the build stops if the matrix ever
    // holds a different amount.
    static_assert(sizeof(m.m) == 16 * sizeof(float));
    reader.ReadFloats(m.m, 16);
    return m;
}

void Object::WriteStreamMatrix(Core::IO::StreamWriter& writer, const Matrix4f& m)
{
    for (float element : m.m)
        writer.WriteFloat(element);
}

// Everything after the ProjectItem part is read into locals first and stored only when the whole
// part was read. A truncated record therefore leaves those fields of the object as they were.
bool Object::ReadStreamFields(Object& object, StreamingContext& context, StreamReader& reader, bool* reset)
{
    object.ProjectItem::ReadStream(context, reader);
    // The stream has neither names nor lengths for these fields, so the order must match
    // WriteStreamFields exactly: four matrices, two identifiers, three bytes, two strings. Note
    // that top comes before front here and there. One field out of place shifts every later one.
    const Matrix4f placement = Object::ReadStreamMatrix(reader);
    const Matrix4f top = Object::ReadStreamMatrix(reader);
    const Matrix4f front = Object::ReadStreamMatrix(reader);
    const Matrix4f section = Object::ReadStreamMatrix(reader);
    const Uuid layer = reader.ReadGuid();
    const Uuid motionFixture = reader.ReadGuid();
    const bool includeInScenes = reader.ReadUInt8() != 0;
    const bool hidden = reader.ReadUInt8() != 0;
    const bool affectsLight = reader.ReadUInt8() != 0;
    const Core::Types::String unit = NonNull(reader.ReadString());
    const Core::Types::String note = NonNull(reader.ReadString());
    if (reader.HasFailed() || context.HasFailed())
    {
        context.SetFailed();
        return false;
    }
    StorePlacement(object, placement, reset);
    *object.PlotTopTransformation.GetValuePointer() = top;
    *object.PlotFrontTransformation.GetValuePointer() = front;
    *object.PlotSectionTransformation.GetValuePointer() = section;
    StoreLayer(object, layer);
    // Set whatever was read, so a nil identifier replaces an earlier pending one.
    object.SetPendingMotionFixtureIdentifier(motionFixture);
    *object.IncludeInScenes.GetValuePointer() = includeInScenes;
    *object.Hidden.GetValuePointer() = hidden;
    *object.AffectsLight.GetValuePointer() = affectsLight;
    *object.Unit.GetValuePointer() = unit;
    *object.Note.GetValuePointer() = note;
    return true;
}

// Reads one number, while WriteStreamHeader writes two, ObjectKind and then the kind. The caller
// must therefore have consumed ObjectKind already.
Selectable* Object::ReadStream(StreamingContext& context, StreamReader& reader, Document* document)
{
    const std::int32_t kind = reader.ReadInt32();
    // Checked before dispatching, so that a value from a failed read does not choose a reader.
    if (reader.HasFailed() || context.HasFailed())
    {
        context.SetFailed();
        return nullptr;
    }
    // Goes through Current and not Standard, so that an ObjectReaders::Scope takes effect here.
    return ObjectReaders::Current().ReadStream(kind, context, reader, document);
}

// The names written here are the ones ReadTreeFields looks up, so a name has to change in both
// methods together.
bool Object::WriteTreeFields(const Object& object, StreamingContext& context, BlockTree* element)
{
    if (!element || !object.ProjectItem::WriteTree(context, element))
    {
        context.SetFailed();
        return false;
    }
    element->AddMatrix4f(context, u"Transformation", object.Transformation.Get());
    element->AddMatrix4f(context, u"PlotTopTransformation", object.PlotTopTransformation.Get());
    element->AddMatrix4f(context, u"PlotFrontTransformation", object.PlotFrontTransformation.Get());
    element->AddMatrix4f(context, u"PlotSectionTransformation", object.PlotSectionTransformation.Get());
    const Model::Base::Layer* layer = object.Layer.Get();
    // An object without a layer writes the nil identifier, which StoreLayer ignores on reading.
    element->AddGuid(context, u"Layer", layer ? layer->GetIdentifier() : Uuid());
    element->AddGuid(context, u"MotionFixture", MotionFixtureIdentifier(object));
    element->AddInt(context, u"IncludeInScenes", object.IncludeInScenes.Get() ? 1 : 0);
    element->AddInt(context, u"Hidden", object.Hidden.Get() ? 1 : 0);
    element->AddInt(context, u"AffectsLight", object.AffectsLight.Get() ? 1 : 0);
    element->AddString(context, u"Unit", NonNull(object.Unit.Get()));
    element->AddString(context, u"Note", NonNull(object.Note.Get()));
    return !context.HasFailed();
}

// Writes the fields in the order ReadStreamFields reads them.
bool Object::WriteStreamFields(const Object& object, StreamingContext& context, Core::IO::StreamWriter& writer)
{
    object.ProjectItem::WriteStream(writer);
    Object::WriteStreamMatrix(writer, object.Transformation.Get());
    Object::WriteStreamMatrix(writer, object.PlotTopTransformation.Get());
    Object::WriteStreamMatrix(writer, object.PlotFrontTransformation.Get());
    Object::WriteStreamMatrix(writer, object.PlotSectionTransformation.Get());
    const Model::Base::Layer* layer = object.Layer.Get();
    writer.WriteGuid(layer ? layer->GetIdentifier() : Uuid());
    writer.WriteGuid(MotionFixtureIdentifier(object));
    writer.WriteUInt8(object.IncludeInScenes.Get() ? 1 : 0);
    writer.WriteUInt8(object.Hidden.Get() ? 1 : 0);
    writer.WriteUInt8(object.AffectsLight.Get() ? 1 : 0);
    writer.WriteString(object.Unit.Get());
    writer.WriteString(object.Note.Get());
    // The writer is asked once, after the last field, and its failure is passed on to the context.
    if (writer.HasFailed())
    {
        context.SetFailed();
        return false;
    }
    return !context.HasFailed();
}

void Object::WriteStreamHeader(const Object& object, Core::IO::StreamWriter& writer)
{
    writer.WriteInt32(ObjectKind);
    writer.WriteInt32(static_cast<std::int32_t>(object.GetKind()));
}

bool Object::WriteStreamRecord(StreamingContext& context, Core::IO::StreamWriter& writer,
                               const std::function<void()>& classFields) const
{
    // An object the target version does not support is left out and counts as success. The test
    // has to come before the header, since a header without its fields would make the rest of the
    // stream unreadable.
    if (!IsSupportedByVersion(context))
        return true;
    WriteStreamHeader(*this, writer);
    if (!WriteStreamFields(*this, context, writer))
        return false;
    // The class's own fields follow the shared ones. The function must not be empty, as calling it
    // would then throw, and it is not reached when the shared part failed.
    classFields();
    if (writer.HasFailed())
        context.SetFailed();
    return !context.HasFailed();
}

std::unique_ptr<BodyModel::TexturedPolygon> Object::ReadPolygonTree(StreamingContext& context, const BlockTree* element)
{
    // Another element name gives null without failing the context, so a caller can offer any
    // element and tell "not a polygon" from damage.
    if (!element || !(element->GetName() == u"Polygon"))
        return nullptr;
    auto polygon = std::make_unique<BodyModel::TexturedPolygon>();
    element->GetData(context, u"E", &polygon->EdgeBits, 1);
    // Nine floats, three for each corner: corner 2 takes elements 6, 7 and 8. They start at zero
    // so that no undefined value can reach the polygon.
    float corners[9] = {};
    element->GetData(context, u"V", corners, sizeof corners);
    if (context.HasFailed())
        return nullptr;
    Core::Types::Composite::Polygon3f face;
    for (int i = 0; i < 3; ++i)
        face.Vertices[i] = Core::Types::Composite::Vector3f(corners[3 * i], corners[3 * i + 1], corners[3 * i + 2]);
    // The element gives corners but no normals, so these are computed from the corners, which must
    // be filled in first.
    face.ComputeFlatNormal();
    for (int i = 0; i < 3; ++i)
    {
        polygon->Positions[i] = face.Vertices[i];
        polygon->Normals[i] = face.Normals[i];
    }
    return polygon;
}

} // namespace Model::Base
