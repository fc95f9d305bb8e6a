/*
 * Aims a project's selected lighting fixtures at one point: Execute builds the visitor, opens the
 * change and walks the project, and each fixture works out its own aim.
 */
#include "Model/Operations/FocusOperation.h"

#include "Model/Base/Document/Document.h"
#include "Model/Base/Fixtures/LightingFixture.h"
#include "Model/Base/Project/Project.h"

namespace Model::Operations
{

void FocusOperation::VisitLightingFixture(Model::Base::LightingFixture* fixture)
{
    fixture->FocusOnPoint(point, feedback, record);
}

void FocusOperation::Execute(Model::Base::Project& project, const Core::Types::Composite::Vector3f& point,
                             Model::Base::UniverseFeedbackBuffer* feedback, bool record)
{
    FocusOperation operation(point, feedback, record);
    // Has to be open before the first fixture turns.
    Model::Base::Document::ChangeScope change(&project);
    project.Accept(operation, true);
}

} // namespace Model::Operations
