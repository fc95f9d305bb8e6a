/*
 * Supplies the empty ends of a project walk: both enter operations answer true and the other
 * operations defined here do nothing. A kind whose default falls through to VisitObject ends here
 * too, so it passes unnoticed unless the subclass overrides that operation or the more specific
 * one.
 */
#include "Model/Base/Document/ProjectVisitor.h"

namespace Model::Base
{

bool ProjectVisitor::EnterGroup(Group*)
{
    return true;
}

bool ProjectVisitor::EnterSelectable(Selectable*)
{
    return true;
}

void ProjectVisitor::LeaveGroup(Group*) {}

void ProjectVisitor::LeaveSelectable(Selectable*) {}

void ProjectVisitor::VisitSimulatorView(SimulatorView*) {}

void ProjectVisitor::VisitVideoPlayer(VideoPlayer*) {}

void ProjectVisitor::VisitVideoCapture(VideoCapture*) {}

void ProjectVisitor::VisitGobo(Gobo*, std::uint32_t) {}

void ProjectVisitor::VisitFilter(Filter*, std::uint32_t) {}

void ProjectVisitor::VisitFrameList(FrameList*) {}

void ProjectVisitor::VisitMaterial(Material*) {}

void ProjectVisitor::VisitTextureGenerator(TextureGenerator*) {}

void ProjectVisitor::VisitLightingFixtureWheel(LightingFixtureWheel*) {}

void ProjectVisitor::VisitObject(Object*) {}

void ProjectVisitor::VisitGroup(Group*) {}

} // namespace Model::Base
