#pragma once

#include "Core/Types/Collections/PtrList.h"
#include "Core/Types/Composite/Matrix4f.h"
#include "Core/Types/String.h"
#include "Model/Base/Document/DocumentNodeList.h"
#include "Model/Base/Document/DocumentNodeProperty.h"
#include "Model/Base/Document/DocumentNodeReferenceProperty.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Base/Library/FilterColor.h"
#include "Model/Base/Fixtures/Fixture.h"
#include "Model/Base/Fixtures/FixtureAnnotation.h"
#include "Model/Base/Library/FrameList.h"
#include "Model/Base/Fixtures/LightBeam.h"
#include "Model/Base/Fixtures/LightBeamRealTimeParameters.h"
#include "Model/Base/Geometry/LightingFixtureAccessoryBody.h"
#include "Model/Base/Fixtures/LightingFixtureLightSource.h"
#include "Model/Base/Fixtures/LightingFixturePart.h"
#include "Model/Base/Library/LightingFixtureWheel.h"
#include "Model/Base/Library/MediaStreamBroker.h"
#include "Model/RealTime/MechanicalState.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Model::Base
{

class Selectable;

// The fixture that throws light: a moving head, a fixed profile or wash, a moving mirror, or an accessory mounted
// on one of them. Beside what every fixture has it holds the physical make-up of the unit from the fixture library:
// rigid parts joined by pan, tilt and pitch axes, light sources with apertures and optics, wheels, its own slot
// frames, axis ranges, flag colours, strobe limits, accessory and plot settings. It owns one light beam (and one
// working parameter block) per light source, built once after loading.
//
// Accessories are complete lighting fixtures of Type 40 (front mount) or 50 (yoke) owned by their host's FrontMount
// or Yoke and pointing back through HostFixture; AttachAccessory sets both sides in that order, as readers must.
//
// Members are declared in the order the fixture builds them, so that they go in the reverse order: the beams and
// blocks first, HostFixture last of the properties, then the fixture base.
//
// Threads: everything here runs under the document's lock on the thread that changes or reads the project, except
// the live poses (ComputeLiveTransformations) and the beam blocks, which the mechanical processing thread fills,
// and the beams' states, read and written under each beam's own lock.
class LightingFixture : public Fixture
{
public:
    static constexpr std::int32_t TypeId = 0x50000;
    static constexpr std::uint32_t PartsId = TypeId + 0x01;
    static constexpr std::uint32_t AccessoryBodyId = TypeId + 0x02;
    static constexpr std::uint32_t HeadTransformationId = TypeId + 0x03;
    static constexpr std::uint32_t PublishedHeadTransformationId = TypeId + 0x04;
    static constexpr std::uint32_t HostFixtureId = TypeId + 0x05;
    static constexpr std::uint32_t FrontMountId = TypeId + 0x06;
    static constexpr std::uint32_t YokeId = TypeId + 0x07;
    static constexpr std::uint32_t LightSourcesId = TypeId + 0x08;
    static constexpr std::uint32_t SlotFramesId = TypeId + 0x09;
    static constexpr std::uint32_t WheelsId = TypeId + 0x0a;
    static constexpr std::uint32_t VideoStreamId = TypeId + 0x0b;
    static constexpr std::uint32_t DisplayTestCardId = TypeId + 0x0c;
    static constexpr std::uint32_t InvertPanId = TypeId + 0x0d;
    static constexpr std::uint32_t LimitPanStartId = TypeId + 0x0e;
    static constexpr std::uint32_t LimitPanEndId = TypeId + 0x0f;
    static constexpr std::uint32_t InvertTiltId = TypeId + 0x10;
    static constexpr std::uint32_t LimitTiltStartId = TypeId + 0x11;
    static constexpr std::uint32_t LimitTiltEndId = TypeId + 0x12;
    static constexpr std::uint32_t InvertPitchId = TypeId + 0x13;
    static constexpr std::uint32_t BeamIntensityScaleId = TypeId + 0x14;
    static constexpr std::uint32_t InvertZoomId = TypeId + 0x15;
    static constexpr std::uint32_t InvertIrisId = TypeId + 0x16;
    static constexpr std::uint32_t InvertColorMixId = TypeId + 0x17;
    static constexpr std::uint32_t SimulateFocusId = TypeId + 0x18;
    static constexpr std::uint32_t ThrowsLightOverrideId = TypeId + 0x19;
    static constexpr std::uint32_t UseFieldAngleId = TypeId + 0x1a;
    static constexpr std::uint32_t InternalAccessoryId = TypeId + 0x1b;
    static constexpr std::uint32_t ExternalAccessoryId = TypeId + 0x1c;
    static constexpr std::uint32_t PlotSymbolUseId = TypeId + 0x1d;
    static constexpr std::uint32_t PlotSymbolColorByFilterId = TypeId + 0x1e;
    static constexpr std::uint32_t PlotSymbolFocusId = TypeId + 0x1f;
    static constexpr std::uint32_t PlotSymbolSnapId = TypeId + 0x20;
    static constexpr std::uint32_t PlotSymbolShowOpticsId = TypeId + 0x21;
    static constexpr std::uint32_t PlotSymbolShowWattageId = TypeId + 0x22;
    static constexpr std::uint32_t AnnotationId = TypeId + 0x34;

    // The fixture types: what old files convert to, how the fixture is aimed and updated, where accessories go.
    enum Types : std::int32_t
    {
        // A single rigid body without a type of its own.
        PlainFixture = 0,
        // A rigid body aimed by turning the whole fixture; may carry a front mount and a yoke.
        FixedFixture = 10,
        // The older value of a fixed fixture.
        OldFixedFixture = 11,
        MovingMirror = 20,
        // A yoke base, a yoke that pans and a head that tilts.
        MovingHead = 30,
        FrontMountAccessory = 40,
        YokeAccessory = 50,
    };

    // One set of values for both accessory properties.
    enum class AccessoryType : std::int32_t
    {
        NoAccessory = 0,
        Iris = 100,
        GoboRotator = 101,
        TopHat = 200,
        HalfHat = 201,
        ColorExtender = 202,
        Barndoors = 203,
        Donut = 204,
        SoftBox = 205,
        Gitter = 206,
    };

    enum PlotSymbolUses : std::int32_t
    {
        SymbolNever = 0,
        SymbolInTopView = 1,
        SymbolInEveryView = 2,
    };

    // The steps in which the symbol's plot direction snaps.
    enum PlotSymbolSnaps : std::int32_t
    {
        SnapNone = 0,
        Snap30 = 1,
        Snap45 = 2,
        Snap90 = 3,
        Snap90Diagonal = 4,
        Snap180Horizontal = 5,
        Snap180Vertical = 6,
    };

    static constexpr std::uint32_t FramingShutterCount = 4;
    // The sRGB colours (0 to 1) of the default flag colours, taken at FlagColorTemperature.
    static constexpr float FlagColorTemperature = 6500.0f;

    // The fixture as the constructor leaves it (see the class comment for the order), not attached. Readers and
    // copies use Create.
    LightingFixture(Document* document, std::int32_t type);
    // Unregisters the mechanics, then the members go in reverse order.
    ~LightingFixture() override;

    // A new fixture with an empty accessory body installed and AffectsLight true, except for moving heads
    // (Type 30); both without undo. Null when memory runs out.
    static LightingFixture* Create(Document* document, std::int32_t type);
    // The selectable when it is a single object of the fixture kind and the lighting-fixture fixture kind; null
    // for null, a group, and every other kind of object or fixture.
    static LightingFixture* AsLightingFixture(Selectable* selectable);
    // The filter colour of an sRGB colour (components 0 to 1) at FlagColorTemperature, as the default flag colours
    // are made: each component through the inverse sRGB transfer, then to XYZ, x and y, and Y kept.
    static FilterColor FlagColorOf(float red, float green, float blue);

    // The fixture part first. Silent: the has-previous-state flag is cleared and the mechanics are marked for an
    // update on the next pass (the media connection is left alone). Otherwise the VideoStream binding goes to the
    // media broker, which does nothing when it holds that stream path already.
    void Attach(DocumentNode* parent, bool undoRedo, bool silent) override;
    // Node operations (LightingFixtureNode.cpp). The fixture part's detach, then the media stream bound to nothing.
    void Detach(bool undoRedo) override;
    // The reactions to the fixture's own properties: a placement or motion change asks the mechanics for an
    // update; a new host gives an accessory its mount and the host's placement; a removed yoke returns the live
    // poses to rest; the axis and optical settings make the host (or the fixture) recompute everything on the next
    // pass; the accessory settings open the iris or clear the blades and rebuild the accessory body. Then the
    // fixture's own reactions, and the geometry and drawing events of the accessory and plot-symbol settings.
    void Notify(const Change& change) override;
    // A light source's optics, a frame list, a frame's filter or gobo, a filter, a gobo or a wheel changed:
    // the parameters are rebuilt and the next pass recomputes everything. Then the fixture's own reactions and the
    // drawing event of those that show on the plot symbol.
    void NotifyParent(DocumentNode* child, const Change& change) override;
    // A new fixture of the same type in the target with everything the library gave it and the user's settings
    // (see the source for the order), its own accessories hosted on it, beams built and the live state reset.
    // Null when memory runs out.
    Selectable* Clone(Document* target) const override;
    // With withAnnotation the annotation is selected or deselected first, then the fixture.
    using Selectable::SetSelected;
    void SetSelected(bool selected, bool withAnnotation);
    // The copy a replace operation makes, with the wheels: CopyLightingProperties(other, true).
    void CopyProperties(const Object& other) override;
    // The fixture's copy, then from another lighting fixture the slot frames (only what this fixture's slots take),
    // the stored optical settings, the axis and optical settings, the optics of the same library identity, the
    // beam switches, the media binding, with withWheels the wheels the user changed from the same library list,
    // for a fixed fixture the accessories (no barn doors where shutters are), the plot settings and the
    // annotation's; then the beams, parameters and accessory body are refreshed. The whole copy is one change: on
    // a fixture in the document every value, the object's and the fixture's included, records an undo step (the
    // stored optical settings one of their own), so one undo restores all of it. A detached fixture records none.
    void CopyLightingProperties(const Object& other, bool withWheels);
    // The fixture's entries, then its own: annotation selection, the locked layer's, the slots and what they hold,
    // attaching or replacing accessories and replacing by a dragged fixture, wheels of a dragged frame list and
    // the aim. An accessory withdraws the transform entries its fixture part set.
    void GetOperationsMask(OperationsMask& mask) const override;
    // Dropped on a static, a lighting fixture takes its place unless it is an accessory.
    bool ReplacesStaticWhenDropped() const override
    {
        return Type != FrontMountAccessory && Type != YokeAccessory;
    }
    // A fixture without a host moves as an object does; its accessories move with it. A hosted accessory does not
    // move by itself.
    void Transform(std::int32_t target, const Core::Types::Composite::Matrix4f& matrix, std::int32_t mode,
                   bool record) override;
    // Every part's housing emits its edges.
    void EmitEdges(EdgeSink& sink, const Core::Types::Composite::Matrix4f& matrix) const override;
    // The union of every part housing's box under matrix x the part's mount; empty without parts.
    Core::Types::Composite::Extent GetBodyBounds(const Core::Types::Composite::Matrix4f& matrix) const override;
    // Connects the media binding when it names a stream and is not connected.
    void ResolveMediaStream() override;
    // Aiming (LightingFixtureAiming.cpp), solved for the fixture's Type so that the next pass puts the first beam's
    // axis through the point. A fixed fixture aims through its yoke, else through a front mount that pans or
    // tilts, else by turning itself: its Transformation (and its front mount's) becomes the position with the
    // turn, inside one change, recorded when asked. The others set their pan and tilt controls (not direct, so a
    // patched fixture sends them as DMX); with a feedback buffer the aimed position of a fixture with pan, tilt
    // and a channel is entered once per channel, and the levels go to the buffer. A point that is not finite and
    // a placement that cannot be inverted aim nothing.
    void FocusOnPoint(const Core::Types::Composite::Vector3f& point, UniverseFeedbackBuffer* feedback, bool record);
    // The pan and tilt control values (-1 to 1) that aim a moving mirror, head, yoke or moving front mount at the
    // point, through the axis limits; false for the other types and when the angles cannot be solved.
    bool ComputeFocusControls(const Core::Types::Composite::Vector3f& point, float& pan, float& tilt) const;
    // The angles that aim at the point: for a fixed fixture without a yoke the turn of the whole fixture in
    // radians; for the others the axis positions in degrees from the middle of each range (a mirror's pan with the
    // opposite sign), trims and inversions taken out and held to the range; a head picks the equivalent position
    // nearest where it stands. Pan is 0 for a head without a pan range.
    bool ComputeFocusAngles(const Core::Types::Composite::Vector3f& point, float& pan, float& tilt) const;
    // Among the pan and tilt positions (degrees) that aim the same way, the one nearest the published position:
    // the tilt mirrored about straight along the pan axis with the pan half a turn on, and whole turns of pan
    // within the range. Nothing before a pass has published axes.
    void ChooseNearestPanTilt(float& pan, float& tilt) const;

    // Marks the mechanics for an update on the next pass and raises the real-time manager's work flag.
    void RequestUpdate() { GetMechanicalSimulation().MarkForUpdate(); }

    // VisitLightingFixture when the filter passes the fixture.
    bool Accept(ProjectVisitor& visitor) override;
    // When the fixture passes and the scope is the whole project: the slot frames' walk, then each wheel's
    // (LightingFixtureWheel::Accept). Unless the scope is objects only: the annotation, whether or not the fixture
    // passed. Always: the front mount and the yoke, each traversed in full. Returns whether the fixture passed.
    bool AcceptChildren(ProjectVisitor& visitor) override;
    // The real-time update (LightingFixtureUpdate.cpp), on the mechanical thread under the document's read lock,
    // the manager's mechanical lock and this fixture's Mechanical lock; it writes only without undo and begins no
    // change. Accessories (Type 40 and 50) hand it to their host. Otherwise: the own state evaluated and the
    // accessories' merged in, each beam's block pulled, cells, optics, fixture-wide values, wheels (re-described
    // only when they moved) and shutters filled, then (unless no axis moved) the yoke, the parts, the head and
    // the front mount posed and 0x4F002 announced, every beam placed, the blocks pushed and the state kept.
    void UpdateMechanics(const Model::RealTime::MechanicalContext& context) override;
    // The flat record of the mechanics from the parts, light sources, wheels and controllers' current modes
    // (LightingFixtureMechanics.cpp), handed to Mechanical::SetParameters. The caller holds the document.
    void BuildMechanicalParameters();
    // The parameters rebuilt, the components reset, the slot frames published, the per-cell emitters lit, the
    // animation wheels stopped and the stored optical settings applied again, in this order.
    void ResetRealTimeState() override;
    // The slot frames and their angle into the first beam's block, under the Mechanical lock (a pass holds it
    // throughout, so the document thread never writes a block that a pass is filling), then the beam's lock; when
    // something changed the mechanics are marked for an update.
    void PublishRealTimeParameters() override;
    // Once per drawn frame on the renderer's thread: the media frames of the video and laser beams, each part's
    // published pose and the published head pose.
    void PrepareForDrawing();
    // The five flag colours as render colours: each adapted (Bradford) from the white of its reference
    // temperature to the flags' white, to linear AP1 with negatives cut to 0, then the renderer's mix. Kept
    // until a flag colour changes.
    const std::array<Core::Types::AcesCgColor, 5>& GetFlagRenderColors();
    // The frame a wheel position stands on among frames (> 0): the position's integer part toward zero, taken as
    // an unsigned 32-bit number (a position below 0 counts back from 2^32), mod the frame count. The integer part
    // goes through a signed 64-bit number, as a float beyond the 32-bit range may not be converted: not a number
    // gives 0, and a value beyond the 64-bit range is held at its end. 0 for no frames.
    static std::uint32_t WheelFrameIndex(float position, std::uint32_t frames);
    // The white the flag colours are adapted to (XYZ).
    static constexpr float FlagWhiteX = 0.95267f;
    static constexpr float FlagWhiteZ = 1.00883f;

    // Controls (LightingFixtureControls.cpp): see Fixture::Control for the kinds.
    int ApplyDmxCommand(Model::RealTime::MechanicalLockHolder& holder, const FixtureControllerCommand& command,
                        std::uint16_t value) override;
    std::int32_t GetMaxControlIndex(std::int32_t kind) const override;
    bool GetControlColor(std::int32_t kind, std::uint32_t& color) const override;
    bool GetControlValue(std::int32_t kind, std::int32_t index, float& value) const override;
    bool SetControlValue(std::int32_t kind, std::int32_t index, float value, std::int32_t flag,
                         UniverseFeedbackBuffer* feedback) override;
    // The controllers' reset, then an update of the mechanics on the next pass.
    void ResetControllerValues() override;
    // SetControlValue with the direct flag for each stored setting: zoom, iris, focus, the segment offsets, the
    // scales, the keystones, each blade's insertion and angle, the blade assembly rotation, the filament angle.
    void RestoreStoredSettings();
    // The zoom range of the first light source's active optics as field angles: A the mean of the minimum
    // field's two angles, B that of the maximum field; false without such optics.
    bool GetFieldAngleRange(float& a, float& b) const;

    // The stored forms (LightingFixtureTree.cpp, LightingFixtureStream.cpp). The readers make the fixture with
    // Create, read the fixture base part first and end with FinishLoading; a broken record gives null with the
    // context failed, and what was read (accessories included) goes with it. Accessories nest through the same
    // readers: one nested deeper than MaxAccessoryDepth levels fails the read.
    static constexpr std::uint32_t MaxAccessoryDepth = 8;
    // A "LightingFixture" element (null, the context untouched, for an element of another name), with the
    // conversions of older files: old light-source and body descriptions become light sources and parts.
    static LightingFixture* ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element,
                                     Document* document);
    // The record after the fixture kind byte 0.
    static LightingFixture* ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader,
                                       Document* document);
    // Files before AccessoryMigrationVersion kept a fixture's accessories beside it: of the element's next two
    // siblings, each that holds a "LightingFixture" is read; a front-mount accessory (Type 40) becomes the
    // fixture's FrontMount, a yoke (Type 50) its Yoke, any other is dropped. Nothing without a document.
    static constexpr std::uint32_t AccessoryMigrationVersion = 20009002;
    static void MigrateAccessories(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element,
                                   LightingFixture& fixture, Document* document);
    // The "LightingFixture" element added to the parent; false (no element left, the context failed) when
    // writing failed.
    bool WriteTreeContent(Core::IO::StreamingContext& context, Core::IO::BlockTree* element) const override;
    // The whole selectable record: the fixture header, then the fields the readers read.
    bool WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const override;
    // The auxiliary colours of old files, 4 bytes each (blue, green, red, alpha), as xyY: the bytes through the
    // inverse sRGB transfer and the sRGB matrix; whole colours only, alpha not used.
    static LightingFixtureLightSource::Colors AuxiliaryColorsOfBytes(const std::uint8_t* bytes, std::uint32_t size);
    // The reverse: per colour X = x Y / y, Z = (1 - x - y) Y / y, to sRGB (clamped), each channel
    // trunc(c x 255 + 0.5), stored blue, green, red, 255. A colour with y = 0 is stored black.
    static Core::Types::Collections::ValBuffer<std::uint8_t> AuxiliaryColorBytes(
        const LightingFixtureLightSource::Colors& colors);
    // The name of the slot frames a reader installs: the phrase "SlotFrames" of section "LightingFixture" when the
    // read's context translates (a project read), else the empty text.
    static Core::Types::String SlotFramesName(const Core::IO::StreamingContext& context);
    // ExternalAccessory as a file of that version stores it: files before 240000012 cannot hold the Gitter (0).
    std::int32_t StoredExternalAccessory(std::uint32_t version) const;
    // The end of a read: the beams built and placed, the parts' rest poses from the root parts, the accessory
    // body rebuilt and the live state reset.
    void FinishLoading();

    // Sets the accessory's HostFixture to this fixture, then this fixture's FrontMount (yoke false) or Yoke (yoke
    // true) to the accessory, both without undo: the order readers keep.
    void AttachAccessory(LightingFixture* accessory, bool yoke);
    // Installs a new, empty slot-frames list named name (the caller's translation of "SlotFrames", section
    // "LightingFixture"), without undo; false when it cannot be made.
    bool InstallSlotFrames(const Core::Types::String& name);

    // The fixture's axis angles in degrees for an axis value v from -1 to 1 and a range in degrees: v is first
    // remapped into the range that the start and end limits leave (when the range is not 0), then scaled to half
    // the range, the trim added, and the user's and the library's inversions applied.
    float PanAngle(float v, float range) const;
    float TiltAngle(float v, float range) const;

    // Beams. BuildBeams makes one beam and one working block per light source, in order, once: nothing when the
    // fixture has beams or no light source. Apertures of zero extent are left out.
    void BuildBeams();
    // For each beam and its light source (to the end of the shorter list): ThrowsLight under the beam's lock,
    // then PlaceBeam.
    void UpdateBeamPlacements();
    // The beam's location, direction and normal under its lock, by the light source's Location: 0.002 in front
    // of its part's front point (the front mount decides how far and which way), behind its rear point, or from
    // the custom centre. Nothing for a part index outside the parts or a part without a body (front and rear), a
    // front mount without parts, or any other Location.
    void PlaceBeam(LightBeam& beam, const LightingFixtureLightSource& source) const;
    // The part a front-mounted accessory sits on: the part of the one light source of a Kind other than 0; null
    // unless AcceptsFrontMount is set, when no or two such light sources exist, or when its part is missing.
    LightingFixturePart* GetFrontMountPart() const;

    const MediaStreamBroker& GetMediaBroker() const { return mediaBroker; }
    MediaStreamBroker& GetMediaBroker() { return mediaBroker; }

    std::uint32_t GetBeamCount() const { return beams.Count(); }
    const Core::Types::Collections::PtrList<LightBeam>& GetBeams() const { return beams; }
    const Core::Types::Collections::PtrList<LightBeamRealTimeParameters>& GetBeamBlocks() const { return blocks; }

    // Poses: every part below the parent part (HostPartIndex equal to it, a part never counting as its own host)
    // gets parent x T(o) x R(d, a) x T(-o) from its axis origin o, its axis direction d (not normalised) and its
    // angle a, and hands its pose on to the parts below it. The walk keeps its own list of what is left to visit,
    // so a chain as long as the part list costs no stack; each part is posed at most once. Matrices are stored
    // with SetWithoutUndo: only a change notifies.
    // The rest pose of every part below each root part (HostPartIndex -1), from the identity; root parts keep
    // theirs.
    void UpdateRestTransformations();
    // The rest pose below one part: every axis at value 0.
    void ComputeRestTransformations(std::int32_t parentIndex, const Core::Types::Composite::Matrix4f& parent);
    // The live pose below one part from an evaluated state: a part's angle comes from the state's axis
    // HostAxisIndex - 1 (0 for index 0 or an axis beyond the state's count) and the axis fixture's settings
    // (the fixture itself, or for the lighting fixture in a yoke, that fixture).
    void ComputeLiveTransformations(std::int32_t parentIndex, const LightingFixture& axisFixture,
                                    const Model::RealTime::MechanicalState& state,
                                    const Core::Types::Composite::Matrix4f& parent);
    // The live pose below every root part, from the identity, with the fixture as its own axis fixture.
    void UpdateLiveTransformations(const Model::RealTime::MechanicalState& state);

    // A fixed fixture (Type 10) with exactly one part: the accessory body takes the external accessory's kind, the
    // part housing's colour, front point and aperture width, and is rebuilt when its kind changed or is not none.
    // Nothing for any other fixture.
    void SyncAccessoryBody();

    DocumentProperty<PlotSymbolUses> PlotSymbolUse{this, PlotSymbolUseId, SymbolInTopView};
    DocumentProperty<PlotSymbolSnaps> PlotSymbolSnap{this, PlotSymbolSnapId, Snap30};

    // Plain members: no undo, no notification.
    float PanRange = 0.0f;
    float TiltRange = 0.0f;
    float PitchRange = 0.0f;
    float PanTrim = 0.0f;
    float TiltTrim = 0.0f;
    float PanMinTime = 0.0f;
    float TiltMinTime = 0.0f;
    float PitchMinTime = 0.0f;
    std::uint8_t PanInverse = 0;
    std::uint8_t TiltInverse = 0;
    std::uint8_t PitchInverse = 0;
    FilterColor CyanFlagColor = FlagColorOf(0.0f, 1.0f, 1.0f);
    FilterColor MagentaFlagColor = FlagColorOf(1.0f, 0.0f, 1.0f);
    FilterColor YellowFlagColor = FlagColorOf(1.0f, 1.0f, 0.0f);
    FilterColor WarmFlagColor = FlagColorOf(0.0f, 0.36f, 0.69f);
    FilterColor ColdFlagColor = FlagColorOf(0.5f, 0.25f, 0.0f);
    std::uint8_t HasFilterSlot = 0;
    std::uint8_t HasGoboSlot = 0;
    std::int32_t FramingShutters = 0;
    std::uint8_t IsManuallyFocusable = 0;
    std::uint8_t AcceptsFrontMount = 0;
    std::uint8_t AcceptsYoke = 0;
    std::int32_t PowerConnectorLocation = 0;
    float MinStrobeFrequency = 1.0f;
    float MaxStrobeFrequency = 11.0f;
    float MinStrobeDuration = 1.0f;
    float MaxStrobeDuration = 11.0f;

    DocumentNodeReferenceProperty<LightingFixture> HostFixture{this, HostFixtureId};
    DocumentNodeProperty<LightingFixture> FrontMount{this, FrontMountId};
    DocumentNodeProperty<LightingFixture> Yoke{this, YokeId};
    DocumentNodeList<LightingFixturePart> Parts{this, PartsId};
    DocumentNodeProperty<LightingFixtureAccessoryBody> AccessoryBody{this, AccessoryBodyId};
    DocumentProperty<Core::Types::Composite::Matrix4f> HeadTransformation{this, HeadTransformationId};
    DocumentProperty<Core::Types::Composite::Matrix4f> PublishedHeadTransformation{this, PublishedHeadTransformationId};
    // Files keep only the path.
    DocumentProperty<MediaStreamBinding> VideoStream{this, VideoStreamId};

