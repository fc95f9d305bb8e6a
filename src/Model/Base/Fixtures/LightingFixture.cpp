/*
 * Builds the lighting fixture, attaches it to the document, leads visitors through it and its
 * accessories, and turns axis values into pan and tilt angles. Create makes the object with its
 * accessory body; slot frames and accessories are put in afterwards by InstallSlotFrames and
 * AttachAccessory, so code that walks a fixture must allow for their absence. Accept shows a
 * visitor the fixture itself, AcceptChildren what belongs to it.
 */
#include "Model/Base/Fixtures/LightingFixture.h"

#include "Core/Types/Colorimetry.h"
#include "Model/Base/Document/ProjectServices.h"
#include "Model/Base/Document/ProjectVisitor.h"
#include "Model/Base/Objects/Selectable.h"

#include <memory>
#include <new>

namespace Model::Base
{

LightingFixture::LightingFixture(Document* document, std::int32_t type)
    : Fixture(LightingFixtureKind, true, document, TypeId), mediaBroker(ProjectServices::CommunicationManagerOf(this)),
      Type(type)
{
    Annotation.Set(new FixtureAnnotation(this), false);
}

LightingFixture::~LightingFixture()
{
    // The destructor body runs before the members go, so the mechanics are unregistered while the
    // beams and blocks still exist.
    GetMechanicalSimulation().Unregister();
}

LightingFixture* LightingFixture::Create(Document* document, std::int32_t type)
{
    std::unique_ptr<LightingFixture> fixture(new (std::nothrow) LightingFixture(document, type));
    if (!fixture)
        return nullptr;
    auto* body = new (std::nothrow) LightingFixtureAccessoryBody(document);
    if (!body)
        return nullptr;
    fixture->AccessoryBody.Set(body, false);
    fixture->AffectsLight.Set(type != MovingHead, false);
    return fixture.release();
}

LightingFixture* LightingFixture::AsLightingFixture(Selectable* selectable)
{
    if (!selectable || selectable->GetSelectableKind() != Selectable::ObjectKind)
        return nullptr;
    // Each kind is tested before the cast to its class, and the casts are checked, so a mismatch
    // at any step ends in null.
    auto* object = dynamic_cast<Object*>(selectable);
    if (!object || object->GetKind() != Object::Kind::Fixture)
        return nullptr;
    auto* fixture = dynamic_cast<Fixture*>(object);
    if (!fixture || fixture->GetFixtureKind() != LightingFixtureKind)
        return nullptr;
    return dynamic_cast<LightingFixture*>(fixture);
}

FilterColor LightingFixture::FlagColorOf(float red, float green, float blue)
{
    const Core::Types::Composite::Vector3f xyz =
        Core::Types::Colorimetry::SRGBToXYZ(Core::Types::Composite::Vector3f(red, green, blue));
    const float sum = xyz.x + xyz.y + xyz.z;
    // Black has a sum of 0 and would divide by zero. Otherwise XYZ of 0.4, 0.2, 0.2 sums to 0.8
    // and gives x 0.5, y 0.25 and Y 0.2.
    if (sum == 0.0f)
        return FilterColor(0.0f, 0.0f, 0.0f, FlagColorTemperature);
    return FilterColor(xyz.x / sum, xyz.y / sum, xyz.y, FlagColorTemperature);
}

void LightingFixture::Attach(DocumentNode* parent, bool undoRedo, bool silent)
{
    Fixture::Attach(parent, undoRedo, silent);
    if (silent)
    {
        HasPreviousState = false;
        GetMechanicalSimulation().MarkForUpdate();
    }
    else
        mediaBroker.SetStream(VideoStream.Get());
}

bool LightingFixture::Accept(ProjectVisitor& visitor)
{
    if (!visitor.PassesFilter(this))
        return false;
    visitor.VisitLightingFixture(this);
    return true;
}

bool LightingFixture::AcceptChildren(ProjectVisitor& visitor)
{
    const bool passes = visitor.PassesFilter(this);
    if (passes && visitor.scope == ProjectVisitor::ScopeProject)
    {
        if (FrameList* frames = SlotFrames.Get())
            frames->Accept(visitor);
        for (std::size_t i = 0; i < Wheels.GetCount(); ++i)
            Wheels[i]->Accept(visitor);
    }
    if (visitor.scope != ProjectVisitor::ScopeObjects)
    {
        if (FixtureAnnotation* label = Annotation.Get())
            label->Traverse(visitor);
    }
    // Each accessory faces the filter by itself, so it can be visited although its host did not
    // pass.
    for (LightingFixture* accessory : {FrontMount.Get(), Yoke.Get()})
    {
        if (accessory)
            accessory->Traverse(visitor);
    }
    return passes;
}

void LightingFixture::AttachAccessory(LightingFixture* accessory, bool yoke)
{
    // The host is set first, so the accessory already knows it when the mount property changes. A
    // null accessory just empties the mount.
    if (accessory)
        accessory->HostFixture.Set(this, false);
    (yoke ? Yoke : FrontMount).Set(accessory, false);
}

bool LightingFixture::InstallSlotFrames(const Core::Types::String& name)
{
    auto* frames = new (std::nothrow) FrameList(GetDocument(), true);
    if (!frames)
        return false;
    *frames->Name.GetValuePointer() = name;
    SlotFrames.Set(frames, false);
    return true;
}

float LightingFixture::PanAngle(float v, float range) const
{
    // With a range of 540 and both limits at 90, v = -1 becomes -2/3 and v = 1 becomes 2/3, a
    // swing of -180 to 180 instead of -270 to 270. A range of 0 skips the division and leaves only
    // the signed trim.
    if (range != 0.0f)
        v = ((1.0f - LimitPanEnd.Get() / range - LimitPanStart.Get() / range) * (v + 1.0f) / 2.0f +
             LimitPanStart.Get() / range) *
                2.0f -
            1.0f;
    const float s = InvertPan.Get() ? -1.0f : 1.0f;
    const float t = PanInverse ? 1.0f : -1.0f;
    return (s * v * range * 0.5f + PanTrim) * t;
}

float LightingFixture::TiltAngle(float v, float range) const
{
    if (range != 0.0f)
        v = ((1.0f - LimitTiltEnd.Get() / range - LimitTiltStart.Get() / range) * (v + 1.0f) / 2.0f +
             LimitTiltStart.Get() / range) *
                2.0f -
            1.0f;
    const float s = InvertTilt.Get() ? -1.0f : 1.0f;
    // The library's sign is the reverse of the one in PanAngle. It also turns the trim, while the
    // user's inversion does not: a swing of 90 with a trim of 10 gives -80 under InvertTilt and
    // -100 under TiltInverse.
    const float t = TiltInverse ? -1.0f : 1.0f;
    return (s * v * range * 0.5f + TiltTrim) * t;
}

void ProjectVisitor::VisitLightingFixture(LightingFixture* fixture)
{
    VisitFixture(fixture);
}

} // namespace Model::Base
