#pragma once

#include "Core/Types/Composite/Extent.h"
#include "Core/Types/Composite/Matrix4f.h"
#include "Core/Types/Composite/Vector.h"
#include "Core/Types/Ref.h"
#include "Core/Types/String.h"
#include "Core/Types/Uuid.h"
#include "Model/Base/Document/DocumentNodeList.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Base/Fixtures/FixtureController.h"
#include "Model/RealTime/FixtureControllerCommand.h"
#include "Model/Base/Objects/Object.h"
#include "Model/Plots/PlotSymbol.h"
#include "Model/RealTime/Mechanical.h"

#include <cstdint>

namespace Model::Base
{

class FilterSet;
class UniverseFeedbackBuffer;

// The base of every fixture: lighting fixtures, lighting shapes, motion fixtures and water-jet fixtures. It is a
// placed object that adds the fixture type's library identity, make and name, the user's channel, circuit and
// console identifier, a plot symbol, the DMX controllers it is patched through and the real-time mechanics that
// DMX and control values drive. The real-time manager calls it back (UpdateMechanics, which each concrete class
// implements) after its mechanics changed.
//
// The road of a DMX frame: a patched universe announces its output; each controller patched to it hands the
// frame to its active mode, whose parameters fire their commands through ApplyDmxCommand into the Mechanical,
// all on the announcing thread under the fixture's Mechanical lock, without the document lock. The way back:
// SetControlValue of a concrete class hands a control's command to ApplyCommand, which lets the first controller
// that has a matching command write the DMX levels into its universe or into a console's feedback buffer.
//
// Registration: while it is attached to a project with a real-time manager and its layer (if any) lets fixtures
// be simulated, the Mechanical is registered with the manager. Registering resets the live state and applies the
// universes' current levels again; unregistering publishes the last state.
class Fixture : public Object, public Model::RealTime::MechanicalHandler
{
public:
    static constexpr std::int32_t FixtureTypeId = 0xD0000;
    static constexpr std::uint32_t MakeId = FixtureTypeId + 0x1;
    static constexpr std::uint32_t NameId = FixtureTypeId + 0x2;
    static constexpr std::uint32_t RevisionId = FixtureTypeId + 0x3;
    static constexpr std::uint32_t WeightId = FixtureTypeId + 0x4;
    static constexpr std::uint32_t ChannelId = FixtureTypeId + 0x5;
    static constexpr std::uint32_t CircuitId = FixtureTypeId + 0x6;
    static constexpr std::uint32_t AuxiliaryText1Id = FixtureTypeId + 0x7;
    static constexpr std::uint32_t PlotSymbolId = FixtureTypeId + 0x8;
    static constexpr std::uint32_t PlotSymbolScaleId = FixtureTypeId + 0x9;
    static constexpr std::uint32_t ConsoleIdentifierId = FixtureTypeId + 0xA;
    static constexpr std::uint32_t ConsoleStatusFlag1Id = FixtureTypeId + 0xB;
    static constexpr std::uint32_t ConsoleStatusFlag2Id = FixtureTypeId + 0xC;
    static constexpr std::uint32_t AuxiliaryText2Id = FixtureTypeId + 0xD;
    static constexpr std::uint32_t ControllersId = FixtureTypeId + 0xE;

    // The fixture kinds, fixed for a fixture's life; also the kind byte of the stream form: one per stored
    // fixture class (LightingFixtureKind, ...).
    enum FixtureKind : std::int32_t
    {
#define SHOWDECK_STORED_FIXTURE(Name, Code, Words, Counted, StreamForm) Name##Kind = Code,
#include "Model/Base/Document/StoredClasses.inc"
    };

    // The features that panes and operations read and set through GetControlValue and SetControlValue. Cell
    // indexes are cell numbers - 1; wheel, axis and blade indexes count from 0.
    enum Control : std::int32_t
    {
        BlinderIntensity = 0,
        Shutter = 1,
        CellIntensity = 2,
        Dimmer = 3,
        RedEmitter = 4,
        GreenEmitter = 5,
        BlueEmitter = 6,
        AuxiliaryEmitter1 = 7,
        AuxiliaryEmitter5 = 11,
        ColorTemperature = 12,
        SubtractiveChannel1 = 13,
        SubtractiveChannel3 = 15,
        HsiChannel1 = 16,
        HsiChannel2 = 17,
        HsiChannel3 = 18,
        Pan = 19,
        Tilt = 20,
        Pitch = 21,
        FieldAngle = 22,
        Zoom = 23,
        MediaOffsetX = 24,
        MediaOffsetY = 25,
        MediaScaleX = 26,
        MediaScaleY = 27,
        KeystoneX = 28,
        KeystoneY = 29,
        Iris = 30,
        FilamentAngle = 31,
        BladeInsertion = 32,
        BladeAngle = 33,
        BladeEdgeA = 34,
        BladeEdgeB = 35,
        BladeAssemblyRotation = 36,
        SlotFrameRotation = 37,
        Focus = 38,
        Frost = 39,
        CyanFlag = 40,
        MagentaFlag = 41,
        YellowFlag = 42,
        WarmFlag = 43,
        ColdFlag = 44,
        WheelRotation = 45,
        WheelSlot = 46,
        MotionX = 47,
        MotionY = 48,
        MotionZ = 49,
        Rotation = 50,
        Pump = 51,
    };

