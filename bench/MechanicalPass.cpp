// One pass of the real-time manager over 2,000 changed Mechanicals whose handlers do nothing, beside a flat loop
// over 2,000 records that each hold a changed flag and a handler (clear the flag, call the handler). Both loops
// first mark every element changed, as the DMX thread would. After the table the pass time is printed against
// the 0.5 ms it has within a 60 Hz tick, with the pass/flat ratio: the price of the document read lock, the
// manager's lock, one Mechanical lock per fixture and the list walk.

#include "Model/Base/Document/Document.h"
#include "Model/RealTime/Manager.h"
#include "Model/RealTime/Mechanical.h"

#include "RecordingReporter.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
constexpr int Count = 2000;

class QuietHandler final : public Model::RealTime::MechanicalHandler
{
public:
    void UpdateMechanics(const Model::RealTime::MechanicalContext&) override {}
};

struct Fixture
{
    explicit Fixture(Model::Base::Document* document) : mechanical(&handler, false, document) {}
    QuietHandler handler;
    Model::RealTime::Mechanical mechanical;
};

void BM_MechanicalPass(benchmark::State& state)
{
    Model::RealTime::Manager manager;
    Model::Base::Document document;
    manager.AddDocument(&document);
    std::vector<std::unique_ptr<Fixture>> fixtures;
    for (int index = 0; index < Count; ++index)
    {
        fixtures.push_back(std::make_unique<Fixture>(&document));
        fixtures.back()->mechanical.SetParameters(Model::RealTime::MechanicalParameters(1, 1, 0, 1));
        manager.AddMechanical(&fixtures.back()->mechanical);
    }
    for (auto _ : state)
    {
        for (const auto& fixture : fixtures)
            fixture->mechanical.MarkChanged();
        benchmark::DoNotOptimize(manager.ProcessMechanics());
    }
    fixtures.clear();
    manager.RemoveDocument(&document);
    state.SetItemsProcessed(state.iterations() * Count);
}

struct Record
{
    std::atomic<std::uint8_t> changed{0};
    Model::RealTime::MechanicalHandler* handler = nullptr;
};

void BM_FlatLoop(benchmark::State& state)
{
    Model::RealTime::Manager manager;
    Model::RealTime::Mechanical mechanical(nullptr, false, nullptr);
    QuietHandler handler;
    std::vector<Record> records(Count);
    for (Record& record : records)
        record.handler = &handler;
    const Model::RealTime::MechanicalContext context{mechanical, manager, 0};
    for (auto _ : state)
    {
        for (Record& record : records)
            record.changed.store(1, std::memory_order_release);
        for (Record& record : records)
        {
            if (record.changed.exchange(0, std::memory_order_acq_rel))
                record.handler->UpdateMechanics(context);
        }
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(state.iterations() * Count);
}

BENCHMARK(BM_MechanicalPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlatLoop)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double pass = reporter.TimeOf("BM_MechanicalPass");
    const double flat = reporter.TimeOf("BM_FlatLoop");
    if (pass > 0 && flat > 0)
        std::printf("pass over %d changed Mechanicals: %.3f ms (target under 0.5 ms); pass / flat loop: %.1f\n", Count,
                    pass / 1000.0, pass / flat);
    benchmark::Shutdown();
    return 0;
}
