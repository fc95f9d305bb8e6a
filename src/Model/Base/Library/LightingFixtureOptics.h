#pragma once

#include "Core/IO/BlockTree.h"
#include "Core/IO/StreamingContext.h"
#include "Core/Types/Ref.h"
#include "Core/Types/String.h"
#include "Core/Types/Uuid.h"
#include "Model/Base/Library/IesData.h"
#include "Model/Base/Document/ProjectItem.h"

#include <cstdint>

namespace Core::IO
{
class StreamReader;
class StreamWriter;
} // namespace Core::IO

namespace Model::Base
{

struct FieldProfile;

// One zoom range of a light source: the full field angles (degrees) and the luminous flux at the narrowest and
// at the widest zoom setting, an optional measured photometric table for each end, the lamp's power rating and a
// display name. The minimum end is simply the first of the two; nothing requires its angles to be the smaller.
//
// Optics come from the fixture library inside the project: they are read and cloned with their light source,
// never edited, so the fields are plain values, set while the optics is read or cloned (HasDistinctName is set
// once more by the owning light source after it has read its optics). The tables are immutable and shared: a
// clone holds the same tables as its source.
class LightingFixtureOptics : public ProjectItem
{
public:
    static constexpr std::int32_t TypeId = 0x350000;
    // Streams after this version carry a horizontal and a vertical angle per end; older ones one angle.
    static constexpr std::uint32_t VersionTwoAngles = 230000020;

    // A new optics with every field at 0, null or false.
    explicit LightingFixtureOptics(Document* document);
    ~LightingFixtureOptics() override;

    // An "Optics" element. Null without touching the context for an element of another name; null with the
    // context failed when a child does not fit its field or a photometric table is incomplete. "MinFieldAngle"
    // sets both minimum angles, then "MinFieldHorizontalAngle" and "MinFieldVerticalAngle" override them (the
    // same for the maximum end).
    static LightingFixtureOptics* ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element,
                                           Document* document);
    // The stream record of the context's file version; null with the context failed when it cannot be read.
    static LightingFixtureOptics* ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader,
                                             Document* document);
    // The "Optics" element added to the parent. It stores each end's average angle as "MinFieldAngle" and
    // "MaxFieldAngle" and no horizontal or vertical keys. Null (and no element left) when the context failed.
    Core::IO::BlockTree* WriteTree(Core::IO::StreamingContext& context, Core::IO::BlockTree* parent) const;
    // The stream record of the context's file version (before the two-angle version, each end's average angle);
    // false (the context failed) when the writer failed.
    bool WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const;

    // A copy in the target document with every field, HasDistinctName included, sharing the tables. Not in any
    // list: the caller appends it.
    LightingFixtureOptics* Clone(Document* target) const;

    // The texts joined with ", ": the name when there is one; the field text when there is no name or the name
    // is not distinct; with flux, the larger flux of the two ends ("{0}lm"); the extra text when it is not empty
    // and the optics has a table.
    Core::Types::String GetDescription(bool throwRatio, bool withFlux, Core::Types::String extra) const;
    // The field angles ("{0} x {1}" for unequal horizontal and vertical angles, one text for equal ends, else
    // "{0} - {1}"), or in throw-ratio mode each end's ratio 1 / (2 tan(a / 2)) of its average angle a.
    Core::Types::String GetFieldAngleText(bool throwRatio) const;
    float GetAverageMinFieldAngle() const { return (MinFieldHorizontalAngle + MinFieldVerticalAngle) / 2; }
    float GetAverageMaxFieldAngle() const { return (MaxFieldHorizontalAngle + MaxFieldVerticalAngle) / 2; }
    // Whether either end has a measured table.
    bool HasIesData() const { return MinFieldIesData || MaxFieldIesData; }

    // Fills the two ends of a beam of a light source with this aperture type: from the measured tables when
    // their images can be made, else from the built-in images of the aperture type (null references when those
    // cannot be made). A single table with differing end angles is stretched to each end; such a table whose 10 %
    // or edge angle is 0 leaves both profiles as they are. The images come from the project's cache (none outside
    // a project). Runs on the mechanical thread only, as the cache does.
    void UpdateFieldProfiles(std::int32_t apertureType, FieldProfile& minimum, FieldProfile& maximum) const;

    Core::Types::Uuid LibraryIdentifier;
    Core::Types::String Name;
    // Set by the owning light source: it has two or more optics and no other of them bears an equal name.
    bool HasDistinctName = false;
    // Lamp power in watts.
    float Rating = 0.0f;
    float MinFieldHorizontalAngle = 0.0f;
    float MinFieldVerticalAngle = 0.0f;
    float MinFieldLumen = 0.0f;
    Core::Types::Ref<IesData> MinFieldIesData;
    float MaxFieldHorizontalAngle = 0.0f;
    float MaxFieldVerticalAngle = 0.0f;
    float MaxFieldLumen = 0.0f;
    Core::Types::Ref<IesData> MaxFieldIesData;
};

} // namespace Model::Base
