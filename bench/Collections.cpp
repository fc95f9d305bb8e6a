// The program's containers beside the standard ones doing the same work: appending values, appending and walking
// pointers, and sorting a linked list stably. After the Google Benchmark table, each "ratio" line gives our time
// divided by the standard container's time (below 1: ours is faster).

#include "Core/Types/Collections/List.h"
#include "Core/Types/Collections/PtrList.h"
#include "Core/Types/Collections/ValBuffer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <list>
#include <memory>
#include <random>
#include <vector>

namespace
{
using namespace Core::Types::Collections;

// Each workload is a function without arguments that builds a container, uses it and returns a
// number taken from the result, so the compiler cannot drop the work. The same functions are timed
// twice: first by the benchmark library through Run, then by PrintRatio with its own clock, so the
// ratios are not computed from the table. Construction and destruction of the container fall
// inside the measured time on both sides. The sort pairs share one key generator and therefore
// sort identical input.
constexpr int Count = 1024;

struct Keyed : Core::Destructable
{
    explicit Keyed(int key = 0) : key(key) {}
    int key;
};

struct KeyComparer : ListObjectComparer
{
    // The sign of the difference gives the order, and 0 marks equals. Keys from 0 to 63 keep the
    // subtraction far from overflow; keys near the limits of int would break it.
    int Compare(const ListNode& a, const ListNode& b) const override
    {
        return static_cast<const Keyed*>(a.Object())->key - static_cast<const Keyed*>(b.Object())->key;
    }
};

// Keys with many equals: a stable sort must keep their nodes in order.
std::vector<int> Keys(int count)
{
    // The fixed seed makes each call return the same sequence, so both sorts and repeated runs see
    // equal input. With 64 possible values, 256 keys average four nodes per key and 4096 keys
    // average 64.
    std::mt19937 random(7);
    std::vector<int> keys(static_cast<std::size_t>(count));
    for (int& key : keys)
        key = int(random() % 64);
    return keys;
}

long ValBufferAdd()
{
    // Nothing is reserved up front, here or in the vector's version, so growing the storage is
    // part of the cost.
    ValBuffer<int> buffer;
    for (int i = 0; i < Count; ++i)
        buffer.Add(i);
    return buffer[Count - 1];
}

long VectorPushBack()
{
    std::vector<int> vector;
    for (int i = 0; i < Count; ++i)
        vector.push_back(i);
    return vector[Count - 1];
}

long PtrListAppendAndWalk()
{
    // Static items are built in the first call and reused, which leaves their construction out of
    // later calls. Their keys are all 0, so the sum is 0 too; the walk still has to visit the
    // items.
    static Keyed items[Count];
    PtrList<Keyed> list;
    for (Keyed& item : items)
        list.Append(&item);
    long sum = 0;
    for (Keyed* item : list)
        sum += item->key;
    return sum;
}

long StdListAppendAndWalk()
{
    static Keyed items[Count];
    std::list<Keyed*> list;
    for (Keyed& item : items)
        list.push_back(&item);
    long sum = 0;
    for (Keyed* item : list)
        sum += item->key;
    return sum;
}

template <int SortCount> long ListSort()
{
    // Generated once per SortCount, so later calls time just the node allocations, the appends,
    // the sort and the clean-up.
    static const std::vector<int> keys = Keys(SortCount);
    List list;
    for (int key : keys)
        list.Append(new Keyed(key));
    list.Sort(KeyComparer());
    return static_cast<Keyed*>(list.Head()->Object())->key;
}

template <int SortCount> long StdListSort()
{
    static const std::vector<int> keys = Keys(SortCount);
    std::list<std::unique_ptr<Keyed>> list;
    // One allocation per key, matching the new in ListSort.
    for (int key : keys)
        list.push_back(std::make_unique<Keyed>(key));
    list.sort([](const auto& a, const auto& b) { return a->key < b->key; });
    return list.front()->key;
}

template <long (*Work)()> void Run(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Work());
}

BENCHMARK(Run<ValBufferAdd>)->Name("ValBuffer::Add x1024");
BENCHMARK(Run<VectorPushBack>)->Name("std::vector::push_back x1024");
BENCHMARK(Run<PtrListAppendAndWalk>)->Name("PtrList append and walk x1024");
BENCHMARK(Run<StdListAppendAndWalk>)->Name("std::list append and walk x1024");
BENCHMARK(Run<ListSort<256>>)->Name("List::Sort (stable merge) x256");
BENCHMARK(Run<StdListSort<256>>)->Name("std::list::sort (stable merge) x256");
BENCHMARK(Run<ListSort<4096>>)->Name("List::Sort (stable merge) x4096");
BENCHMARK(Run<StdListSort<4096>>)->Name("std::list::sort (stable merge) x4096");

double NanosecondsPerCall(long (*work)())
{
    // The result is a plain mean: 3 ms for the 2000 calls would give 1500 ns.
    constexpr int calls = 2000;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i)
        benchmark::DoNotOptimize(work());
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / calls;
}

// The target is text added to the line; nothing compares the ratio with it.
void PrintRatio(const char* what, long (*ours)(), long (*standard)(), const char* target = "")
{
    const double a = NanosecondsPerCall(ours), b = NanosecondsPerCall(standard);
    std::printf("ratio %-34s ours %10.1f ns, standard %10.1f ns, ours/standard %6.2f%s\n", what, a, b, a / b, target);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintRatio("append 1024 values", ValBufferAdd, VectorPushBack);
    PrintRatio("append and walk 1024 pointers", PtrListAppendAndWalk, StdListAppendAndWalk);
    PrintRatio("stable sort of a 256-node list", ListSort<256>, StdListSort<256>);
    PrintRatio("stable sort of a 4096-node list", ListSort<4096>, StdListSort<4096>, " (target 2.00 or less)");
    return 0;
}
