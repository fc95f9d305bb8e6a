#include "Model/RealTime/WaterSource.h"

#include "Model/RealTime/Locked.h"
#include "Model/RealTime/Manager.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace Model::RealTime
{

using Core::Concurrency::ScopedCriticalSection;
using Core::Types::Composite::Vector3f;

namespace
{

bool IsFinite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Two unit vectors across the direction (a unit vector), at right angles to it and to each other.
void Across(const Vector3f& direction, Vector3f& first, Vector3f& second)
{
    const Vector3f helper = std::fabs(direction.y) < 0.9f ? Vector3f(0.0f, 1.0f, 0.0f) : Vector3f(1.0f, 0.0f, 0.0f);
    first = direction.Cross(helper);
    first = first / first.Length();
    second = direction.Cross(first);
}

// The drops' records from the columns, and their bounds: low and high per axis and the largest size (from 0).
// Four drops at a time where the processor has SSE: the records are the columns transposed, and every value is
// the one the drop-by-drop loop gives (the same division and product; a minimum or maximum of floats is one of
// them).
struct Bounds
{
    float low[3];
    float high[3];
    float largest;
};

// Inlined into each of the two forms below, so that each is compiled for its own instruction set.
[[gnu::always_inline]] inline Bounds MakeRecordsHere(const float* x, const float* y, const float* z, const float* size,
                                                     const float* start, std::uint32_t n,
                                                     WaterSource::ParticleState* out)
{
    Bounds bounds = {{x[0], y[0], z[0]}, {x[0], y[0], z[0]}, 0.0f};
    std::uint32_t i = 0;
#if defined(__SSE2__)
    if (n >= 4)
    {
        __m128 lowX = _mm_set1_ps(x[0]), lowY = _mm_set1_ps(y[0]), lowZ = _mm_set1_ps(z[0]);
        __m128 highX = lowX, highY = lowY, highZ = lowZ;
        __m128 largest = _mm_setzero_ps();
        auto* records = reinterpret_cast<float*>(out);
        for (; i + 4 <= n; i += 4, records += 20)
        {
            const __m128 vx = _mm_loadu_ps(x + i), vy = _mm_loadu_ps(y + i), vz = _mm_loadu_ps(z + i);
            const __m128 vs = _mm_loadu_ps(size + i);
            const __m128 ratio = _mm_div_ps(_mm_loadu_ps(start + i), vs);
            const __m128 density = _mm_mul_ps(ratio, ratio);
            // std::min(low, p) keeps low unless p is below it, as _mm_min_ps(p, low) does; the same for max.
            lowX = _mm_min_ps(vx, lowX), lowY = _mm_min_ps(vy, lowY), lowZ = _mm_min_ps(vz, lowZ);
            highX = _mm_max_ps(vx, highX), highY = _mm_max_ps(vy, highY), highZ = _mm_max_ps(vz, highZ);
            largest = _mm_max_ps(vs, largest);
            // Rows (x, y, z, size) of the four drops, then the five vectors of their twenty record floats.
            const __m128 xy01 = _mm_unpacklo_ps(vx, vy), xy23 = _mm_unpackhi_ps(vx, vy);
            const __m128 zs01 = _mm_unpacklo_ps(vz, vs), zs23 = _mm_unpackhi_ps(vz, vs);
            const __m128 row0 = _mm_movelh_ps(xy01, zs01);
            const __m128 row1 = _mm_movehl_ps(zs01, xy01);
            const __m128 row2 = _mm_movelh_ps(xy23, zs23);
            const __m128 row3 = _mm_movehl_ps(zs23, xy23);
            // d0 x1 y1 z1
            const __m128 out1 = _mm_move_ss(_mm_shuffle_ps(row1, row1, _MM_SHUFFLE(2, 1, 0, 3)), density);
            // s1 d1 x2 y2
            const __m128 s1d1 = _mm_shuffle_ps(row1, density, _MM_SHUFFLE(1, 1, 3, 3));
            const __m128 out2 = _mm_shuffle_ps(s1d1, row2, _MM_SHUFFLE(1, 0, 2, 0));
            // z2 s2 d2 x3
            const __m128 z2s2d2 = _mm_shuffle_ps(row2, density, _MM_SHUFFLE(2, 2, 3, 2));
            const __m128 d2x3 = _mm_shuffle_ps(density, row3, _MM_SHUFFLE(0, 0, 2, 2));
            const __m128 out3 = _mm_shuffle_ps(z2s2d2, d2x3, _MM_SHUFFLE(2, 0, 1, 0));
            // y3 z3 s3 d3
            const __m128 s3d3 = _mm_shuffle_ps(row3, density, _MM_SHUFFLE(3, 3, 3, 3));
            const __m128 out4 = _mm_shuffle_ps(row3, s3d3, _MM_SHUFFLE(2, 0, 2, 1));
            _mm_storeu_ps(records, row0);
            _mm_storeu_ps(records + 4, out1);
            _mm_storeu_ps(records + 8, out2);
            _mm_storeu_ps(records + 12, out3);
            _mm_storeu_ps(records + 16, out4);
        }
        float lanes[7][4];
        _mm_storeu_ps(lanes[0], lowX), _mm_storeu_ps(lanes[1], lowY), _mm_storeu_ps(lanes[2], lowZ);
        _mm_storeu_ps(lanes[3], highX), _mm_storeu_ps(lanes[4], highY), _mm_storeu_ps(lanes[5], highZ);
        _mm_storeu_ps(lanes[6], largest);
        for (int lane = 0; lane < 4; ++lane)
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                bounds.low[axis] = std::min(bounds.low[axis], lanes[axis][lane]);
                bounds.high[axis] = std::max(bounds.high[axis], lanes[3 + axis][lane]);
            }
            bounds.largest = std::max(bounds.largest, lanes[6][lane]);
        }
    }
#endif
    for (; i < n; ++i)
    {
        const float ratio = start[i] / size[i];
        out[i] = WaterSource::ParticleState{x[i], y[i], z[i], size[i], ratio * ratio};
        const float point[3] = {x[i], y[i], z[i]};
        for (int axis = 0; axis < 3; ++axis)
        {
            bounds.low[axis] = std::min(bounds.low[axis], point[axis]);
            bounds.high[axis] = std::max(bounds.high[axis], point[axis]);
        }
        bounds.largest = std::max(bounds.largest, size[i]);
    }
    return bounds;
}

