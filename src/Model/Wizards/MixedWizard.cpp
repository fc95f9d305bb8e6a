/*
 * Keeps one list of a wizard's stored values and runs reading, writing, copying and the rebuild
 * test from it. AddValue records a key, a pointer to the property and two functions that move its
 * value as a 32-bit word, so the loops need no knowledge of the property's real type. The list
 * order is the stream order. The four methods ending in At each handle one side of the materials:
 * the value methods call them for the values before, the material methods for those after, once
 * the base has dealt with the materials.
 */
#include "Model/Wizards/MixedWizard.h"

#include "Core/IO/StreamWriter.h"

#include <bit>

namespace Model::Wizards
{

using Core::IO::BlockTree;
using Core::IO::StreamingContext;
using Core::IO::StreamReader;
using Core::IO::StreamWriter;
using Core::Types::String;
using Model::Base::DocumentProperty;
using Model::Base::DocumentPropertyBase;

// The entry points to a property of this same object and keeps the key pointer without copying the
// text, so the key must live as long as the wizard, as a literal does.
void MixedWizard::Add(const Value& value)
{
    values.push_back(value);
}

// The bits are moved and not the number, so a float comes back exactly: 2.0f travels as
// 0x40000000. The casts inside the functions are valid because each pair is stored together with
// the property it was made for.
void MixedWizard::AddValue(const char16_t* key, DocumentProperty<float>& property, Placing placing)
{
    Add(Value{key, Type::Float, &property, placing,
              [](const DocumentPropertyBase* p) {
                  return std::bit_cast<std::uint32_t>(static_cast<const DocumentProperty<float>*>(p)->Get());
              },
              [](DocumentPropertyBase* p, std::uint32_t word, bool notify) {
                  auto* typed = static_cast<DocumentProperty<float>*>(p);
                  if (notify)
                      typed->Set(std::bit_cast<float>(word), false);
                  else
                      *typed->GetValuePointer() = std::bit_cast<float>(word);
              }});
    // A float that does not rebuild the body stays in the list but is kept from the base's
    // parameters.
    if (placing.rebuilds)
        AddParameter(key, property);
}

void MixedWizard::AddValue(const char16_t* key, DocumentProperty<bool>& property, Placing placing)
{
    Add(Value{
        key, Type::Flag, &property, placing,
        [](const DocumentPropertyBase* p) { return static_cast<const DocumentProperty<bool>*>(p)->Get() ? 1u : 0u; },
        [](DocumentPropertyBase* p, std::uint32_t word, bool notify) {
            auto* typed = static_cast<DocumentProperty<bool>*>(p);
            if (notify)
                typed->Set(word != 0, false);
            else
                *typed->GetValuePointer() = word != 0;
        }});
}

// Looks for the property's identifier among the values that rebuild; a listed value with rebuilds
// false gives false, just like an unknown code.
bool MixedWizard::IsParameter(std::uint32_t code) const
{
    for (const Value& value : values)
        if (value.placing.rebuilds && value.property->GetPropertyId() == code)
            return true;
    return false;
}

void MixedWizard::ReadStreamValuesAt(bool after, StreamingContext& context, StreamReader& reader)
{
    const std::uint32_t version = context.GetFileVersion();
    for (Value& value : values)
    {
        // A value that the stream's version does not hold takes no bytes and leaves its property
        // as it was.
        if (value.placing.afterMaterials != after || version < value.placing.sinceVersion)
            continue;
        std::uint32_t word = 0;
        // The width must match the version or all later values shift. A float, a flag and a whole
        // number take 4 + 1 + 4 = 9 bytes from VersionByteFlags on, and 12 before.
        if (value.type == Type::Flag && version >= VersionByteFlags)
            word = reader.ReadUInt8();
        else
            word = reader.ReadUInt32();
        // Checked before storing, so a failed read does not overwrite the property; the values
        // already stored stay changed.
        if (reader.HasFailed())
            return;
        value.put(value.property, word, false);
    }
}

void MixedWizard::WriteStreamValuesAt(bool after, StreamingContext& context, StreamWriter& writer) const
{
    const std::uint32_t version = context.GetFileVersion();
    for (const Value& value : values)
    {
        // Must skip exactly what ReadStreamValuesAt skips for the same version.
        if (value.placing.afterMaterials != after || version < value.placing.sinceVersion)
            continue;
        const std::uint32_t word = value.get(value.property);
        if (value.type == Type::Flag && version >= VersionByteFlags)
            writer.WriteUInt8(static_cast<std::uint8_t>(word));
        else
            writer.WriteUInt32(word);
    }
}

void MixedWizard::ReadTreeValuesAt(bool after, StreamingContext& context, const BlockTree* element)
{
    for (Value& value : values)
    {
        if (value.placing.afterMaterials != after || !value.placing.inTree)
            continue;
        std::uint32_t word = 0;
        // The property changes only if the key yields a word; otherwise it keeps its value.
        if (element->GetDword(context, String(value.key, String::Constant), word))
            value.put(value.property, value.type == Type::Flag ? (word != 0 ? 1u : 0u) : word, false);
        if (context.HasFailed())
            return;
    }
}

bool MixedWizard::WriteTreeValuesAt(bool after, StreamingContext& context, BlockTree* element) const
{
    for (const Value& value : values)
    {
        if (value.placing.afterMaterials != after || !value.placing.inTree)
            continue;
        const std::uint32_t word = value.get(value.property);
        // A float is written as the integer of its bits, which ReadTreeValuesAt takes back as the
        // same word. The first failure ends the loop and leaves the remaining values unwritten.
        if (!element->AddInt(context, String(value.key, String::Constant), static_cast<std::int32_t>(word)))
            return false;
    }
    return true;
}

void MixedWizard::ReadStreamValues(StreamingContext& context, StreamReader& reader)
{
    ReadStreamValuesAt(false, context, reader);
}

void MixedWizard::WriteStreamValues(StreamingContext& context, StreamWriter& writer) const
{
    WriteStreamValuesAt(false, context, writer);
}

void MixedWizard::ReadTreeValues(StreamingContext& context, const BlockTree* element)
{
    ReadTreeValuesAt(false, context, element);
}

bool MixedWizard::WriteTreeValues(StreamingContext& context, BlockTree* element) const
{
    return WriteTreeValuesAt(false, context, element);
}

void MixedWizard::ReadTreeMaterials(StreamingContext& context, const BlockTree* element)
{
    Wizard::ReadTreeMaterials(context, element);
    // Values after the materials are left alone if the materials failed.
    if (!context.HasFailed())
        ReadTreeValuesAt(true, context, element);
}

bool MixedWizard::WriteTreeMaterials(StreamingContext& context, BlockTree* element) const
{
    return Wizard::WriteTreeMaterials(context, element) && WriteTreeValuesAt(true, context, element);
}

void MixedWizard::ReadStreamMaterials(StreamingContext& context, StreamReader& reader)
{
    Wizard::ReadStreamMaterials(context, reader);
    // The position in the stream is meaningful only after the materials were read completely, so
    // either failure stops here.
    if (!context.HasFailed() && !reader.HasFailed())
        ReadStreamValuesAt(true, context, reader);
}

void MixedWizard::WriteStreamMaterials(StreamingContext& context, StreamWriter& writer) const
{
    Wizard::WriteStreamMaterials(context, writer);
    WriteStreamValuesAt(true, context, writer);
}

// Does not call the base's version, because the registered floats are in this list too. A source
// that is no MixedWizard changes nothing.
void MixedWizard::CopyParameters(const Wizard& other)
{
    const auto* source = dynamic_cast<const MixedWizard*>(&other);
    if (!source)
        return;
    // Values are paired by position and not by key, which relies on both objects having listed the
    // same values in the same order. The shorter list sets the limit.
    for (std::size_t i = 0; i < values.size() && i < source->values.size(); ++i)
        values[i].put(values[i].property, source->values[i].get(source->values[i].property), true);
}

} // namespace Model::Wizards
