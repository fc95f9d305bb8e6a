/*
 * Builds the labels of the user actions and works out which actions are enabled. Each action gets
 * its label and enters itself in the record's list while the record is being constructed.
 * UpdateActionStates derives states from the project and the adapter alone, so it has to run again
 * when either changes.
 */
#include "UI/Support/UserActions.h"

#include "Core/Windows/Direct3D11/Adapter.h"
#include "Model/Base/Document/Document.h"
#include "Model/Base/Project/Project.h"

namespace UI::Support
{

using Core::Types::String;
using Core::Windows::UserAction;

namespace
{
// A null phrase, as from an empty translator, becomes an empty string before it reaches Format or
// UserAction. Number 0 means no number and skips Format, while 3 turns "Position {0}" into
// "Position 3".
String Label(const UserActions::Translate& translate, const char16_t* section, const char16_t* phrase,
             std::uint32_t number)
{
    String label = translate ? translate(section, phrase) : String();
    if (!label.IsNotNull())
        label = String(u"");
    if (number != 0)
        label.Format(number);
    return label;
}
} // namespace

UserActions::Action::Action(UserActions& record, const char16_t* section, const char16_t* phrase, std::uint16_t code,
                            std::uint32_t number)
    : UserAction(Label(record.translate, section, phrase, number), false, code)
{
    // The list holds a plain pointer into the record, which stays valid because the record can be
    // neither copied nor moved. Members are constructed in declaration order, so reordering the
    // actions in the class reorders GetAll.
    record.all.push_back(this);
}

UserActions::Action::Action(UserActions& record, const char16_t* label, std::uint16_t code)
    : UserAction(String(label), false, code)
{
    record.all.push_back(this);
}

// The actions' default initialisers run before this body and read the translate member, which must
// therefore stay declared ahead of them, as must the list they fill.
UserActions::UserActions(const Translate& translate) : translate(translate)
{
    // Made: the lookups are not needed afterwards.
    this->translate = nullptr;
}

void UserActions::UpdateActionStates(Model::Base::Project* project, const Core::Windows::Direct3D11::Adapter* adapter)
{
    // New and Open need a graphics adapter that has not caught a device error.
    const bool sound = adapter != nullptr && adapter->IsErrorReportPending();
    for (UserAction* action : {&NewProject, &OpenProject})
        action->SetEnabled(sound);

    const bool open = project != nullptr;
    for (UserAction* action : {&SaveProject,
                               &SaveProjectAs,
                               &ImportModel,
                               &ImportFixtureData,
                               &ImportProjectContent,
                               &ExportModel,
                               &ExportFixtureData,
                               &ExportFocusSheets,
                               &ExportPresentation,
                               &ExportForQuorvex2019,
                               &ExportForQuorvex2018,
                               &ExportForQuorvexVeldra,
                               &ExportForQuorvexMorrin,
                               &ExportForQuorvexSefta,
                               &WriteModelToLog,
                               &RenderingSettings,
                               &Selection,
                               &Layers,
                               &Filters,
                               &FixtureGroups,
                               &Materials,
                               &Fixtures,
                               &Universes})
        action->SetEnabled(open);

    for (UserAction* action :
         {&Exit, &EditTranslation, &ResizeToFullHD, &SaveStaticAsBodyResource, &CauseCrash, &UpdateLibrary, &Options,
          &Quad, &Wide, &Welcome, &WebSite, &Manual, &CheckForUpdates, &About})
        action->SetEnabled(true);

    // These stay false without a project, which disables all three actions.
    bool canUndo = false, canRedo = false, hasSnapshots = false;
    if (open)
    {
        // The answers are copied into the flags because the read scope ends with this block,
        // before SetEnabled tells the hosts.
        Model::Base::Document::ReadScope read(project);
        canUndo = project->GetUndo().CanUndo();
        canRedo = project->GetUndo().CanRedo();
        hasSnapshots = project->Snapshots.GetCount() > 0;
    }
    Undo.SetEnabled(canUndo);
    Redo.SetEnabled(canRedo);
    Snapshots.SetEnabled(hasSnapshots);
}

} // namespace UI::Support
