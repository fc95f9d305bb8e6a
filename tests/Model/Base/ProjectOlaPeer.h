#pragma once

// The project half of the tests against the OLA daemon: a project of the peer's communication manager whose one
// universe follows the Art-Net provider's universe 1, so that what ola_set_dmx sends reaches the project's
// patched nodes. The project goes before the peer does. Needs root and the OLA programs (see OlaPeer.h).

#include "Communication/Providers/OlaPeer.h"

#include "Model/Base/Project/Project.h"
#include "Model/Base/Settings/Universe.h"

#include <gtest/gtest.h>

#include <memory>

namespace ProjectTesting
{

class ProjectOlaPeer : public ProviderTests::OlaPeer
{
protected:
    void TearDown() override
    {
        project.reset();
        OlaPeer::TearDown();
    }

    // Opens the provider's universe and makes the project (simulated by the real-time manager when one is given)
    // with its following universe; null, with the failure added, when either cannot be had.
    Model::Base::Universe* MakeFollowingUniverse(Model::RealTime::Manager* realTime = nullptr)
    {
        Communication::Base::Universe* external = OpenArtNetUniverse();
        if (!external)
        {
            ADD_FAILURE() << "no Art-Net universe";
            return nullptr;
        }
        project = Model::Base::Project::Create(manager.get(), realTime);
        if (!project)
        {
            ADD_FAILURE() << "no project";
            return nullptr;
        }
        auto* universe = new Model::Base::Universe(project.get());
        universe->SetIdentifier(Core::Types::Uuid::Create());
        *universe->BlockAutoConnection.GetValuePointer() = true;
        project->Universes.AddWithoutUndo(universe);
        if (!universe->SetCommunicationUniverse(external->GetIdentifier(), Core::Types::String(u"ArtNet/0/0/1")))
        {
            ADD_FAILURE() << "the project's universe does not follow Art-Net universe 1";
            return nullptr;
        }
        return universe;
    }

    std::unique_ptr<Model::Base::Project> project;
};

} // namespace ProjectTesting
