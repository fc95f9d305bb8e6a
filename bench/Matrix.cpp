// Matrix4f product and inverse per second, beside straightforward baselines in the same run: a product as
// sixteen separate row-by-column dot products, and an inverse as the textbook adjugate (sixteen 3x3 minors)
// divided by the determinant.

#include "Core/Types/Composite/Matrix4f.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;

namespace
{

// Four benchmarks walk round the same 256 matrices, two through Matrix4f and two through the plain
// baselines. Before any timing, main has InversesAgree compare the two implementations on that
// whole set and gives up with exit code 1 if they differ. A change to MakeMatrices therefore
// alters both what is checked and what is timed.
constexpr int Count = 256;

std::vector<Matrix4f> MakeMatrices()
{
    std::vector<Matrix4f> matrices;
    matrices.reserve(Count);
    for (int i = 0; i < Count; ++i)
    {
        const float t = 0.01f * float(i);
        // t runs from 0 to 2.55, so the scale factors stay above zero (3 - t ends at 0.45) and
        // every matrix can be inverted. A larger Count would bring 3 - t to zero at i = 300.
        matrices.push_back(Matrix4f::Translation(t, 2 * t, -t) * Matrix4f::RotationX(t) * Matrix4f::RotationY(1 - t) *
                           Matrix4f::RotationZ(0.5f + t) * Matrix4f::Scaling(1 + t, 3 - t, 0.5f + t));
    }
    return matrices;
}

Matrix4f BaselineMultiply(const Matrix4f& a, const Matrix4f& b)
{
    Matrix4f r;
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
            {
                sum += a(row, k) * b(k, column);
            }
            r(row, column) = sum;
        }
    }
    return r;
}

// Determinant of the 3x3 matrix left after removing one row and one column.
float Minor(const Matrix4f& m, int skipRow, int skipColumn)
{
    float e[3][3];
    // i and j count the kept rows and columns and stand still on the skipped ones. With skipRow =
    // 1, rows 0, 2 and 3 land in e[0], e[1] and e[2].
    for (int r = 0, i = 0; r < 4; ++r)
    {
        if (r == skipRow)
            continue;
        for (int c = 0, j = 0; c < 4; ++c)
        {
            if (c == skipColumn)
                continue;
            e[i][j++] = m(r, c);
        }
        ++i;
    }
    return e[0][0] * (e[1][1] * e[2][2] - e[1][2] * e[2][1]) - e[0][1] * (e[1][0] * e[2][2] - e[1][2] * e[2][0]) +
           e[0][2] * (e[1][0] * e[2][1] - e[1][1] * e[2][0]);
}

bool BaselineInvert(Matrix4f& m)
{
    // The cofactors are all gathered before m is written, since the result replaces m in place and
    // each minor needs the original elements.
    Matrix4f cofactors;
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            cofactors(r, c) = ((r + c) % 2 ? -1.0f : 1.0f) * Minor(m, r, c);
        }
    }
    float det = 0;
    for (int c = 0; c < 4; ++c)
    {
        // Expansion along row 0 reuses cofactors that already carry their signs, so the terms are
        // simply added.
        det += m(0, c) * cofactors(0, c);
    }
    // Just an exact zero is refused, and m is then left as it was.
    if (det == 0)
        return false;
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            // The swapped indices transpose the cofactors into the adjugate.
            m(r, c) = cofactors(c, r) / det;
        }
    }
    return true;
}

void MultiplyMatrix4f(benchmark::State& state)
{
    const std::vector<Matrix4f> matrices = MakeMatrices();
    int i = 0;
    for (auto _ : state)
    {
        Matrix4f p = matrices[i] * matrices[(i + 1) % Count];
        benchmark::DoNotOptimize(p);
        i = (i + 1) % Count;
    }
    state.SetItemsProcessed(state.iterations());
}

void MultiplyBaseline(benchmark::State& state)
{
    const std::vector<Matrix4f> matrices = MakeMatrices();
    int i = 0;
    for (auto _ : state)
    {
        Matrix4f p = BaselineMultiply(matrices[i], matrices[(i + 1) % Count]);
        benchmark::DoNotOptimize(p);
        i = (i + 1) % Count;
    }
    state.SetItemsProcessed(state.iterations());
}

void InvertMatrix4f(benchmark::State& state)
{
    const std::vector<Matrix4f> matrices = MakeMatrices();
    int i = 0;
    for (auto _ : state)
    {
        // Inversion overwrites its matrix, so each pass works on a copy and the source set stays
        // intact. The baseline makes the same copy, which keeps the two timings comparable.
        Matrix4f m = matrices[i];
        benchmark::DoNotOptimize(m.Invert());
        benchmark::DoNotOptimize(m);
        i = (i + 1) % Count;
    }
    state.SetItemsProcessed(state.iterations());
}

void InvertBaseline(benchmark::State& state)
{
    const std::vector<Matrix4f> matrices = MakeMatrices();
    int i = 0;
    for (auto _ : state)
    {
        Matrix4f m = matrices[i];
        benchmark::DoNotOptimize(BaselineInvert(m));
        benchmark::DoNotOptimize(m);
        i = (i + 1) % Count;
    }
    state.SetItemsProcessed(state.iterations());
}

// Both inverses must agree before their speeds are worth comparing.
bool InversesAgree()
{
    for (const Matrix4f& source : MakeMatrices())
    {
        Matrix4f ours = source;
        Matrix4f baseline = source;
        if (!ours.Invert() || !BaselineInvert(baseline))
            return false;
        for (int e = 0; e < 16; ++e)
        {
            // The tolerance is absolute near zero and relative for large elements: 0.001 is
            // allowed at 0, and 0.011 at 10.
            if (std::fabs(ours[e] - baseline[e]) > 1e-3f * (1 + std::fabs(baseline[e])))
                return false;
        }
        // Both products should be close to the identity, so a fixed tolerance is enough here. This
        // also checks that operator* multiplies in the baseline's row-by-column order.
        const Matrix4f p = source * ours;
        const Matrix4f q = BaselineMultiply(source, ours);
        for (int e = 0; e < 16; ++e)
        {
            if (std::fabs(p[e] - q[e]) > 1e-5f)
                return false;
        }
    }
    return true;
}

} // namespace

BENCHMARK(MultiplyMatrix4f);
BENCHMARK(MultiplyBaseline);
BENCHMARK(InvertMatrix4f);
BENCHMARK(InvertBaseline);

int main(int argc, char** argv)
{
    if (!InversesAgree())
    {
        std::fprintf(stderr, "Matrix4f and the baseline disagree; not benchmarking\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
