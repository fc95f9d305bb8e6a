#pragma once

#include "Core/Types/Composite/Vector.h"
#include "Model/Base/Document/ProjectVisitor.h"

namespace Model::Base
{
class Project;
class UniverseFeedbackBuffer;
} // namespace Model::Base

namespace Model::Operations
{

// Points the visited lighting fixtures at one spot of the venue (LightingFixture::FocusOnPoint): each solves its
// own aim, with the positions for a linked console going to the feedback buffer when one is given (null: none).
// The view walks it over the selected fixtures inside a change of its own; the flag records the fixtures' own
// undo steps (a fixed fixture's turn).
class FocusOperation : public Model::Base::ProjectVisitor
{
public:
    FocusOperation(const Core::Types::Composite::Vector3f& point, Model::Base::UniverseFeedbackBuffer* feedback,
                   bool record, std::int32_t filter = FilterSelected)
        : ProjectVisitor(filter, ScopeObjectsAndViews), point(point), feedback(feedback), record(record)
    {
    }
    void VisitLightingFixture(Model::Base::LightingFixture* fixture) override;

    // The walk over the project inside one change (joining the calling thread's open one).
    static void Execute(Model::Base::Project& project, const Core::Types::Composite::Vector3f& point,
                        Model::Base::UniverseFeedbackBuffer* feedback, bool record);

    Core::Types::Composite::Vector3f point;
    Model::Base::UniverseFeedbackBuffer* feedback;
    bool record;
};

} // namespace Model::Operations
