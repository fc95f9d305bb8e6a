/*
 * Gives a document that is no project its answers: a walk without visits and a null file.
 */
#include "Model/Base/Document/ProjectServices.h"

#include "Core/IO/File.h"

namespace Model::Base
{

void ProjectServices::Accept(ProjectVisitor&, bool) {}

const Core::Types::Ref<Core::IO::File>& ProjectServices::GetFile() const
{
    // Static, because the caller receives a reference that must outlive the call.
    static const Core::Types::Ref<Core::IO::File> none;
    return none;
}

} // namespace Model::Base
