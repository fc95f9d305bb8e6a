#pragma once

#include "Core/IO/BlockTree.h"
#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamingContext.h"
#include "Core/Types/Composite/Extent.h"
#include "Core/Types/Composite/Matrix4f.h"
#include "Core/Types/Composite/Vector.h"
#include "Core/Types/Ref.h"
#include "Core/Types/String.h"
#include "Model/Base/Objects/Annotation.h"
#include "Model/Base/Document/DocumentNodeProperty.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Base/Objects/Object.h"
#include "Model/Plots/PlotSymbol.h"

#include <atomic>
#include <cstdint>

namespace Core::IO
{
class StreamWriter;
}

namespace Model::Base
{

class Symbol;

// The label of a symbol: up to two lines, a text line (the symbol's unit and its annotation text) and below it a
// coordinate line that says where the symbol stands, in axis numbers or in stage or house directions. The label
// is not turned with its symbol, and it sits above the symbol's outline.
class SymbolAnnotation : public Annotation
{
public:
    // The label's two lines, made for each query.
    struct Texts
    {
        // The unit and the annotation text, joined by ", "; empty when both are.
        Core::Types::String text;
        // Empty unless the symbol shows its coordinates.
        Core::Types::String coordinates;
    };

    // The text line sits this many text heights above the coordinate line.
    static constexpr float LineGap = 0.45f;

    explicit SymbolAnnotation(Symbol* symbol);
    ~SymbolAnnotation() override;

    Symbol* GetSymbol() const { return symbol; }

    // The text line is the unit (left out when the plot symbol shows instrument numbers: it draws the unit inside
    // itself), then ", " and the annotation when there is one; the coordinate line is the symbol's coordinate
    // text when it shows its coordinates.
    Texts GetTexts() const;

    // (0, t x k x Scale, 0): t the highest point of the plot symbol's outline (its largest -y), k the plot
    // style's symbol scale (1 without a style); the origin without a plot symbol.
    Core::Types::Composite::Vector3f GetLabelOffset(const Model::Plots::PlotStyle* plotStyle) const override;
    // The identity in every view: the label is not turned with the symbol.
    Core::Types::Composite::Matrix4f GetLabelTransformation(std::int32_t view) const override;
    // The two lines laid out upwards from the label's origin, each centred on the y axis: the coordinate line's
    // rounded box from 0, then the text line's box 0.45 text heights above it (from 0 without a coordinate line),
    // all under the label transformation. The text height is the plot style's text size (0.086 without a style).
    // Invalid when a plot style switches symbol annotations off, when both lines are empty and without text
    // metrics to measure with.
    Core::Types::Composite::Extent GetLabelExtent(std::int32_t view, const Core::Types::Composite::Matrix4f& matrix,
                                                  std::int32_t mode, std::uint32_t options,
                                                  const Model::Plots::PlotStyle* plotStyle,
                                                  const TextMetrics* textMetrics,
                                                  const Core::Types::Composite::Matrix4f& labelTransformation) const override;

private:
    // The sizes of the label's two lines at one text height, as GetLabelExtent lays them out.
    struct LineSizes
    {
        bool text = false;
        Core::Types::Composite::Vector2f textSize;
        bool coordinates = false;
        Core::Types::Composite::Vector2f coordinateSize;
    };
    // What the coordinate text is made of: the placement's origin (as bits), the symbol's precision and style and
    // the process's measurement system and decimal character.
    struct CoordinateKey
    {
        std::uint32_t x = 0, y = 0, z = 0;
        std::int32_t precision = 0, style = 0;
        bool imperial = false;
        char16_t decimal = 0;
        bool operator==(const CoordinateKey&) const = default;

        static CoordinateKey Of(const Symbol& symbol);
        // Precision and style in one word.
        std::uint64_t StyleBits() const;
    };
    // The label's texts as they were last composed and the sizes last measured from them, with what each was made
    // from. A plot redraw asks every label for its box, while the texts change only when the symbol is edited and
    // the coordinate text costs several formatted numbers. Only the reader that holds writing touches these.
    struct Measures
    {
        Core::Types::String unit;
        Core::Types::String annotation;
        bool unitInside = false;
        bool textsKnown = false;
        CoordinateKey coordinateKey;
        Core::Types::String coordinates;
        bool coordinatesKnown = false;
        std::uint64_t metrics = 0;
        std::uint32_t height = 0;
        LineSizes sizes;
        bool textSizeKnown = false;
        bool coordinateSizeKnown = false;
    };
    // What readers check the current texts against, published from the measures: a reader takes the sizes when
    // it finds the same count before and after reading and everything else the same as the symbol's now. The
    // count is odd while the writer changes the rest.
    struct Published
    {
        std::atomic<std::uint32_t> count{0};
        std::atomic<std::uint32_t> state{0};
        std::atomic<const void*> unit{nullptr};
        std::atomic<const void*> annotation{nullptr};
        std::atomic<std::uint64_t> metrics{0};
        std::atomic<std::uint32_t> height{0};
        std::atomic<std::uint32_t> x{0}, y{0}, z{0};
        std::atomic<std::uint64_t> coordinateStyle{0};
        std::atomic<std::uint64_t> textSize{0};
        std::atomic<std::uint64_t> coordinateSize{0};
    };

