#include "Model/RealTime/WaterSource.h"

#include "Model/RealTime/Locked.h"
#include "Model/RealTime/Manager.h"

#include <algorithm>
#include <cmath>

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
    const float* x = Column(X);
    const float* y = Column(Y);
    const float* z = Column(Z);
    const float* size = Column(Size);
    const float* start = Column(StartSize);
    double low[3] = {0, 0, 0};
    double high[3] = {0, 0, 0};
    float largest = 0.0f;
    for (std::uint32_t i = 0; i < n; ++i)
    {
        const float ratio = start[i] / size[i];
        out[i] = ParticleState{x[i], y[i], z[i], size[i], ratio * ratio};
        const double point[3] = {x[i], y[i], z[i]};
        for (int axis = 0; axis < 3; ++axis)
        {
            low[axis] = i == 0 ? point[axis] : std::min(low[axis], point[axis]);
            high[axis] = i == 0 ? point[axis] : std::max(high[axis], point[axis]);
        }
        largest = std::max(largest, size[i]);
    }
    copied = n;
    if (n == 0)
    {
        radius = 0.0f;
        return;
    }
    centre = Vector3f(float((low[0] + high[0]) / 2), float((low[1] + high[1]) / 2), float((low[2] + high[2]) / 2));
    const double dx = high[0] - low[0], dy = high[1] - low[1], dz = high[2] - low[2];
    radius = float(std::sqrt(dx * dx + dy * dy + dz * dz) / 2 + largest / 2.0);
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
