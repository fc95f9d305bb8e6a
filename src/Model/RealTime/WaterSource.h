#pragma once

#include "Core/Types/Composite/Vector.h"
#include "Model/RealTime/ParticleSystem.h"

#include <cstdint>
#include <memory>

namespace Model::RealTime
{

class WaterSource;

// The owner of a water source (a water-jet fixture). HandleParticles is called on the particle thread after each
// step that leaves live particles, and once more after the step that ended the last of them, while the particle
// list lock and the source's lock are held: the owner may take its own lock inside and copy the particles
// (GetParticles), but must not take a document lock or destroy the source.
class WaterSourceHandler
{
public:
    virtual void HandleParticles(WaterSource& source) = 0;

protected:
    ~WaterSourceHandler() = default;
};

// The water of one jet: drops leave a nozzle at a position with a velocity, fly under gravity, spread and end
// below a floor level. The owner sets the nozzle (position, diameter, velocity), the floor level and the time
// emission starts from; the particle thread steps the source while it has live drops or emits.
//
// The physics of a step from the previous step's time to the pass's time (the manager's clock, so a frozen clock
// holds the water still):
// - Drops fly ballistically under Gravity (9.80665 m/s² along -y), stepped exactly for constant acceleration.
// - The nozzle emits 1.5 · speed / diameter drops a second: the water that leaves it (speed × nozzle area) in
//   drops of the nozzle's diameter. Emission counts from the later of the previous step and the emission start
//   time, so a jet switched on (start time set to the clock at that moment) emits nothing for the time it was off;
//   drops emitted within a step are spread along their paths by their age at the step's end.
// - Each drop leaves with a small random spread across the jet (up to 0.5 % of the speed sideways, from within the
//   nozzle's disc) and grows as it flies: size = start size · (1 + 0.5 · age in seconds), density =
//   (start size / size)².
// - A drop ends below the floor level (and when the floor level is not a number), after MaxAge seconds, or
//   never starts when it would be below the floor at once. At most Capacity drops live at once; emission waits
//   for free slots.
// - A non-finite position, velocity or floor level, or a diameter that is not a positive number, emits nothing
//   (drops already flying go on).
// - One step covers at most MaxStep milliseconds of the clock: after a stall the water takes up again where it
//   was instead of emitting the whole gap at once.
//
// Locks: every field is guarded by the source's lock (ParticleSystem::GetLock); each setter and getter takes it.
// The source joins the manager's particle list when it is made and leaves it, under the list lock, when it goes.
class WaterSource final : public ParticleSystem
{
public:
    static constexpr std::uint32_t Capacity = 14000;
    static constexpr float Gravity = 9.80665f;
    static constexpr float SpreadRate = 0.5f;
    static constexpr float VelocitySpread = 0.005f;
    static constexpr float MaxAge = 60.0f;
    static constexpr std::uint32_t MaxStep = 250;

    // One drop as the renderer takes it: world position, current diameter and density (1 at the nozzle).
    struct ParticleState
    {
        float x;
        float y;
        float z;
        float size;
        float density;
    };
    static_assert(sizeof(ParticleState) == 20);

    // Position 0, diameter 0.05, velocity 0, floor level 0, emission start time 0, no drops; joins the manager's
    // particle list (null manager: never stepped). Throws std::bad_alloc when the slots cannot be had.
    WaterSource(Manager* manager, WaterSourceHandler* handler);
    // Leaves the manager's list, after a pass that is stepping it on another thread.
    ~WaterSource() override;

    WaterSourceHandler* GetHandler() const { return handler; }

    void SetPosition(const Core::Types::Composite::Vector3f& position);
    Core::Types::Composite::Vector3f GetPosition() const;
    void SetDiameter(float diameter);
    float GetDiameter() const;
    // A velocity that differs raises the manager's particle work flag, so that the source is stepped.
    void SetVelocity(const Core::Types::Composite::Vector3f& velocity);
    Core::Types::Composite::Vector3f GetVelocity() const;
    void SetFloorLevel(float level);
    float GetFloorLevel() const;
    // Milliseconds of the manager's clock.
    void SetEmissionStartTime(std::uint32_t time);
    std::uint32_t GetEmissionStartTime() const;

    // Whether the nozzle emits: a finite position, velocity and floor level, a velocity other than 0 and a
    // positive, finite diameter.
    bool IsEmitting() const;
    std::uint32_t GetParticleCount() const;

    // Under the lock: copies the live drops, in slot order, into particles (at most capacity of them) and sets
    // count to the number copied. When that is not 0, centre = the middle of the copied positions' axis-aligned
    // bounds and radius = half the bounds' diagonal plus half the largest size; with none, radius = 0 and centre
    // is left as it was.
    void GetParticles(ParticleState* particles, std::uint32_t capacity, std::uint32_t& count,
                      Core::Types::Composite::Vector3f& centre, float& radius) const;

    // The step of the particle thread (see the class comment); then the handler, when there are live drops or the
    // step ended the last ones. True while drops live or the nozzle emits.
    bool Process(std::uint32_t time) override;

private:
    // The drops, one array a field, live ones in slots [0, count).
    enum Field
    {
        X,
        Y,
        Z,
        VelocityX,
        VelocityY,
        VelocityZ,
        Size,
        StartSize,
        FieldCount,
    };
    float* Column(Field field) { return particles.get() + std::size_t(field) * Capacity; }
    const float* Column(Field field) const { return particles.get() + std::size_t(field) * Capacity; }

    void Advance(float seconds);
    void Emit(std::uint32_t from, std::uint32_t to);
    float NextRandom();

    WaterSourceHandler* const handler;
    Core::Types::Composite::Vector3f position;
    float diameter = 0.05f;
    Core::Types::Composite::Vector3f velocity;
    float floorLevel = 0.0f;
    std::uint32_t emissionStartTime = 0;

    std::unique_ptr<float[]> particles;
    std::uint32_t count = 0;
    bool stepped = false;
    std::uint32_t lastTime = 0;
    // Drops owed by the emission so far, below one.
    double carry = 0.0;
    std::uint32_t random = 0x9E3779B9u;
};

} // namespace Model::RealTime
