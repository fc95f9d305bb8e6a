/*
 * Maps the label switches of old views onto plot styles by searching the project's list before
 * adding to it, so views with equal switches share one style.
 */
#include "Model/Base/ProjectDeserializationContext.h"

#include "Model/Base/Project.h"
#include "Model/Plots/PlotStyle.h"

namespace Model::Base
{

Model::Plots::PlotStyle* ProjectDeserializationContext::ConvertPlotStyle(Project& project,
                                                                         const std::array<bool, 8>& switches)
{
    for (Model::Plots::PlotStyle* style : project.PlotStyles)
    {
        // Only the switches are compared, so a style whose name or other values differ still
        // matches.
        if (style->GetViewSwitches() == switches)
            return style;
    }
    auto* style = new Model::Plots::PlotStyle(&project);
    Core::Types::String name(u"{0} ({1})");
    name.Format(TranslatePhrase(u"PlotStylesToolPane", u"NewPlotStyleName"))
        .Format(TranslatePhrase(u"Common", u"Converted"));
    style->Name.Set(name, false);
    style->SetViewSwitches(switches);
    // Once listed, the style is found by the next call with equal switches.
    project.PlotStyles.AddWithoutUndo(style);
    return style;
}

} // namespace Model::Base
