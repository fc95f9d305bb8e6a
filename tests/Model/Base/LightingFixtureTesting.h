#pragma once

// Builders of lighting fixtures for the tests of their live state: parts, light sources with apertures and optics,
// wheels with frame lists, and the moving head (a base, a panning yoke and a tilting head carrying one light
// source) that most tests drive.

#include "FixtureTesting.h"
#include "FrameListTesting.h"

#include "Model/Base/Fixtures/LightingFixture.h"
#include "Model/Base/Library/LightingFixtureOptics.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Settings/Universe.h"
#include "Model/RealTime/Manager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace LightingFixtureTesting
{

using namespace Model::Base;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector3f;
using Aperture = LightingFixtureLightSource::Aperture;
using Joint = LightingFixturePart::Joint;

inline LightingFixturePart* MakePart(Document* document, const Joint& joint, float length = 0.3f)
{
    LightingFixtureBody::Values values;
    values.Length = length;
    values.Width = 0.3f;
    values.Height = 0.3f;
    values.ApertureWidth = 0.2f;
    return LightingFixturePart::Create(
        document, LightingFixtureBody::Create(document, nullptr, joint.HostAxisOrigin, 0, values), joint);
}

inline Joint AxisJoint(std::int32_t host, std::int32_t axis, std::int32_t index, Vector3f origin, Vector3f direction,
                       float range, float minTime = 0.0f)
{
    return Joint{host, axis, index, origin, direction, range, minTime};
}

// A light source of a kind on a part with apertures on the cells given (each 0.1 across).
inline LightingFixtureLightSource* MakeSource(Document* document, std::int32_t kind, std::int32_t part,
                                              std::initializer_list<std::uint32_t> cells = {1})
{
    LightingFixtureLightSource::Apertures list;
    float x = 0.0f;
    for (std::uint32_t cell : cells)
    {
        list.AppendOwned(new Aperture(cell, {x, 0}, 0.1f, 0.1f, 0, 0));
        x += 0.1f;
    }
    return LightingFixtureLightSource::CreateConverted(document, 2, list, kind, part,
                                                       LightingFixtureLightSource::DefaultWhiteColor(), {}, 0);
}

// Optics of the field angles (horizontal and vertical alike) and rating, appended and made active.
inline LightingFixtureOptics* AddOptics(LightingFixtureLightSource& source, float minAngle, float maxAngle,
                                        float rating = 0.0f)
{
    auto* optics = new LightingFixtureOptics(source.GetDocument());
    optics->MinFieldHorizontalAngle = optics->MinFieldVerticalAngle = minAngle;
    optics->MaxFieldHorizontalAngle = optics->MaxFieldVerticalAngle = maxAngle;
    optics->MinFieldLumen = optics->MaxFieldLumen = 1000.0f;
    optics->Rating = rating;
    source.Optics.AddWithoutUndo(optics);
    source.ActiveOptics.Set(static_cast<std::int32_t>(source.Optics.GetCount() - 1), false);
    return optics;
}

// A wheel of a type whose frame list holds the frames (made by the FrameListTesting builders).
inline LightingFixtureWheel* MakeWheel(Document* document, std::int32_t type,
                                       std::initializer_list<FrameList::Frame*> frames)
{
    auto* wheel = new LightingFixtureWheel(document);
    *wheel->Type.GetValuePointer() = type;
    auto* list = new FrameList(document, false);
    for (FrameList::Frame* frame : frames)
        list->Frames.AddWithoutUndo(frame);
    list->OriginalFrameCount = static_cast<std::uint32_t>(list->Frames.GetCount());
    wheel->WheelFrameList.Set(list, false);
    return wheel;
}

// The moving head of the pose tests: a base 0.2 long, a yoke panning about (0, -1, 0) through (0, -0.2, 0) and a
// head tilting about (1, 0, 0) through (0, -0.4, 0) that carries one light source with one aperture on cell 1.
// The parts' ranges are the fixture's. Not built: the caller adds what it needs, then calls Finish.
inline LightingFixture* MovingHead(Document* document, float panRange = 540, float tiltRange = 270)
{
    LightingFixture* head = LightingFixture::Create(document, LightingFixture::MovingHead);
    head->PanRange = panRange;
    head->TiltRange = tiltRange;
    head->Parts.AddWithoutUndo(MakePart(document, Joint{}, 0.2f));
    head->Parts.AddWithoutUndo(
        MakePart(document, AxisJoint(0, LightingFixturePart::Pan, 1, {0, -0.2f, 0}, {0, -1, 0}, panRange)));
    head->Parts.AddWithoutUndo(
        MakePart(document, AxisJoint(1, LightingFixturePart::Tilt, 1, {0, -0.4f, 0}, {1, 0, 0}, tiltRange), 0.4f));
    head->LightSources.AddWithoutUndo(MakeSource(document, 1, 2));
    return head;
}

// A fixed fixture of one part (0.5 long) carrying one light source of kind 1, which takes a front mount and a
// yoke. Not built.
inline LightingFixture* FixedFixture(Document* document)
{
    LightingFixture* f = LightingFixture::Create(document, LightingFixture::FixedFixture);
    f->AcceptsFrontMount = 1;
    f->AcceptsYoke = 1;
    f->Parts.AddWithoutUndo(MakePart(document, Joint{}, 0.5f));
    f->LightSources.AddWithoutUndo(MakeSource(document, 1, 0));
    return f;
}

// What loading finishes with: the beams, the rest poses, the accessory body and the live state.
inline void Finish(LightingFixture& fixture)
{
    fixture.BuildBeams();
    fixture.UpdateRestTransformations();
    fixture.SyncAccessoryBody();
    fixture.ResetRealTimeState();
}

// A universe of the project, not following any communication universe.
inline Universe* AddUniverse(Project& project)
{
    auto* universe = new Universe(&project);
    universe->SetIdentifier(Core::Types::Uuid::Create());
    project.Universes.AddWithoutUndo(universe);
    return universe;
}

// A pass of the mechanics as the manager's thread runs it for one fixture: its lock held, the handler called.
inline void Pass(LightingFixture& fixture)
{
    Model::RealTime::Mechanical& mechanical = fixture.GetMechanicalSimulation();
    Core::Concurrency::ScopedCriticalSection guard(mechanical.GetLock());
    static Model::RealTime::Manager manager;
    fixture.UpdateMechanics(Model::RealTime::MechanicalContext{mechanical, manager, 0});
}

// A direct event on the fixture's mechanics (element from 1; 0 for fixture-wide kinds).
inline void Apply(LightingFixture& fixture, std::uint32_t kind, float value, std::uint16_t element = 1,
                  Model::RealTime::MechanicalCommand::Mode mode = Model::RealTime::MechanicalCommand::None)
{
    FixtureControllerCommand command;
    command.Kind = kind;
    command.Mode = mode;
    command.FirstCell = element;
    command.LastCell = element;
    fixture.GetMechanicalSimulation().ApplyEvent(command, value);
}

// The first beam's published block.
inline LightBeamRealTimeParameters Published(const LightingFixture& fixture, std::uint32_t beam = 0)
{
    LightBeamRealTimeParameters block;
    std::uint32_t k = 0;
    for (const LightBeam* each : fixture.GetBeams())
    {
        if (k++ == beam)
            each->CopyParameters(block);
    }
    return block;
}

inline void ExpectPoint(const Matrix4f& m, Vector3f point, Vector3f expected, const char* what, float tolerance = 1e-4f)
{
    const Vector3f got = Matrix4f::TransformPoint(m, point);
    EXPECT_NEAR(got.x, expected.x, tolerance) << what;
    EXPECT_NEAR(got.y, expected.y, tolerance) << what;
    EXPECT_NEAR(got.z, expected.z, tolerance) << what;
}

} // namespace LightingFixtureTesting
