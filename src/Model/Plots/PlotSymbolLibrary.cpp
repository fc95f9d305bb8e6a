// The library's built-in plot symbols: found by type code among the archive's plot-symbol items and read once.

#include "Core/IO/StreamReader.h"
#include "Library/Archive.h"
#include "Model/Plots/PlotSymbol.h"

namespace Model::Plots
{

using Core::Types::Ref;

Ref<PlotSymbol> PlotSymbol::FindByType(std::int32_t type)
{
    return FindByType(type, Library::Archive::GetApplicationArchive());
}

Ref<PlotSymbol> PlotSymbol::FindByType(std::int32_t type, const Library::Archive* archive)
{
    if (!archive)
        return nullptr;
    const Library::TableEntry* item = archive->FindPlotSymbolItem(static_cast<std::uint32_t>(MapOldType(type)));
    return item ? ReadLibraryItem(*archive, *item) : nullptr;
}

Ref<PlotSymbol> PlotSymbol::ReadLibraryItem(const Library::Archive& archive, const Library::TableEntry& item)
{
    if (item.kind != Library::TableEntry::PlotSymbol)
        return nullptr;
    const Ref<Core::ReferenceCounted> kept = item.GetKeptItem();
    if (kept)
        return Ref<PlotSymbol>(dynamic_cast<PlotSymbol*>(kept.Get()));
    std::uint32_t version = 0;
    const Ref<Library::FileReader> file = archive.OpenItem(item, version);
    if (!file)
        return nullptr;
    Core::IO::StreamingContext context(version);
    Ref<PlotSymbol> symbol = ReadStream(context, file->GetStream());
    if (!symbol)
        return nullptr;
    // Another thread may have read the item meanwhile: every caller gets the symbol kept first.
    const Ref<Core::ReferenceCounted> first = item.KeepItem(Ref<Core::ReferenceCounted>(symbol));
    return Ref<PlotSymbol>(dynamic_cast<PlotSymbol*>(first.Get()));
}

} // namespace Model::Plots