#if defined(__SSE2__)
// The same instructions in the three-operand AVX encoding, which leaves out the register copies of the two-operand
// one: about a fifth of the loop. Chosen once, by what the processor has.
[[gnu::target("avx")]] Bounds MakeRecordsWithAvx(const float* x, const float* y, const float* z, const float* size,
                                                 const float* start, std::uint32_t n, WaterSource::ParticleState* out)
{
    return MakeRecordsHere(x, y, z, size, start, n, out);
}

Bounds MakeRecordsWithSse(const float* x, const float* y, const float* z, const float* size, const float* start,
                          std::uint32_t n, WaterSource::ParticleState* out)
{
    return MakeRecordsHere(x, y, z, size, start, n, out);
}

Bounds MakeRecords(const float* x, const float* y, const float* z, const float* size, const float* start,
                   std::uint32_t n, WaterSource::ParticleState* out)
{
    static const bool avx = __builtin_cpu_supports("avx");
    return avx ? MakeRecordsWithAvx(x, y, z, size, start, n, out) : MakeRecordsWithSse(x, y, z, size, start, n, out);
}
#else
Bounds MakeRecords(const float* x, const float* y, const float* z, const float* size, const float* start,
                   std::uint32_t n, WaterSource::ParticleState* out)
{
    return MakeRecordsHere(x, y, z, size, start, n, out);
}
#endif

} // namespace

bool ParticleSystem::Join()
{
    Manager* owner = GetManager();
    return owner && owner->AddParticleSystem(this);
}

void ParticleSystem::Leave()
{
    if (Manager* owner = GetManager())
        owner->RemoveParticleSystem(this);
}

void ParticleSystem::RaiseWork() const
{
    if (Manager* owner = GetManager())
        owner->RaiseParticleWork();
}

