// showdeck-actor-sheet FILE [TILE]: draws the actor set piece as the program builds it (with the built-in body
// resources) in its nine arm poses and six leg poses, each from the front and from its right side, as wireframes
// of the visible edges of every part, one colour per part, into a PNG of tiles TILE pixels square (default 180).
//   row 1, 2: arms poses 0 to 8 (legs in the default pose 3), front and side
//   row 3, 4: legs poses 0 to 5 (arms in the default pose 4), front and side

#include "Core/EmbeddedFiles.h"
#include "Interoperability/WaveFront/ResourceImporter.h"
#include "Model/Base/Geometry/BodyModel.h"
#include "Model/Base/Resources/Resources.h"
#include "Model/Wizards/Actor.h"
#include "Picture.h"
#include "Png.h"
#include "support/CommandLine.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{

using Assets::Picture;
using Assets::Rgb;
using Core::Types::Composite::Vector3f;
using Model::Wizards::Actor;

constexpr char Usage[] = "usage: showdeck-actor-sheet FILE [TILE]\n"
                         "Draws the actor in every arm and leg pose, front and side, as a PNG of tiles TILE pixels\n"
                         "square (100 to 1000, default 180).\n"
                         "  -h, --help  print this text\n";

// Hair, skin, eyes, lips, shirt, pants, shoes.
const Rgb PartColours[7] = {{120, 70, 30},  {205, 140, 100}, {40, 40, 200}, {200, 30, 40},
                            {40, 120, 200}, {60, 60, 60},    {150, 90, 20}};

// Every visible edge of every part, seen along -z (front) or along +x (the figure's right side towards the viewer).
void Draw(Picture& picture, int left, int top, int size, const Actor& actor, bool side, const std::string& label)
{
    picture.FillRect(left, top, size, size, {252, 252, 248});
    const double scale = size / 2.1, centreX = left + size / 2.0, floorY = top + size - 0.12 * size;
    const auto project = [&](const Vector3f& p, double& x, double& y) {
        x = centreX + scale * (side ? -p.z : p.x);
        y = floorY - scale * p.y;
    };
    picture.Line(left + 4, floorY, left + size - 4, floorY, 1.0, {200, 200, 190});
    for (std::size_t i = 0; i < actor.GetParts().size(); ++i)
    {
        const Model::Base::BodyModel* model = actor.GetParts()[i]->GetModel();
        if (!model)
            continue;
        const auto& positions = model->GetPositions();
        const auto& flags = model->GetEdgeFlags();
        for (std::uint32_t c = 0; c + 2 < positions.Count(); c += 3)
            for (std::uint32_t k = 0; k < 3; ++k)
            {
                if (flags.Count() == positions.Count() && !flags[c + k])
                    continue;
                double x0, y0, x1, y1;
                project(positions[c + k], x0, y0);
                project(positions[c + (k + 1) % 3], x1, y1);
                picture.Line(x0, y0, x1, y1, 1.0, PartColours[i]);
            }
    }
    picture.Text(left + 6, top + 6, label, 2, {30, 30, 30});
}

} // namespace

int main(int argc, char** argv)
{
    const ToolSupport::CommandLine line(argc, argv, Usage, {}, 1, 2);
    if (line.Ends())
        return line.GetExitCode();
    const std::vector<std::string>& words = line.GetArguments();
    long tile = 180;
    if (words.size() == 2)
    {
        char* end = nullptr;
        tile = std::strtol(words[1].c_str(), &end, 10);
        if (words[1].empty() || *end != 0 || tile < 100 || tile > 1000)
            return line.Refuse("TILE is a number of pixels from 100 to 1000, not " + words[1]);
    }
    Core::EmbeddedFiles::SetTable(Core::EmbeddedFiles::GetBuiltInTable());
    Interoperability::WaveFront::ResourceImporter importer;
    const std::unique_ptr<Model::Base::Resources> resources(Model::Base::Resources::Create(importer));
    if (!resources)
    {
        std::fprintf(stderr, "showdeck-actor-sheet: the built-in resources do not load\n");
        return 1;
    }
    Model::Base::Resources::Install(resources.get());
    const int size = int(tile);
    Picture picture(9 * size, 4 * size, {255, 255, 255});
    for (int pose = 0; pose < 9; ++pose)
    {
        Actor actor(nullptr);
        actor.ArmsPose.Set(Actor::ArmPoses(pose), false);
        actor.Build();
        Draw(picture, pose * size, 0, size, actor, false, "ARMS " + std::to_string(pose));
        Draw(picture, pose * size, size, size, actor, true, "ARMS " + std::to_string(pose) + " SIDE");
    }
    for (int pose = 0; pose < 6; ++pose)
    {
        Actor actor(nullptr);
        actor.LegsPose.Set(Actor::LegPoses(pose), false);
        actor.Build();
        Draw(picture, pose * size, 2 * size, size, actor, false, "LEGS " + std::to_string(pose));
        Draw(picture, pose * size, 3 * size, size, actor, true, "LEGS " + std::to_string(pose) + " SIDE");
    }
    Model::Base::Resources::Install(nullptr);
    if (!Assets::WritePng(picture, words[0]))
    {
        std::fprintf(stderr, "showdeck-actor-sheet: cannot write %s\n", ToolSupport::PrintableText(words[0]).c_str());
        return 1;
    }
    return 0;
}