    // Flags GetOperationsMask sets for every fixture, for one on a locked layer, with a controller and patched.
    static constexpr int FixtureOperations[] = {6, 42, 60, 68, 70};
    static constexpr int LockedLayerOperation = 43;
    static constexpr int HasControllerOperation = 50;
    static constexpr int PatchedOperation = 52;

    // The response curves of dimmer (32) and a second intensity kind (42), used when a command spans exactly 0..1
    // or 1..0.
    static constexpr std::uint32_t DimmerCurveKind = 32;
    static constexpr std::uint32_t SecondCurveKind = 42;

    // A fixture of a kind; light-emitting fixtures are the plot-editable objects. The Mechanical goes ahead of
    // all others in the manager's list for motion fixtures (kind 1) and never registers without a document.
    Fixture(std::int32_t fixtureKind, bool lightEmitting, Document* document, std::int32_t typeId);
    // The Mechanical goes first (unregistered), then the controllers, then the texts and the symbol. A concrete
    // class whose fixture may still be registered unregisters it in its own destructor, before its part goes.
    ~Fixture() override;

    std::int32_t GetFixtureKind() const { return fixtureKind; }
    Model::RealTime::Mechanical& GetMechanicalSimulation() { return mechanical; }
    const Model::RealTime::Mechanical& GetMechanicalSimulation() const { return mechanical; }

    // Unless silent: registration as the layer says, then the project's fixture change stamp.
    void Attach(DocumentNode* parent, bool undoRedo, bool silent) override;
    // Unregisters, clears the selection flags, detaches and stamps the project.
    void Detach(bool undoRedo) override;
    // Channel changes tell the patched universes (code Universe::PatchChangedCode); channel, circuit, symbol and
    // symbol scale announce DrawingChanged (the two user texts do not); a new layer re-evaluates registration.
    void Notify(const Change& change) override;
    // A controller's patch or active mode change announces DrawingChanged.
    void NotifyParent(DocumentNode* child, const Change& change) override;
    // The layer's FixtureInformation announces GeometryChanged; its FixtureSimulation re-evaluates registration.
    void OnNodeNotification(DocumentNode* source, const Change& change) override;

    // The object's copy, then (from another fixture) the library identity, make, name, revision (the other's
    // library revision), weight, symbol and its scale, and a controller per controller of the other with clones of
    // its modes and the same active index; patches are not copied. All without undo.
    void CopyObjectProperties(const Object& other) override;
    // Replace operations: the object's own copy, then from another fixture the user's fields (the identifier and
    // the plot symbol only when keeping identity), and the patches of the controllers paired by position.
    void CopyProperties(const Object& other) override;
    void CopyProperties(const Object& other, bool keepIdentity);
    // CopyProperties(other, false) as an edit of a fixture in the document: while the fixture is attached every
    // value records an undo step, so that a copy inside one change is taken back by one undo; a detached fixture
    // (a clone on its way in) records nothing. Concrete classes whose own values record use this.
    void CopyPropertiesWithUndo(const Object& other);
    // A fixture with controllers is in the set only when one of them is unpatched or patched to a universe of
    // the set; then its layer decides as for any object.
    bool IsInFilterSet(const FilterSet& set) const override;
    using Object::IsInFilterSet;
    // VisitFixture when the filter passes the fixture (a kind of its own calls its own visit instead).
    bool Accept(ProjectVisitor& visitor) override;
    void GetOperationsMask(OperationsMask& mask) const override;
    // The first controller's patch (with undo).
    void SetPatch(Universe* universe, std::uint16_t address) override;
    // The user's channel (as a 16-bit number) and the first controller's patch.
    void SetPatch(std::int32_t channel, Universe* universe, std::uint16_t address, bool record);
    // Every controller loses its universe (with undo).
    void Unpatch() override;
    // Mode 1 (plot views 0 to 2) of a fixture with a plot symbol: the box of the symbol with its labels, placed
    // as the plots draw it and scaled by the style's symbol scale times PlotSymbolScale. The empty extent
    // otherwise.
    Core::Types::Composite::Extent GetExtent(std::int32_t view, const Core::Types::Composite::Matrix4f& matrix,
                                             std::int32_t mode, std::uint32_t options,
                                             const Model::Plots::PlotStyle* plotStyle,
                                             const TextMetrics* textMetrics) const override;