WaterSource::WaterSource(Manager* manager, WaterSourceHandler* handler)
    : ParticleSystem(manager), handler(handler), particles(new float[std::size_t(FieldCount) * Capacity])
{
    Join();
}

WaterSource::~WaterSource()
{
    Leave();
}

void WaterSource::SetPosition(const Vector3f& value)
{
    WriteLocked(GetLock(), position, value);
}

Vector3f WaterSource::GetPosition() const
{
    return ReadLocked(GetLock(), position);
}

void WaterSource::SetDiameter(float value)
{
    WriteLocked(GetLock(), diameter, value);
}

float WaterSource::GetDiameter() const
{
    return ReadLocked(GetLock(), diameter);
}

void WaterSource::SetVelocity(const Vector3f& value)
{
    bool changed;
    {
        ScopedCriticalSection guard(GetLock());
        changed = !(velocity == value);
        velocity = value;
    }
    if (changed)
        RaiseWork();
}

Vector3f WaterSource::GetVelocity() const
{
    return ReadLocked(GetLock(), velocity);
}

void WaterSource::SetFloorLevel(float level)
{
    WriteLocked(GetLock(), floorLevel, level);
}

float WaterSource::GetFloorLevel() const
{
    return ReadLocked(GetLock(), floorLevel);
}

void WaterSource::SetEmissionStartTime(std::uint32_t time)
{
    WriteLocked(GetLock(), emissionStartTime, time);
}

std::uint32_t WaterSource::GetEmissionStartTime() const
{
    return ReadLocked(GetLock(), emissionStartTime);
}

bool WaterSource::IsEmitting() const
{
    ScopedCriticalSection guard(GetLock());
    const bool still = velocity.x == 0.0f && velocity.y == 0.0f && velocity.z == 0.0f;
    return !still && IsFinite(position) && IsFinite(velocity) && std::isfinite(floorLevel) &&
           std::isfinite(diameter) && diameter > 0.0f;
}

std::uint32_t WaterSource::GetParticleCount() const
{
    return ReadLocked(GetLock(), count);
}

void WaterSource::GetParticles(ParticleState* out, std::uint32_t capacity, std::uint32_t& copied, Vector3f& centre,
                               float& radius) const
{
    ScopedCriticalSection guard(GetLock());
    const std::uint32_t n = out ? std::min(count, capacity) : 0;
    copied = n;
    if (n == 0)
    {
        radius = 0.0f;
        return;
    }
    const Bounds bounds = MakeRecords(Column(X), Column(Y), Column(Z), Column(Size), Column(StartSize), n, out);
    const double low[3] = {bounds.low[0], bounds.low[1], bounds.low[2]};
    const double high[3] = {bounds.high[0], bounds.high[1], bounds.high[2]};
    centre = Vector3f(float((low[0] + high[0]) / 2), float((low[1] + high[1]) / 2), float((low[2] + high[2]) / 2));
    const double dx = high[0] - low[0], dy = high[1] - low[1], dz = high[2] - low[2];
    radius = float(std::sqrt(dx * dx + dy * dy + dz * dz) / 2 + bounds.largest / 2.0);
}

bool WaterSource::Process(std::uint32_t time)
{
    ScopedCriticalSection guard(GetLock());
    const bool hadDrops = count != 0;
    // The first step reaches back as far as one step may, so that a jet whose emission started since is not cut
    // short.
    if (!stepped)
    {
        stepped = true;
        lastTime = time - MaxStep;
    }
    const std::int32_t elapsed = std::int32_t(time - lastTime);
    // A clock that went back (a frozen time released to an earlier one) makes a step of no length.
    const std::uint32_t step = elapsed > 0 ? std::min(std::uint32_t(elapsed), MaxStep) : 0;
    lastTime = time;
    Advance(float(step) / 1000.0f);
    Emit(time - step, time);
    if ((count != 0 || hadDrops) && handler)
        handler->HandleParticles(*this);
    return count != 0 || IsEmitting();
}

