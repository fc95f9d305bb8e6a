// showdeck-demo FILE: writes the demo presentation file, a small venue in the current project form: its name, two
// numbered universes, a stage of sixteen decks (8 m wide, 4 m deep, 1 m high, its front edge on z = 0) and the
// three views a venue opens with (a live view from the front first, then the plan and the side). Exits 0 when the
// file was written.

#include "support/CommandLine.h"
#include "testfiles/ProjectFileWriter.h"
#include "testfiles/WizardRecords.h"

#include <cstdio>
#include <string>

namespace
{

constexpr char Usage[] = "usage: showdeck-demo FILE\n"
                         "Writes the demo presentation file, a small venue, to FILE.\n"
                         "  -h, --help  print this text\n";

} // namespace

int main(int argc, char** argv)
{
    const ToolSupport::CommandLine line(argc, argv, Usage, {}, 1, 1);
    if (line.Ends())
        return line.GetExitCode();
    const std::string& path = line.GetArguments()[0];
    TestFiles::ProjectFileRecord record;
    record.projectName = "Showdeck demo";
    record.projectLocation = "Main stage";
    record.headerText = "Showdeck demo";
    const char* const universes[] = {"Stage", "Front of house"};
    for (int index = 0; index < 2; ++index)
    {
        TestFiles::UniverseRecord universe;
        universe.identifier = "5D0E0000-0000-4000-8000-00000000000" + std::to_string(index + 1);
        universe.name = universes[index];
        universe.patchBase = index + 1;
        record.universes.push_back(universe);
    }
    // The stage: four rows of four decks of 2 by 1 m.
    for (int deck = 0; deck < 16; ++deck)
    {
        TestFiles::SetPieceRecord stage = TestFiles::StageDeckSetPiece();
        char identifier[64];
        std::snprintf(identifier, sizeof identifier, "5D0E0000-0000-4000-8000-0000000002%02d", deck);
        stage.object.identifier = identifier;
        stage.object.unit = "D" + std::to_string(deck + 1);
        stage.object.transformation =
            TestFiles::TranslationMatrix(-3.0f + 2.0f * float(deck % 4), 0, -0.5f - float(deck / 4));
        record.setPieces.push_back(stage);
    }
    const struct
    {
        std::int32_t type; // 2 live, 0 wireframe
        TestFiles::Matrix camera;
    } views[] = {
        {2, TestFiles::TranslationMatrix(0, 1.7f, 20)},
        {0, {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 20, 0, 1}},
        {0, {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 20, 1.7f, 0, 1}},
    };
    std::int32_t number = 1;
    for (const auto& view : views)
    {
        TestFiles::SimulatorViewRecord record_view;
        record_view.number = number++;
        record_view.type = view.type;
        record_view.cameras.front().identifier = "5D0E0000-0000-4000-8000-0000000001" + std::to_string(number) + "0";
        record_view.cameras.front().transformation = view.camera;
        record.simulatorViews.push_back(record_view);
    }
    if (!TestFiles::WriteFile(path, TestFiles::ProjectFile(record)))
    {
        std::fprintf(stderr, "showdeck-demo: cannot write %s\n", ToolSupport::PrintableText(path).c_str());
        return 1;
    }
    return 0;
}