    // The operations every fixture kind adds, in their order.
    // The fixture's body under a matrix; base: the empty extent.
    virtual Core::Types::Composite::Extent GetBodyBounds(const Core::Types::Composite::Matrix4f& matrix) const;
    // The live state back to neutral for the current mechanical parameters (takes the Mechanical's lock).
    virtual void ResetRealTimeState();
    // One DMX command whose range holds the value, with the lock holder of the frame: the value mapped linearly
    // from the DMX range onto the command's value range (the from value when the range is a single value), shaped
    // by the response curve of kinds 32 and 42 when the value range is exactly 0..1 or 1..0, then applied to the
    // Mechanical. The mechanics' result: 0 nothing matched, 1 applied, 2 the state changed.
    virtual int ApplyDmxCommand(Model::RealTime::MechanicalLockHolder& holder, const FixtureControllerCommand& command,
                                std::uint16_t value);
    // The value a DMX level gives a command: mapped linearly from its DMX range onto its value range (the from
    // value for a single-value DMX range), then for kinds 32 and 42 with a value range of exactly 0..1 or 1..0
    // shaped by their response curves, v = 1 - (1 - v)^(6.3 - slope v) and v = 1 - (1 - v)^(10 - 7.91 v).
    static float MapDmxValue(const FixtureControllerCommand& command, std::uint16_t value, float slope = 5.1f);
    // The highest index a control kind takes; base 0.
    virtual std::int32_t GetMaxControlIndex(std::int32_t kind) const;
    // The display colour of a control; base: none (false).
    virtual bool GetControlColor(std::int32_t kind, std::uint32_t& color) const;
    // The current value of a control from the Mechanical's components (see the source for the kinds served);
    // false, with value untouched, when the fixture has no such control or the index lies past its elements.
    virtual bool GetControlValue(std::int32_t kind, std::int32_t index, float& value) const;
    // Sets a control from the control pane or an operation; base: no control is served (false).
    virtual bool SetControlValue(std::int32_t kind, std::int32_t index, float value, std::int32_t flag,
                                 UniverseFeedbackBuffer* feedback);
    // Copies the evaluated state to the render side; base: nothing.
    virtual void PublishRealTimeParameters();
    // Every controller forgets its last values and latches and applies its universe's levels again.
    virtual void ResetControllerValues();
    // The project's stream re-resolution (Project::RecreateVideoStreamsVisitor): each media stream broker that
    // is not connected calls Connect. Runs under the read lock with communication locks held: it must not begin
    // a change. Base: nothing.
    virtual void ResolveMediaStream();
    // The unit, patch (patched controllers only), channel (when not 0) and circuit labels; the view is not used.
    virtual Model::Plots::PlotSymbolLabels& GetPlotLabels(Model::Plots::PlotSymbolLabels& labels,
                                                          std::int32_t view) const;
    // The symbol's turn in plot view 0 (top), 1 (front) or 2 (section) from the placement's rotation; the
    // identity for other views.
    virtual Core::Types::Composite::Matrix4f GetPlotSymbolTransformation(std::int32_t view) const;
    // The plot symbol's label anchor; (0, 0.09, 0) without a symbol.
    virtual Core::Types::Composite::Vector3f GetPlotLabelAnchor() const;

    // The controllers' address texts in order, joined with ", "; unpatched controllers only when all is set (as
    // unpatchedText, the translated "Unpatched").
    Core::Types::String GetPatchText(bool all, const Core::Types::String& unpatchedText) const;
    // "{0} {1}" with make and name.
    Core::Types::String GetTypeName() const;
    // Writes a control's value back as DMX through the first controller with a universe and a valid mode that has
    // a command of the command's kind, mode and elements. False when no controller has one, and when that
    // controller cannot give the value (FixtureController::ApplyCommand false): the value is then not taken.
    bool ApplyCommand(const FixtureControllerCommand& command, float value, UniverseFeedbackBuffer* feedback);
    // A control's value for the command of that kind and mode on one element: offered to the controllers first
    // (ApplyCommand, so a patched fixture sends it as DMX and feeds it back), else applied to the mechanics.
    void ApplyControl(std::uint32_t kind, Model::RealTime::MechanicalCommand::Mode mode, std::uint16_t element,
                      float value, UniverseFeedbackBuffer* feedback);
    // Which emitters the commands of every mode of every controller drive on a cell (from 1): bit 0 the dimmer,
    // bits 1 to 8 the emitter levels; without those 15 for colour mixing with intensity, 14 for colour mixing
    // alone, 1 for intensity alone, else 0.
    std::uint16_t GetCellEmitterMask(std::uint32_t cell) const;
    // Registers the Mechanical while the fixture is shown (no layer, or its layer simulates fixtures) and
    // unregisters it otherwise; see the class comment.
    void UpdateMechanicalRegistration();
    // The first controller; null when there is none.
    FixtureController* GetFirstController() const { return Controllers.Get(0); }