private:
    // Keeps the VideoStream binding connected.
    MediaStreamBroker mediaBroker;

public:
    DocumentProperty<bool> DisplayTestCard{this, DisplayTestCardId, true};
    DocumentProperty<bool> InvertPan{this, InvertPanId, false};
    DocumentProperty<float> LimitPanStart{this, LimitPanStartId, 0.0f};
    DocumentProperty<float> LimitPanEnd{this, LimitPanEndId, 0.0f};
    DocumentProperty<bool> InvertTilt{this, InvertTiltId, false};
    DocumentProperty<float> LimitTiltStart{this, LimitTiltStartId, 0.0f};
    DocumentProperty<float> LimitTiltEnd{this, LimitTiltEndId, 0.0f};
    DocumentProperty<bool> InvertPitch{this, InvertPitchId, false};
    DocumentProperty<float> BeamIntensityScale{this, BeamIntensityScaleId, 1.0f};
    DocumentProperty<bool> InvertZoom{this, InvertZoomId, false};
    DocumentProperty<bool> InvertIris{this, InvertIrisId, false};
    DocumentProperty<bool> InvertColorMix{this, InvertColorMixId, false};
    DocumentProperty<bool> SimulateFocus{this, SimulateFocusId, true};
    DocumentProperty<bool> ThrowsLightOverride{this, ThrowsLightOverrideId, true};
    DocumentProperty<bool> UseFieldAngle{this, UseFieldAngleId, true};
    // Light source k feeds beam k.
    DocumentNodeList<LightingFixtureLightSource> LightSources{this, LightSourcesId};
    // A frame list made with the slot-frames flag; every fixture a reader returns has one.
    DocumentNodeProperty<FrameList> SlotFrames{this, SlotFramesId};
    DocumentNodeList<LightingFixtureWheel> Wheels{this, WheelsId};
    DocumentProperty<AccessoryType> InternalAccessory{this, InternalAccessoryId, AccessoryType::NoAccessory};
    DocumentProperty<AccessoryType> ExternalAccessory{this, ExternalAccessoryId, AccessoryType::NoAccessory};
    DocumentProperty<bool> PlotSymbolColorByFilter{this, PlotSymbolColorByFilterId, false};
    DocumentProperty<Core::Types::String> PlotSymbolFocus{this, PlotSymbolFocusId, Core::Types::String(u"")};
    DocumentProperty<bool> PlotSymbolShowOptics{this, PlotSymbolShowOpticsId, true};
    DocumentProperty<bool> PlotSymbolShowWattage{this, PlotSymbolShowWattageId, false};
    DocumentNodeProperty<FixtureAnnotation> Annotation{this, AnnotationId};

    // Given at creation (11 is read as 10 by the readers).
    const std::int32_t Type;

    // Run-time state of the real-time update.
    Model::RealTime::MechanicalState CurrentState;
    Model::RealTime::MechanicalState PreviousState;
    bool HasPreviousState = false;
    std::uint32_t CombinedCount = 0;
    std::uint32_t CellCount = 1;

