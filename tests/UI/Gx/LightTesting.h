#pragma once

// Cameras and lights for the light clustering tests and benchmark: a perspective of depth 0 to 1 like the view's,
// beams built the way the light records build them (a perspective from the apex along the direction), and
// sphere lights.

#include "Core/Types/Composite/Matrix4f.h"
#include "UI/Gx/Renderer.h"

#include <cmath>

namespace TestSupport
{

using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;

// Right-handed, looking along -z, depth 0 at near and 1 at far.
inline Matrix4f Perspective(float fieldOfViewY, float aspect, float nearDistance, float farDistance)
{
    Matrix4f p;
    const float f = 1.0f / std::tan(fieldOfViewY * 0.5f);
    p.m[0] = f / aspect;
    p.m[5] = f;
    p.m[10] = farDistance / (nearDistance - farDistance);
    p.m[11] = -1.0f;
    p.m[14] = nearDistance * farDistance / (nearDistance - farDistance);
    p.m[15] = 0.0f;
    return p;
}

// The view's camera of these tests: 60 degrees, 16:9, 0.1 to 2000 (what the pixel clusters assume).
struct TestCamera
{
    Matrix4f view = Matrix4f::LookAt(Vector3f(0, 2, 10), Vector3f(0, 2, 0), Vector3f(0, 1, 0));
    Matrix4f projection = Perspective(1.0471976f, 16.0f / 9.0f, 0.1f, 2000.0f);
};

// An active beam from the apex along the direction (normalised here), of the cone angle (radians) and length.
inline UI::Gx::BeamLight MakeBeam(Vector3f apex, Vector3f direction, float angle, float length)
{
    UI::Gx::BeamLight beam;
    beam.active = 1;
    const float norm = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    direction = Vector3f(direction.x / norm, direction.y / norm, direction.z / norm);
    const Vector3f up = std::fabs(direction.y) > 0.9f ? Vector3f(1, 0, 0) : Vector3f(0, 1, 0);
    beam.viewProjection = Perspective(angle, 1.0f, 0.05f, length) * Matrix4f::LookAt(apex, apex + direction, up);
    beam.position = apex;
    beam.apertureCenter = apex + direction * 0.05f;
    beam.direction = direction;
    beam.fieldAngle = angle;
    beam.coneHeight = length;
    beam.color = Vector3f(1, 0.5f, 0.25f);
    beam.intensity = 2.0f;
    return beam;
}

inline UI::Gx::SphereLight MakeSphere(Vector3f centre, float range)
{
    UI::Gx::SphereLight sphere;
    sphere.active = 1;
    sphere.position[0] = sphere.shadowPosition[0] = centre.x;
    sphere.position[1] = sphere.shadowPosition[1] = centre.y;
    sphere.position[2] = sphere.shadowPosition[2] = centre.z;
    sphere.position[3] = sphere.shadowPosition[3] = 0.1f;
    sphere.maxDistance = range;
    sphere.cutoffFadeStart = range * 0.5f;
    sphere.cutoffFadeRange = range * 0.5f;
    sphere.color[0] = sphere.color[1] = sphere.color[2] = sphere.color[3] = 1.0f;
    return sphere;
}

} // namespace TestSupport
