/*
 * Walks the project with visitors and hands back what they gather, either a list of nodes or one
 * summed record. The two selection queries fill their list in visiting order and then sort it by
 * selection number, while the highlighted query keeps the visiting order and leaves starting the
 * walk to its caller. The information query adds the figures of each kind of node in that kind's
 * override, which then calls the more general one by hand, ending in VisitObject, so one node can
 * feed several totals.
 */
#include "Model/Operations/QueryOperations.h"

#include "Model/Base/Document/Document.h"
#include "Model/Base/Fixtures/Fixture.h"
#include "Model/Base/Fixtures/FixtureController.h"
#include "Model/Base/Library/FrameList.h"
#include "Model/Base/Fixtures/LightingFixture.h"
#include "Model/Base/Fixtures/LightingFixtureLightSource.h"
#include "Model/Base/Library/LightingFixtureOptics.h"
#include "Model/Base/Objects/Object.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Objects/Truss.h"
#include "Model/Base/Settings/Universe.h"
#include "Model/Wizards/FlatScreen.h"
#include "Model/Wizards/Panel.h"
#include "Model/Wizards/StageDeck.h"
#include "Model/Operations/ExtentOperations.h"

#include <algorithm>

namespace Model::Operations
{

using Model::Base::Object;

namespace
{

int CompareOrder(const Model::Base::Selectable& a, const Model::Base::Selectable& b)
{
    // Compared rather than subtracted, since the difference of two 32-bit numbers can overflow.
    // Orders 3 and 7 give -1, 7 and 3 give 1, equal ones 0.
    const std::int32_t p = a.GetSelectionOrder();
    const std::int32_t q = b.GetSelectionOrder();
    return p < q ? -1 : q < p ? 1 : 0;
}

template <typename T, typename C> void SortBy(std::vector<T*>& list, const C& comparer)
{
    // std::sort needs a strict ordering, hence the test for below 0: were equal numbers also let
    // through, each would come before the other and the sort would be undefined.
    std::sort(list.begin(), list.end(), [&comparer](T* a, T* b) { return comparer.Compare(a, b) < 0; });
}

} // namespace

int GetSelectionObjectsOperation::Comparer::Compare(Object* const& a, Object* const& b) const
{
    return CompareOrder(*a, *b);
}

void GetSelectionObjectsOperation::VisitObject(Object* object)
{
    if (!IsLabel(*object))
        objects.push_back(object);
}

void GetSelectionObjectsOperation::Execute(Model::Base::Project& project)
{
    // The list is not emptied first, so a second run on the same operation adds to the first
    // result.
    project.Accept(*this, true);
    SortBy(objects, Comparer());
}

int GetSelectionFixturesOperation::Comparer::Compare(Model::Base::Fixture* const& a,
                                                     Model::Base::Fixture* const& b) const
{
    return CompareOrder(*a, *b);
}

void GetSelectionFixturesOperation::VisitFixture(Model::Base::Fixture* fixture)
{
    fixtures.push_back(fixture);
}

void GetSelectionFixturesOperation::Execute(Model::Base::Project& project)
{
    project.Accept(*this, true);
    SortBy(fixtures, Comparer());
}

void GetHighlightedObjectsOperation::VisitObject(Object* object)
{
    if (!IsLabel(*object))
        objects.push_back(object);
}

void GetSelectionInformationOperation::VisitObject(Object* object)
{
    if (Model::Base::Layer* layer = object->Layer.Get())
        information.AddLayer(layer);
}

void GetSelectionInformationOperation::VisitFixture(Model::Base::Fixture* fixture)
{
    ++information.FixtureCount;
    const std::int32_t channel = fixture->Channel.Get();
    // The zero test looks at the full value, and only then are the low 16 bits kept: 65537 goes in
    // as channel 1.
    if (channel != 0)
        information.AddChannel(static_cast<std::uint16_t>(channel & 0xFFFF));
    for (Model::Base::FixtureController* controller : fixture->Controllers)
    {
        // A controller without a universe adds no patch, even when it has a channel.
        if (const Model::Base::Universe* universe = controller->Patch.universe.Get())
            information.AddPatch(universe->PatchBase.Get(), controller->Patch.channel.Get());
    }
    information.TotalWeight += fixture->Weight.Get();
    VisitObject(fixture);
}

void GetSelectionInformationOperation::VisitLightingFixture(Model::Base::LightingFixture* fixture)
{
    for (Model::Base::LightingFixtureLightSource* source : fixture->LightSources)
    {
        const std::int32_t active = source->ActiveOptics.Get();
        // A negative index selects no optics. It has to be caught before the cast, which would
        // turn -1 into a huge unsigned index.
        if (active >= 0)
        {
            if (const Model::Base::LightingFixtureOptics* optics = source->Optics.Get(static_cast<std::size_t>(active)))
                information.TotalRating += optics->Rating;
        }
    }
    if (const Model::Base::FrameList* frames = fixture->SlotFrames.Get())
    {
        for (const Model::Base::FrameList::Frame* frame : frames->Frames)
        {
            if (const Model::Base::Filter* filter = frame->FrameFilter.Get())
                information.AddFilter(filter);
        }
    }
    // Supplies the count, channel, patches and weight, and through VisitObject the layer, none of
    // which is added above.
    VisitFixture(fixture);
}

void GetSelectionInformationOperation::VisitTruss(Model::Base::Truss* truss)
{
    information.TotalWeight += truss->Weight.Get();
    VisitObject(truss);
}

void GetSelectionInformationOperation::VisitFlatScreen(Model::Wizards::FlatScreen* screen)
{
    information.TotalWeight += screen->Weight.Get();
    VisitObject(screen);
}

void GetSelectionInformationOperation::VisitPanel(Model::Wizards::Panel* panel)
{
    information.TotalWeight += panel->Weight.Get();
    information.TotalRating += panel->Rating.Get();
    VisitObject(panel);
}

void GetSelectionInformationOperation::VisitStageDeck(Model::Wizards::StageDeck* deck)
{
    information.TotalWeight += deck->Weight.Get();
    VisitObject(deck);
}

void GetSelectionInformationOperation::Execute(Model::Base::Project& project, Model::Base::Information& information)
{
    // The operation holds a reference to the caller's record, so the sums are added to whatever it
    // already contains.
    GetSelectionInformationOperation operation(information);
    Model::Base::Document::ReadScope read(&project);
    project.Accept(operation, true);
}

} // namespace Model::Operations
