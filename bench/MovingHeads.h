#pragma once

// The moving head of the lighting-fixture benchmarks: a base, a yoke panning 540 degrees and a head tilting 270
// degrees below it, each part with an empty body; with a light source of one round aperture on the head when asked.

#include "Model/Base/Fixtures/LightingFixture.h"

inline Model::Base::LightingFixturePart* MakeBenchPart(Model::Base::Document* document,
                                                       const Model::Base::LightingFixturePart::Joint& joint)
{
    using namespace Model::Base;
    return LightingFixturePart::Create(
        document, LightingFixtureBody::Create(document, nullptr, joint.HostAxisOrigin, 0, LightingFixtureBody::Values()),
        joint);
}

// The yoke and the head take travelTime seconds for their full range (0: they follow at once).
inline Model::Base::LightingFixture* MakeBenchMovingHead(Model::Base::Document* document, bool withLightSource,
                                                         float travelTime = 0.0f)
{
    using namespace Model::Base;
    using Part = LightingFixturePart;
    auto* head = LightingFixture::Create(document, LightingFixture::MovingHead);
    head->PanRange = 540;
    head->TiltRange = 270;
    head->Parts.AddWithoutUndo(MakeBenchPart(document, {}));
    head->Parts.AddWithoutUndo(MakeBenchPart(document, {0, Part::Pan, 1, {0, -0.2f, 0}, {0, -1, 0}, 540, travelTime}));
    head->Parts.AddWithoutUndo(MakeBenchPart(document, {1, Part::Tilt, 1, {0, -0.4f, 0}, {1, 0, 0}, 270, travelTime}));
    if (withLightSource)
    {
        LightingFixtureLightSource::Apertures apertures;
        apertures.AppendOwned(new LightingFixtureLightSource::Aperture(1, {0, 0}, 0.1f, 0, 0, 0));
        head->LightSources.AddWithoutUndo(LightingFixtureLightSource::CreateConverted(
            document, 2, apertures, 1, 2, LightingFixtureLightSource::DefaultWhiteColor(), {}, 0));
    }
    return head;
}