    // The stored forms. Both dispatchers hand a stored fixture to the fixture class readers that the object readers
    // in use hold (ObjectReaders::Current): the tree reader tries the classes' readers in their order on a
    // "Selectable" element's first child (null, the context untouched, when no class takes it); the stream reader
    // reads the fixture kind byte after object kind 1 and hands the record to that kind's reader. A kind without
    // a reader (4 and above among them) fails the context: a record carries no length, so it cannot be skipped.
    static Fixture* ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element,
                             Document* document);
    static Fixture* ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader,
                               Document* document);
    // The part every fixture class stores first in its class element: the object keys, "LibraryIdentifier",
    // "LibraryRevision", "LibrarySchemeRevision", "LibrarySchemeRevisionRecognizedAtSave" (always written as the
    // scheme revision this program knows), "Make", "Name", "Weight", "Channel", "ConsoleIdentifier", then one
    // "FixtureDMXController" per controller. Reading sets Revision to the library revision and takes every child
    // that the controller reader takes. False when the context failed.
    bool ReadTreeFields(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element);
    bool WriteTreeFields(Core::IO::BlockTree* element, Core::IO::StreamingContext& context, bool withPatch) const;
    // The same part in a stream record, gated by the context's file version (see FixtureFiles.cpp for the order).
    bool ReadStreamFields(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader);
    bool WriteStreamFields(Core::IO::StreamWriter& writer, Core::IO::StreamingContext& context, bool withPatch) const;
    // Selectable kind 0, object kind 1 and the fixture kind byte: what precedes a fixture's class part.
    void WriteStreamHeader(Core::IO::StreamWriter& writer) const;
    using Object::WriteStreamHeader;
    // What writers store as LibrarySchemeRevisionRecognizedAtSave.
    static constexpr std::uint32_t RecognizedSchemeRevision = 18;

    // Library identity: plain fields, not undoable.
    Core::Types::Uuid LibraryIdentifier;
    std::uint32_t LibraryRevision = 0;
    std::uint32_t LibrarySchemeRevision = 0;
    std::uint32_t LibrarySchemeRevisionRecognizedAtSave = 0;

    DocumentProperty<Core::Types::String> Make{this, MakeId, Core::Types::String(u"")};
    DocumentProperty<Core::Types::String> Name{this, NameId, Core::Types::String(u"")};
    // The library revision as an undoable property.
    DocumentProperty<std::int32_t> Revision{this, RevisionId, 0};
    DocumentProperty<float> Weight{this, WeightId, 0.0f};
    // The user's channel number; 0 none.
    DocumentProperty<std::int32_t> Channel{this, ChannelId, 0};
    DocumentProperty<Core::Types::String> Circuit{this, CircuitId, Core::Types::String(u"")};
    DocumentProperty<Core::Types::String> AuxiliaryText1{this, AuxiliaryText1Id, Core::Types::String(u"")};
    DocumentProperty<Core::Types::Ref<Model::Plots::PlotSymbol>> PlotSymbol{this, PlotSymbolId};
    DocumentProperty<float> PlotSymbolScale{this, PlotSymbolScaleId, 1.0f};
    // The fixture's identifier on a linked console; -1 none.
    DocumentProperty<std::int32_t> ConsoleIdentifier{this, ConsoleIdentifierId, -1};
    // The console's fixture status, set by the console link; never stored.
    DocumentProperty<bool> ConsoleStatusFlag1{this, ConsoleStatusFlag1Id, false};
    DocumentProperty<bool> ConsoleStatusFlag2{this, ConsoleStatusFlag2Id, false};
    DocumentProperty<Core::Types::String> AuxiliaryText2{this, AuxiliaryText2Id, Core::Types::String(u"")};
    DocumentNodeList<FixtureController> Controllers{this, ControllersId};

private:
    void CopyFixtureValues(const Object& other, bool keepIdentity, bool record);

    const std::int32_t fixtureKind;
    // Last, so that it goes first.
    Model::RealTime::Mechanical mechanical;
};

} // namespace Model::Base