void WaterSource::Advance(float seconds)
{
    float* x = Column(X);
    float* y = Column(Y);
    float* z = Column(Z);
    const float* vx = Column(VelocityX);
    float* vy = Column(VelocityY);
    const float* vz = Column(VelocityZ);
    float* size = Column(Size);
    const float* start = Column(StartSize);
    const float fall = -0.5f * Gravity * seconds * seconds;
    const float gain = -Gravity * seconds;
    const float growth = SpreadRate * seconds;
    const float oldest = 1.0f + SpreadRate * MaxAge;
    const float floor = floorLevel;
    // Every drop moves in place, in a loop the compiler can vectorise; whether any drop ended is gathered on the
    // way (below the floor, or a floor that is not a number, or past the greatest age).
    std::uint32_t ended = 0;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const float ny = y[i] + vy[i] * seconds + fall;
        const float grown = size[i] + start[i] * growth;
        x[i] += vx[i] * seconds;
        y[i] = ny;
        z[i] += vz[i] * seconds;
        vy[i] += gain;
        size[i] = grown;
        ended |= std::uint32_t(!(ny >= floor)) | std::uint32_t(grown > start[i] * oldest);
    }
    if (ended == 0)
        return;
    // The last live drop takes the slot of each one that ended, so the work is by the drops that ended.
    float* columns[FieldCount];
    for (int field = 0; field < FieldCount; ++field)
        columns[field] = Column(Field(field));
    for (std::uint32_t i = 0; i < count;)
    {
        if (y[i] >= floor && size[i] <= start[i] * oldest)
        {
            ++i;
            continue;
        }
        --count;
        for (float* column : columns)
            column[i] = column[count];
    }
}

void WaterSource::Emit(std::uint32_t from, std::uint32_t to)
{
    if (!IsEmitting())
    {
        carry = 0.0;
        return;
    }
    if (std::int32_t(emissionStartTime - from) > 0)
        from = emissionStartTime;
    const std::int32_t interval = std::int32_t(to - from);
    if (interval <= 0)
        return;
    const float speed = velocity.Length();
    const double rate = 1.5 * double(speed) / double(diameter);
    carry += rate * interval / 1000.0;
    const double owed = std::floor(carry);
    carry -= owed;
    const std::uint32_t free = Capacity - count;
    const std::uint32_t emitted = owed >= double(free) ? free : std::uint32_t(owed);
    if (emitted == 0)
        return;

    const Vector3f direction = velocity / speed;
    Vector3f across1, across2;
    Across(direction, across1, across2);
    float* x = Column(X);
    float* y = Column(Y);
    float* z = Column(Z);
    float* vx = Column(VelocityX);
    float* vy = Column(VelocityY);
    float* vz = Column(VelocityZ);
    float* size = Column(Size);
    float* start = Column(StartSize);
    const float seconds = float(interval) / 1000.0f;
    constexpr float Turn = 6.28318530718f;
    for (std::uint32_t k = 0; k < emitted; ++k)
    {
        // The newest drop is the last: ages run from nearly the whole interval down to nearly 0.
        const float age = seconds * (float(emitted - k) - 0.5f) / float(emitted);
        const float angle = Turn * NextRandom();
        const Vector3f side = across1 * std::cos(angle) + across2 * std::sin(angle);
        const Vector3f v = velocity + side * (speed * VelocitySpread * NextRandom());
        const Vector3f p = position + side * (0.5f * diameter * std::sqrt(NextRandom())) + v * age;
        const float py = p.y - 0.5f * Gravity * age * age;
        if (!(py >= floorLevel))
            continue;
        x[count] = p.x;
        y[count] = py;
        z[count] = p.z;
        vx[count] = v.x;
        vy[count] = v.y - Gravity * age;
        vz[count] = v.z;
        start[count] = diameter;
        size[count] = diameter * (1.0f + SpreadRate * age);
        ++count;
    }
}

float WaterSource::NextRandom()
{
    // xorshift32: a fast generator of its own per source, so that a run of the same steps gives the same drops.
    random ^= random << 13;
    random ^= random >> 17;
    random ^= random << 5;
    return float(random >> 8) * (1.0f / 16777216.0f);
}

} // namespace Model::RealTime