    // The line sizes, composed and measured now.
    LineSizes MeasureLines(const TextMetrics& textMetrics, float height) const;
    // The line sizes from the measures, brought up to date first; the caller holds writing.
    LineSizes KeptLines(const TextMetrics& textMetrics, float height) const;
    // The published sizes when they hold for the symbol, the metrics and the height as they are now.
    bool PublishedLines(const TextMetrics& textMetrics, float height, LineSizes& sizes) const;
    // Publishes the measures; the caller holds writing.
    void Publish() const;

    Symbol* const symbol;
    mutable Published published;
    // Held by the reader that brings the measures up to date; another reader meanwhile measures on its own
    // rather than wait.
    mutable std::atomic<bool> writing{false};
    mutable Measures measures;
};

// A plan sign placed in the venue: a plot symbol (a power bolt, a pump, a rigging point) drawn at the symbol's
// position, scaled, with a label beside it. It has no body in the 3D scene: plots and plan views draw its plot
// symbol's shapes and ask for its extent and edges, and the label renderer draws its annotation. The plot symbol
// is shared with the library and with other objects and is never copied.
//
// Changes of Scale announce GeometryChanged; changes of the label's texts and coordinate settings, and replacing
// the label, announce DrawingChanged (the label and CoordinateStyle share one id).
class Symbol : public Object
{
public:
    static constexpr std::int32_t TypeId = 0xC0000;
    static constexpr std::uint32_t PlotSymbolId = TypeId + 0x1;
    static constexpr std::uint32_t ScaleId = TypeId + 0x2;
    static constexpr std::uint32_t ExtraTextId = TypeId + 0x4;
    static constexpr std::uint32_t ExtraValue1Id = TypeId + 0x5;
    static constexpr std::uint32_t ExtraValue2Id = TypeId + 0x6;
    static constexpr std::uint32_t AnnotationId = TypeId + 0x7;
    static constexpr std::uint32_t ShowCoordinateId = TypeId + 0x8;
    static constexpr std::uint32_t CoordinatePrecisionId = TypeId + 0x9;
    static constexpr std::uint32_t CoordinateStyleId = TypeId + 0xA;
    static constexpr std::uint32_t UnitAnnotationId = CoordinateStyleId;

    // Stream fields by file version: each is stored after the version named.
    static constexpr std::uint32_t VersionExtrasAfter = 240000004;
    static constexpr std::uint32_t VersionScaleAfter = 240000008;
    static constexpr std::uint32_t VersionShowCoordinateAfter = 2019000006;
    static constexpr std::uint32_t VersionAuxiliaryTextAfter = 2019000015;
    static constexpr std::uint32_t VersionCoordinatePrecisionAfter = 2019001000;
    static constexpr std::uint32_t VersionCoordinateStyleAfter = 2020000014;

    // What the label renderer gives a symbol's label.
    static constexpr float LabelDistance = 1.5f;

    // A symbol without a plot symbol, at scale 1, with its label; not in any list.
    explicit Symbol(Document* document);
    ~Symbol() override;

