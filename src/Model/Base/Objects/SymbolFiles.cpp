// The stored forms of a symbol: its "Symbol" element and its stream record.
#include "Core/IO/ReadSupport.h"
#include "Core/IO/StreamWriter.h"
#include "Model/Base/Objects/Symbol.h"

#include <memory>

namespace Model::Base
{

using Core::IO::BlockTree;
using Core::IO::NonNull;
using Core::IO::StreamingContext;
using Core::IO::StreamReader;
using Core::Types::String;

namespace
{

// ReadTree and WriteTreeContent both take the prefix from here, so the label is read back under
// the text it was written with. It is built on the first call, which keeps it independent of the
// order in which statics are set up.
const String& LabelPrefix()
{
    static const String prefix(u"UnitAnnotation");
    return prefix;
}

// The plot symbol of a symbol element, into *out: from a "PlotSymbol" child, else from the first child of an old
// "Symbol" child (whatever that child is named), else none. False (the context failed) when a child that is
// there does not read as a plot symbol.
bool ReadPlotSymbolChild(StreamingContext& context, const BlockTree* element,
                         Core::Types::Ref<Model::Plots::PlotSymbol>& out)
{
    // The newer child decides alone: when it is there but cannot be read, the old form is not
    // tried.
    if (const BlockTree* child = element->FindChild(u"PlotSymbol"))
    {
        out = Model::Plots::PlotSymbol::ReadTree(context, child);
        if (!out)
            context.Explain(u"symbol", u"its \"PlotSymbol\" element is not a plot symbol that can be read");
        return static_cast<bool>(out);
    }
    // Having neither child is no error: out stays as it came, and the symbol is still accepted.
    const BlockTree* old = element->FindChild(u"Symbol");
    if (!old)
        return true;
    const BlockTree* first = old->GetChildren().Head() ? old->GetChildren().Head()->Item() : nullptr;
    if (!first)
    {
        context.Fail(u"symbol", u"its old \"Symbol\" element holds no plot symbol");
        return false;
    }
    out = Model::Plots::PlotSymbol::ReadTree(context, first, first->GetName());
    if (!out)
        context.Explain(u"symbol", u"the plot symbol of its old \"Symbol\" element cannot be read");
    return static_cast<bool>(out);
}

} // namespace

Symbol* Symbol::ReadTree(StreamingContext& context, const BlockTree* element, Document* document)
{
    if (!element || !(element->GetName() == u"Symbol"))
        return nullptr;
    auto symbol = std::make_unique<Symbol>(document);
    Object::ReadTreeFields(*symbol, context, element, nullptr);
    if (context.HasFailed() || !ReadPlotSymbolChild(context, element, *symbol->PlotSymbol.GetValuePointer()))
    {
        context.SetFailed();
        return nullptr;
    }
    element->GetString(context, u"Annotation", *symbol->Annotation.GetValuePointer());
    if (SymbolAnnotation* label = symbol->GetAnnotation())
        label->ReadPlotTransformationsTree(context, element, LabelPrefix());
    // The annotation text and the label are checked only through the context. On this return, as
    // on the one above, the unique pointer frees the half-read symbol; release() hands a complete
    // one to the caller.
    if (context.HasFailed())
        return nullptr;
    return symbol.release();
}

// The record is read by position, so the order of the reads and the version tests must match
// WriteStream; one field too many or too few shifts everything after it.
Symbol* Symbol::ReadStream(StreamingContext& context, StreamReader& reader, Document* document)
{
    auto symbol = std::make_unique<Symbol>(document);
    const std::uint32_t version = context.GetFileVersion();
    if (!Object::ReadStreamFields(*symbol, context, reader, nullptr))
        return nullptr;
    if (SymbolAnnotation* label = symbol->GetAnnotation())
        Annotation::ReadStreamFields(*label, context, reader);
    // Stopped here, so that a plot symbol is not read from a stream that has already gone wrong. A
    // reader failure is turned into a context failure as well.
    if (reader.HasFailed() || context.HasFailed())
    {
        context.SetFailed();
        return nullptr;
    }
    Core::Types::Ref<Model::Plots::PlotSymbol> plotSymbol = Model::Plots::PlotSymbol::ReadStream(context, reader);
    if (!plotSymbol)
    {
        context.Explain(u"symbol", u"its plot symbol cannot be read");
        return nullptr;
    }
    *symbol->PlotSymbol.GetValuePointer() = plotSymbol;
    // An "After" version is the last one without the field, so the test is strict: a file of
    // exactly VersionScaleAfter has no scale and keeps the constructor's value, one of
    // VersionScaleAfter + 1 has it.
    if (version > VersionScaleAfter)
        *symbol->Scale.GetValuePointer() = reader.ReadFloat();
    *symbol->Annotation.GetValuePointer() = NonNull(reader.ReadString());
    if (version > VersionShowCoordinateAfter)
        *symbol->ShowCoordinate.GetValuePointer() = reader.ReadUInt8() != 0;
    if (version > VersionCoordinatePrecisionAfter)
        *symbol->CoordinatePrecision.GetValuePointer() = static_cast<Precisions>(reader.ReadInt32());
    if (version > VersionCoordinateStyleAfter)
        *symbol->CoordinateStyle.GetValuePointer() = static_cast<CoordinateStyles>(reader.ReadInt32());
    if (version > VersionExtrasAfter)
        *symbol->ExtraText.GetValuePointer() = NonNull(reader.ReadString());
    if (version > VersionAuxiliaryTextAfter)
        *symbol->AuxiliaryText.GetValuePointer() = NonNull(reader.ReadString());
    // The same gate as ExtraText, tested a second time because the auxiliary text lies between the
    // extra text and the two values in the record; joining the blocks would change the order.
    if (version > VersionExtrasAfter)
    {
        *symbol->ExtraValue1.GetValuePointer() = reader.ReadFloat();
        *symbol->ExtraValue2.GetValuePointer() = reader.ReadFloat();
    }
    return FinishStreamRead(std::move(symbol), context, reader);
}

// Of the symbol's own values, these are the ones ReadTree takes back: label transformations, plot
// symbol and annotation text. Scale and the coordinate settings are not written here. A missing
// label or plot symbol is left out without failing, unlike in WriteStream.
bool Symbol::WriteTreeContent(StreamingContext& context, BlockTree* element) const
{
    return WriteClassElement(context, element, String(u"Symbol"), [&](BlockTree* own) {
        const SymbolAnnotation* label = GetAnnotation();
        if (label && !label->WritePlotTransformationsTree(context, own, LabelPrefix()))
            return false;
        if (const Core::Types::Ref<Model::Plots::PlotSymbol>& symbol = PlotSymbol.Get();
            symbol && !symbol->WriteTreeNamed(context, own))
            return false;
        return own->AddString(context, u"Annotation", NonNull(Annotation.Get()));
    });
}

// Both parts are tested before the header goes out, so a refused symbol adds nothing to the
// stream.
bool Symbol::WriteStream(StreamingContext& context, Core::IO::StreamWriter& writer) const
{
    const Core::Types::Ref<Model::Plots::PlotSymbol>& symbol = PlotSymbol.Get();
    const SymbolAnnotation* label = GetAnnotation();
    // The record has no form for a symbol without a plot symbol (or without its label).
    if (!symbol || !label)
    {
        context.SetFailed();
        return false;
    }
    const std::uint32_t version = context.GetFileVersion();
    WriteStreamHeader(*this, writer);
    if (!WriteStreamFields(*this, context, writer) || !label->WriteStream(context, writer) ||
        !symbol->WriteStream(context, writer))
    {
        context.SetFailed();
        return false;
    }
    if (version > VersionScaleAfter)
        writer.WriteFloat(Scale.Get());
    writer.WriteString(Annotation.Get());
    if (version > VersionShowCoordinateAfter)
        writer.WriteUInt8(ShowCoordinate.Get() ? 1 : 0);
    if (version > VersionCoordinatePrecisionAfter)
        writer.WriteInt32(CoordinatePrecision.Get());
    if (version > VersionCoordinateStyleAfter)
        writer.WriteInt32(CoordinateStyle.Get());
    if (version > VersionExtrasAfter)
        writer.WriteString(ExtraText.Get());
    if (version > VersionAuxiliaryTextAfter)
        writer.WriteString(AuxiliaryText.Get());
    if (version > VersionExtrasAfter)
    {
        writer.WriteFloat(ExtraValue1.Get());
        writer.WriteFloat(ExtraValue2.Get());
    }
    // The single writes above are not checked one by one; a writer failure is picked up once,
    // here.
    if (writer.HasFailed())
        context.SetFailed();
    return !context.HasFailed();
}

} // namespace Model::Base