private:
    Core::Types::Collections::PtrList<LightBeam> beams;
    Core::Types::Collections::PtrList<LightBeamRealTimeParameters> blocks;

public:
    bool OpticsDirty = true;

    // Stored settings: the last values applied to these controls, restored into the simulation after loading.
    float SlotFramesAngle = 0.0f;
    float FilamentAngle = 0.0f;
    float Zoom = 0.0f;
    float Iris = 0.0f;
    float Focus = 1.0f;
    float XSegmentOffset = 0.0f;
    float YSegmentOffset = 0.0f;
    float XScale = 1.0f;
    float YScale = 1.0f;
    float XKeystone = 0.0f;
    float YKeystone = 0.0f;
    std::array<float, FramingShutterCount> FramingShutterDepths{};
    std::array<float, FramingShutterCount> FramingShutterAngles{};
    float FramingShuttersAngle = 0.0f;

private:
    // The flag colours the render colours were made from, and those colours.
    std::array<FilterColor, 5> flagSources{};
    std::array<Core::Types::AcesCgColor, 5> flagColors{};
    bool flagColorsValid = false;
    // Scratch of the update, kept to spare an allocation a tick: which cells the first light source lights, and
    // each cell's light. The first is worked out again only when the first light source, the cell count or the
    // beam content revision (BeamContentRevision) differ from those it was made for.
    std::vector<std::uint8_t> cellScratch;
    const LightingFixtureLightSource* cellScratchSource = nullptr;
    std::uint64_t cellScratchRevision = 0;
    std::vector<Core::Types::AcesCgColor> cellOutputs;
    // Each beam with its working block, in order, to the end of the shorter list.
    struct BeamPair
    {
        LightBeam* beam;
        LightBeamRealTimeParameters* block;
    };
    std::vector<BeamPair> pairScratch;
    const std::vector<BeamPair>& PairBeams();

    // The own wheels' frames as beam contents, each described when a pass first stands a wheel on it and kept
    // while the wheel is the same and the beam content revision stands (BeamContentRevision): a rig turns its
    // wheels on every tick, and a fresh description walks from the wheel to the filter or gobo of a frame.
    struct WheelContents
    {
        const LightingFixtureWheel* wheel = nullptr;
        const FrameList* list = nullptr;
        std::uint64_t revision = 0;
        std::vector<LightBeamRealTimeParameters::SlotContent> contents;
        std::vector<std::uint8_t> described;
    };
    std::vector<WheelContents> wheelContents;
    // The wheel entries from offset on of a block from this fixture's wheels and states (a front mount fills its
    // host's entries 10 to 19): contents only for a wheel that moved, rotation and effect always.
    void FillWheels(LightBeamRealTimeParameters& block, std::uint32_t offset);

    // One part's pose below its host: parent x T(o) x R(d, a) x T(-o).
    static Core::Types::Composite::Matrix4f PoseBelow(const Core::Types::Composite::Matrix4f& parent,
                                                      const LightingFixturePart& part, float angle);
    // The walk of the poses below a part; angleOf gives a part's angle in radians, store keeps its matrix.
    template <typename AngleOf, typename Store>
    void WalkPoses(std::int32_t parentIndex, const Core::Types::Composite::Matrix4f& parent, AngleOf angleOf,
                   Store store);
    // The same below every root part, from the identity, with the part lists made once for all of them.
    template <typename AngleOf, typename Store> void WalkPosesBelowRoots(AngleOf angleOf, Store store);
    // Poses top, its later siblings and everything below them, depth first.
    template <typename Links, typename AngleOf, typename Store>
    void WalkFrom(std::int32_t top, const Core::Types::Composite::Matrix4f& parent, Links& first, Links& next,
                  AngleOf angleOf, Store store);
};

} // namespace Model::Base