    // Object's, then on an attached symbol GeometryChanged after Scale and DrawingChanged after the annotation
    // text, the coordinate switch, precision or style, and the label.
    void Notify(const Change& change) override;
    // A symbol in the target document with the object properties, the same plot symbol and the symbol's values,
    // all without undo; its label takes this label's plot adjustments.
    Selectable* Clone(Document* target) const override;
    using Object::SetSelected;
    // With withAnnotation the label is selected or deselected first; then the symbol.
    void SetSelected(bool selected, bool withAnnotation);
    // The "Symbol" element: the object keys, the label's plot adjustments under "UnitAnnotation", the plot symbol
    // as child "PlotSymbol" (when there is one) and "Annotation".
    bool WriteTreeContent(Core::IO::StreamingContext& context, Core::IO::BlockTree* element) const override;
    // The stream record of the context's file version. A symbol without a plot symbol cannot be written to a
    // stream (the record has no form for it): false with the context failed.
    bool WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const override;
    // VisitSymbol when the filter passes the symbol.
    bool Accept(ProjectVisitor& visitor) override;
    // Walks the label (enter, accept, children, leave) when the visitor's scope takes in more than objects,
    // whatever the filter says of the symbol; returns whether the filter passes the symbol.
    bool AcceptChildren(ProjectVisitor& visitor) override;
    // Object's entries, and selecting only labels.
    void GetOperationsMask(OperationsMask& mask) const override;
    // The box of the plot symbol's points placed at the symbol's origin (its rotation is not used) under
    // matrix x Tr(o) x P x S x R: R lays the symbol into the view (top: x by 90 degrees; front: x by 180 degrees;
    // section: x by 180, then y by 90 degrees; other views: x by 90 degrees, without P and S), S scales by Scale
    // times the plot style's symbol scale (with mode 1 and a style, else Scale alone) and P is the view's plot
    // adjustment with mode 1. Invalid without a plot symbol.
    Core::Types::Composite::Extent GetExtent(std::int32_t view, const Core::Types::Composite::Matrix4f& matrix,
                                             std::int32_t mode, std::uint32_t options,
                                             const Model::Plots::PlotStyle* plotStyle,
                                             const TextMetrics* textMetrics) const override;
    // The segments of every polyline shape of the plot symbol in the symbol's own space, a point (x, y) of the
    // shape becoming (Scale x x, 0, -Scale x y); the caller places them (the matrix is not applied).
    void EmitEdges(EdgeSink& sink, const Core::Types::Composite::Matrix4f& matrix) const override;

    // The label record the symbol drawing reads: the unit as instrument number when the plot symbol shows one.
    Model::Plots::PlotSymbolLabels GetPlotLabels() const;
    // The symbol's origin, each axis rounded to CoordinatePrecision and written as a length, in the
    // CoordinateStyle: "X{0}{1} Z{2}{3}" (XZ), "SL"/"SR" and "DS"/"US" with magnitudes (Stage), "HR"/"HL" and
    // "DS"/"US" with magnitudes (House), else "X{0}{1} Y{2}{3} Z{4}{5}"; a number that is not negative has a
    // space before it (so that signed and unsigned numbers line up), and 0 counts as not negative.
    Core::Types::String GetCoordinateText() const;

    SymbolAnnotation* GetAnnotation() const { return UnitAnnotation.Get(); }

    // A "Symbol" element (null without touching the context for another name): the object keys, the plot symbol
    // from a "PlotSymbol" child, or in older files from the first child of a "Symbol" child, or none when neither
    // child is there; "Annotation" and the label's plot adjustments. Null with the context failed when a child
    // that is there does not read as a plot symbol (an old "Symbol" child without children among them) or a key
    // does not fit. The tree form leaves every other symbol value at its default.
    static Symbol* ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element,
                            Document* document);
    // The record after its object kind, by the context's file version. Null with the context failed when it
    // cannot be read; a record always holds a plot symbol, and one that does not read fails it.
    static Symbol* ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader,
                              Document* document);

    DocumentProperty<Core::Types::Ref<Model::Plots::PlotSymbol>> PlotSymbol{this, PlotSymbolId};
    // Size factor of the drawn symbol and of its label's offset.
    DocumentProperty<float> Scale{this, ScaleId, 1.0f};
    // The label's texts, kept beside what the extent reads: a plot redraw reads them all for every symbol.
    // Free text of the label, after the unit.
    DocumentProperty<Core::Types::String> Annotation{this, AnnotationId, Core::Types::String(u"")};
    // The label adds a line with the coordinates.
    DocumentProperty<bool> ShowCoordinate{this, ShowCoordinateId, false};
    DocumentProperty<Precisions> CoordinatePrecision{this, CoordinatePrecisionId, CentimeterOrInch};
    DocumentProperty<CoordinateStyles> CoordinateStyle{this, CoordinateStyleId, XZ};
    // Stored, copied and read back; nothing else reads them.
    DocumentProperty<Core::Types::String> ExtraText{this, ExtraTextId, Core::Types::String(u"")};
    DocumentProperty<float> ExtraValue1{this, ExtraValue1Id, 0.0f};
    DocumentProperty<float> ExtraValue2{this, ExtraValue2Id, 0.0f};
    // The label, owned: attached, detached and deleted with the symbol.
    DocumentNodeProperty<SymbolAnnotation> UnitAnnotation{this, UnitAnnotationId};
};

} // namespace Model::Base
