// One 512-channel DMX frame from a provider universe through the project universe to 100 patched listeners
// (each reads its level when it hears the announcement), beside a plain memcmp + memcpy of the 512 bytes that a
// frame costs at the least. Target: under 2 microseconds per frame.

#include "Communication/Base/Manager.h"
#include "Communication/Base/Universe.h"
#include "Model/Base/Document/Document.h"
#include "Model/Base/Document/DocumentNodeList.h"
#include "Model/Base/Settings/Universe.h"
#include "Model/Base/Settings/UniversePatchProperty.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

using namespace Model::Base;

class BenchDocument : public Document
{
public:
    BenchDocument() { Attach(nullptr, false, false); }
    DocumentNodeList<Universe> universes{this, TypeId + 1};
};

// Stands for a patched fixture. It holds a reference to the document's universe list through its
// patch, so it has to be destroyed before the document.
class Listener : public DocumentNode
{
public:
    Listener(BenchDocument* document) : DocumentNode(document, 0x200000), patch(this, 0x200001, &document->universes) {}
    void OnNodeNotification(DocumentNode* source, const Change& change) override
    {
        // The level is read inside the notification, so the measured time of a frame includes the
        // lookup by each listener. Adding it to sum gives the read a visible result.
        if (change.code == Universe::OutputUpdatedExternallyCode)
            sum += static_cast<Universe*>(source)->GetOutputLevel(patch.channel.Get());
        DocumentNode::OnNodeNotification(source, change);
    }

    UniversePatchProperty patch;
    std::uint64_t sum = 0;
};

// A provider's universe as a provider makes one.
class ProviderUniverse : public Communication::Base::Universe
{
public:
    explicit ProviderUniverse(Communication::Base::Manager& manager) : Universe(manager, Core::Types::Uuid::Create()) {}
    // Withdraws here, while the overrides below are still in force; once the base destructor runs,
    // virtual calls no longer reach them.
    ~ProviderUniverse() override { Withdraw(); }
    Core::Types::String GetDisplayName() const override { return Core::Types::String(u"Bench"); }
    Core::Types::String GetShortName() const override { return Core::Types::String(u"Bench"); }
    Core::Types::String GetPath() const override { return Core::Types::String(u"Bench/1"); }
};

// Two frames that differ in every channel, since i and 255 - i never agree modulo 256: index 0
// holds 0 and 255, index 300 holds 44 and 211.
std::array<std::array<std::uint8_t, 512>, 2> Frames()
{
    std::array<std::array<std::uint8_t, 512>, 2> frames;
    for (int i = 0; i < 512; ++i)
    {
        frames[0][i] = static_cast<std::uint8_t>(i);
        frames[1][i] = static_cast<std::uint8_t>(255 - i);
    }
    return frames;
}

void ProjectUniverseFrame(benchmark::State& state)
{
    BenchDocument document;
    auto* universe = new Universe(&document);
    universe->BlindMode.Set(Universe::Never, false);
    document.universes.AddWithoutUndo(universe);
    std::vector<std::unique_ptr<Listener>> listeners;
    for (int i = 0; i < state.range(0); ++i)
    {
        listeners.push_back(std::make_unique<Listener>(&document));
        listeners.back()->patch.universe.Set(universe, false);
        // Spreads the patches over the frame: 100 listeners take 0, 5, up to 495. Beyond 103
        // listeners the value would pass 511.
        listeners.back()->patch.channel.Set(static_cast<std::uint16_t>(i * 5), false);
    }
    std::unique_ptr<Communication::Base::Manager> manager(Communication::Base::Manager::Create(nullptr, 0));
    if (!manager)
    {
        state.SkipWithError("no communication manager");
        return;
    }
    auto provider = std::make_unique<ProviderUniverse>(*manager);
    provider->Announce();
    universe->SetCommunicationManager(manager.get());
    universe->SetCommunicationUniverse(provider->GetIdentifier(), provider->GetPath());
    const auto frames = Frames();
    std::size_t n = 0;
    for (auto _ : state)
    {
        // The low bit of n alternates the frames, so no write repeats the levels of the one before
        // it.
        provider->WritePrimaryLevels(frames[n++ & 1].data(), 512);
    }
    std::uint64_t total = 0;
    for (const auto& listener : listeners)
        total += listener->sum;
    benchmark::DoNotOptimize(total);
    // With no listeners the total is rightly 0, and a run of a single iteration is not judged.
    if (total == 0 && state.range(0) > 0 && state.iterations() > 1)
        state.SkipWithError("the listeners heard nothing");
    // Listeners go first, then the universe's link to the provider, then the provider, whose
    // destructor withdraws it while the manager is still alive. The manager follows at the end of
    // the scope, ahead of the document declared before it.
    listeners.clear();
    universe->SetCommunicationUniverse(Core::Types::Uuid(), Core::Types::String(u""));
    provider.reset();
}
// 100 listeners is the measured case; 0 shows what the universe itself costs per frame.
BENCHMARK(ProjectUniverseFrame)->Arg(100)->Arg(0);

void PlainCompareAndCopy(benchmark::State& state)
{
    const auto frames = Frames();
    std::array<std::uint8_t, 512> held{};
    std::size_t n = 0;
    for (auto _ : state)
    {
        const std::uint8_t* frame = frames[n++ & 1].data();
        // The comparison finds a difference on every pass, so the copy is always part of the time:
        // zeros against the first frame differ at byte 1, the two frames at byte 0.
        if (std::memcmp(held.data(), frame, 512) != 0)
            std::memcpy(held.data(), frame, 512);
        benchmark::DoNotOptimize(held.data());
        // Makes the compiler treat the copied bytes as read, so that it cannot drop the copy.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(PlainCompareAndCopy);

} // namespace

BENCHMARK_MAIN();
