// What a lighting fixture does once a reader has read it whole.
#include "Model/Base/Fixtures/LightingFixture.h"

namespace Model::Base
{

void LightingFixture::FinishLoading()
{
    BuildBeams();
    UpdateRestTransformations();
    // The beams are placed by the parts and the front mount, both read by now.
    UpdateBeamPlacements();
    SyncAccessoryBody();
    ResetRealTimeState();
}

} // namespace Model::Base
