/*
 * Builds a tapered loudspeaker box and its separate front face from four lengths. Build takes the
 * lengths once, halves them into corners around the origin and hands each part a key and a
 * function that adds its quads. The cabinet leaves its front side open, and the front part fills
 * exactly that opening.
 */
#include "Model/Wizards/Speaker.h"

#include "Model/Base/Geometry/BodyModelBuilder.h"
#include "Model/Base/Document/ProjectVisitor.h"

#include <cmath>

namespace Model::Wizards
{

using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector3f;

Speaker::Speaker(Model::Base::Document* document) : Wizard(document, TypeId, SpeakerKind)
{
    // Bit 0x2 of the flags is stored with the parts and not read.
    Cabinet.Set(new WizardPart(document, CabinetPart, 0x2 | WizardPart::MaterialAssignable), false);
    Front.Set(new WizardPart(document, FrontPart, 0x2 | WizardPart::MaterialAssignable | WizardPart::MappingAdjustable),
              false);
    AddPart(Cabinet.Get());
    AddPart(Front.Get());
    AddParameter(u"FrontWidth", FrontWidth);
    AddParameter(u"BackWidth", BackWidth);
    AddParameter(u"Height", Height);
    AddParameter(u"Depth", Depth);
}

Speaker::~Speaker() = default;

// Half the difference in width is how far a side leans outwards. The defaults give hypot(0.1,
// 0.76), about 0.767. A front narrower than the back works too, as the sign is lost in squaring.
float Speaker::SideLength(float backWidth, float frontWidth, float depth)
{
    return std::hypot((frontWidth - backWidth) / 2, depth);
}

void Speaker::Build()
{
    const float bw = BackWidth.Get(), fw = FrontWidth.Get(), height = Height.Get(), depth = Depth.Get();
    const float B = bw / 2, F = fw / 2, h = height / 2, d = depth / 2;
    // The values are listed by hand, back width first, unlike the registration order, so a new
    // dimension must be added here too or the key will not change with it.
    const auto hash = [&](std::int32_t part) {
        return BodyHash(TypeId).Add(bw).Add(fw).Add(height).Add(depth).Add(part);
    };
    if (WizardPart* cabinet = Cabinet.Get())
        ObtainBody(*cabinet, hash(CabinetPart), true, [&](Model::Base::BodyModelBuilder& builder) {
            AddQuad(builder, {{-B, h, -d}, {B, h, -d}, {F, h, d}, {-F, h, d}},
                    [](const Vector3f& p) { return Vector2f(p.x, -p.z); });
            AddQuad(builder, {{-F, -h, d}, {F, -h, d}, {B, -h, -d}, {-B, -h, -d}},
                    [](const Vector3f& p) { return Vector2f(p.x, p.z); });
            // Seen from behind, x runs to the left, so u is -x to keep a picture from appearing
            // mirrored.
            AddQuad(builder, {{-B, -h, -d}, {B, -h, -d}, {B, h, -d}, {-B, h, -d}},
                    [](const Vector3f& p) { return Vector2f(-p.x, p.y); });
            // The sides run their texture along their own length.
            const float s = SideLength(bw, fw, depth) / 2;
            const Vector2f t0(-s, h), t1(s, h), t2(s, -h), t3(-s, -h);
            // Each side starts at its upper left corner as seen from outside, the left one at the
            // back and the right one at the front, which lets both share t0 to t3.
            builder.AddQuad({-B, h, -d}, {-F, h, d}, {-F, -h, d}, {-B, -h, -d}, t0, t1, t2, t3, 15);
            builder.AddQuad({F, h, d}, {B, h, -d}, {B, -h, -d}, {F, -h, d}, t0, t1, t2, t3, 15);
        });
    if (WizardPart* front = Front.Get())
        ObtainBody(*front, hash(FrontPart), false, [&](Model::Base::BodyModelBuilder& builder) {
            AddQuad(builder, {{-F, h, d}, {F, h, d}, {F, -h, d}, {-F, -h, d}},
                    [](const Vector3f& p) { return Vector2f(p.x, p.y); });
        });
}

bool Speaker::Accept(Model::Base::ProjectVisitor& visitor)
{
    return AcceptAs(visitor, &Model::Base::ProjectVisitor::VisitSpeaker);
}

} // namespace Model::Wizards

void Model::Base::ProjectVisitor::VisitSpeaker(Model::Wizards::Speaker* speaker)
{
    VisitWizard(speaker);
}
