/*
 * Builds a fixture part from a block-tree element or a stream record, writes it back in both forms
 * and copies it into another document. Both readers fill a local joint first, because the housing
 * is built at the joint's axis origin, and then meet in MakeRead, which hands joint and housing to
 * Create. Create is the one place where ownership of the housing passes to a new part, and Clone
 * goes through it too. Failures travel through the streaming context, so a null part from a
 * matching element or a record comes with a failed context.
 */
#include "Model/Base/Fixtures/LightingFixturePart.h"

#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamWriter.h"

#include <memory>
#include <new>

namespace Model::Base
{

using Core::IO::BlockTree;
using Core::IO::StreamingContext;
using Core::Types::String;

namespace
{

const String ElementName(u"FixturePart");
const String BodyName(u"Body");
const String HostPartIndexKey(u"HostPartIndex");
const String HostAxisKey(u"HostAxis");
const String HostAxisIndexKey(u"HostAxisIndex");
const String HostAxisOriginKey(u"HostAxisOrigin");
const String HostAxisDirectionKey(u"HostAxisDirection");
const String HostAxisRangeKey(u"HostAxisRange");
const String HostAxisMinTimeKey(u"HostAxisMinTime");

} // namespace

LightingFixturePart* LightingFixturePart::MakeRead(StreamingContext& context, Document* document,
                                                   std::unique_ptr<LightingFixtureBody> body, const Joint& joint)
{
    // The release comes before the outcome is known, which is right because Create owns the
    // housing from its first line and deletes it when no part can be made.
    LightingFixturePart* part = Create(document, body.release(), joint);
    if (part == nullptr)
        context.Fail(u"fixture part", u"memory ran out");
    return part;
}

// The joint is a const member, so it can only be set here; moving a part to another host means
// making a new part.
LightingFixturePart::LightingFixturePart(Document* document, LightingFixtureBody* body, const Joint& joint)
    : ProjectItem(document, TypeId), joint(joint)
{
    if (body != nullptr)
        Body.Set(body, false);
}

LightingFixturePart::~LightingFixturePart() = default;

LightingFixturePart* LightingFixturePart::Create(Document* document, LightingFixtureBody* body, const Joint& joint)
{
    // Taking the pointer into a unique_ptr first means a failed allocation below still deletes the
    // housing.
    std::unique_ptr<LightingFixtureBody> owned(body);
    // The constructor gets null instead of the housing, so that the housing is handed over only
    // once the part exists and never has two owners.
    auto* part = new (std::nothrow) LightingFixturePart(document, nullptr, joint);
    if (part != nullptr && owned)
        part->Body.Set(owned.release(), false);
    return part;
}

LightingFixturePart* LightingFixturePart::ReadTree(StreamingContext& context, const BlockTree* element,
                                                   Document* document, std::int32_t powerConnectorLocation)
{
    if (element == nullptr || !(element->GetName() == ElementName))
        return nullptr;
    // The defaults set here stand for keys the element lacks, for example host index -1 for a part
    // in the fixture's own frame.
    Joint joint;
    element->GetDword(context, HostPartIndexKey, joint.HostPartIndex);
    element->GetDword(context, HostAxisKey, joint.HostAxis);
    element->GetDword(context, HostAxisIndexKey, joint.HostAxisIndex);
    element->GetVector3f(context, HostAxisOriginKey, joint.HostAxisOrigin);
    element->GetVector3f(context, HostAxisDirectionKey, joint.HostAxisDirection);
    element->GetDword(context, HostAxisRangeKey, joint.HostAxisRange);
    element->GetDword(context, HostAxisMinTimeKey, joint.HostAxisMinTime);
    // One check covers all seven reads above, since the context keeps its failure.
    if (context.HasFailed())
        return nullptr;
    const BlockTree* bodyElement = element->FindChild(BodyName);
    if (bodyElement == nullptr)
    {
        context.Fail(u"fixture part", u"has no \"Body\" element, which every part needs");
        return nullptr;
    }
    std::unique_ptr<LightingFixtureBody> body(LightingFixtureBody::ReadTree(
        context, bodyElement, BodyName, document, joint.HostAxisOrigin, powerConnectorLocation));
    // A null housing and a failed context are both treated as failure; SetFailed makes sure the
    // caller sees a failed context along with the null.
    if (!body || context.HasFailed())
    {
        context.Locate(u"fixture part, \"Body\"");
        context.SetFailed();
        return nullptr;
    }
    return MakeRead(context, document, std::move(body), joint);
}

LightingFixturePart* LightingFixturePart::ReadStream(StreamingContext& context, Core::IO::StreamReader& reader,
                                                     Document* document, std::int32_t powerConnectorLocation)
{
    // The joint takes 3 integers, 6 vector floats and 2 single floats of 4 bytes each, 44 bytes in
    // all. The order must match WriteStream, because nothing in the record names its fields.
    Joint joint;
    joint.HostPartIndex = reader.ReadInt32();
    joint.HostAxis = reader.ReadInt32();
    joint.HostAxisIndex = reader.ReadInt32();
    joint.HostAxisOrigin.x = reader.ReadFloat();
    joint.HostAxisOrigin.y = reader.ReadFloat();
    joint.HostAxisOrigin.z = reader.ReadFloat();
    joint.HostAxisDirection.x = reader.ReadFloat();
    joint.HostAxisDirection.y = reader.ReadFloat();
    joint.HostAxisDirection.z = reader.ReadFloat();
    joint.HostAxisRange = reader.ReadFloat();
    joint.HostAxisMinTime = reader.ReadFloat();
    if (reader.HasFailed() || context.HasFailed())
    {
        context.Explain(u"fixture part", u"the record ends inside its joint");
        return nullptr;
    }
    std::unique_ptr<LightingFixtureBody> body(
        LightingFixtureBody::ReadStream(context, reader, document, joint.HostAxisOrigin, powerConnectorLocation));
    // The housing may be non-null although its record ended early, so the reader is checked as
    // well; the unique_ptr then deletes it.
    if (!body || reader.HasFailed() || context.HasFailed())
    {
        context.Locate(u"fixture part, body record");
        context.SetFailed();
        return nullptr;
    }
    return MakeRead(context, document, std::move(body), joint);
}

BlockTree* LightingFixturePart::WriteTree(StreamingContext& context, BlockTree* parent) const
{
    // The lambda's result decides whether the element stays: false from any step makes the whole
    // write fail.
    return WriteNewElement(context, parent, ElementName, [&](BlockTree* element) {
        const LightingFixtureBody* body = Body.Get();
        // A part without a housing is refused here because ReadTree could not read it back.
        if (body == nullptr || body->WriteTree(context, BodyName, element) == nullptr)
            return false;
        return element->AddInt(context, HostPartIndexKey, joint.HostPartIndex) &&
               element->AddInt(context, HostAxisKey, joint.HostAxis) &&
               element->AddInt(context, HostAxisIndexKey, joint.HostAxisIndex) &&
               element->AddVector3f(context, HostAxisOriginKey, joint.HostAxisOrigin) &&
               element->AddVector3f(context, HostAxisDirectionKey, joint.HostAxisDirection) &&
               element->AddFloat(context, HostAxisRangeKey, joint.HostAxisRange) &&
               element->AddFloat(context, HostAxisMinTimeKey, joint.HostAxisMinTime);
    });
}

void LightingFixturePart::WriteStream(StreamingContext& context, Core::IO::StreamWriter& writer) const
{
    writer.WriteInt32(joint.HostPartIndex);
    writer.WriteInt32(joint.HostAxis);
    writer.WriteInt32(joint.HostAxisIndex);
    writer.WriteVector3f(joint.HostAxisOrigin);
    writer.WriteVector3f(joint.HostAxisDirection);
    writer.WriteFloat(joint.HostAxisRange);
    writer.WriteFloat(joint.HostAxisMinTime);
    // The joint is already in the stream when a missing housing is noticed, so the output is
    // unusable and the failed context is what tells the caller.
    if (const LightingFixtureBody* body = Body.Get())
        body->WriteStream(context, writer);
    else
        context.SetFailed();
}

LightingFixturePart* LightingFixturePart::Clone(Document* target) const
{
    LightingFixtureBody* body = nullptr;
    if (Body.Get() != nullptr)
    {
        // The housing is copied before the part is made, so a failed copy leaves nothing to undo.
        // A source without a housing skips this and gives a copy without one.
        body = Body.Get()->Clone(target);
        if (body == nullptr)
            return nullptr;
    }
    return Create(target, body, joint);
}

} // namespace Model::Base
