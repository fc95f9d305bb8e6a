// showdeck-assets: writes the built-in assets that are our own designs, and the sheet to review them by.
//   showdeck-assets resources FOLDER     the actor's body resources FOLDER/Models/Actor*.k4r and the video test
//                                        card FOLDER/Images/VideoTestCard.png (FOLDER is resources/)
//   showdeck-assets contact-sheet FILE [TILE]
//                                        the contact sheet of every part and the test card, as a PNG, each view
//                                        TILE pixels square (default 210)
// The files are made from the designs alone (no program code), so that reading them back checks the program's
// readers; tests compare the embedded files with what the designs make now.

#include "ActorParts.h"
#include "ContactSheet.h"
#include "Png.h"
#include "TestCard.h"
#include "support/CommandLine.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

using ToolSupport::PrintableText;

constexpr char Usage[] =
    "usage: showdeck-assets resources FOLDER | contact-sheet FILE [TILE]\n"
    "Writes the built-in assets that are our own designs:\n"
    "  resources FOLDER          the actor's body resources FOLDER/Models/Actor*.k4r and the video test card\n"
    "                            FOLDER/Images/VideoTestCard.png (FOLDER is resources/)\n"
    "  contact-sheet FILE [TILE] the contact sheet of every part and the test card, as a PNG, each view TILE\n"
    "                            pixels square (64 to 2000, default 210)\n"
    "  -h, --help                print this text\n";

bool WriteFile(const std::filesystem::path& path, const TestFiles::Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

int WriteResources(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder / "Models", error);
    std::filesystem::create_directories(folder / "Images", error);
    for (const Assets::ActorPart& part : Assets::ActorParts())
    {
        if (!WriteFile(folder / part.File, Assets::BodyResourceFile(part.Triangles)))
        {
            std::fprintf(stderr, "showdeck-assets: cannot write %s\n", PrintableText((folder / part.File).string()).c_str());
            return 1;
        }
        std::printf("%s: %zu triangles\n", part.File.c_str(), part.Triangles.size());
    }
    const std::filesystem::path card = folder / "Images" / "VideoTestCard.png";
    if (!Assets::WritePng(Assets::VideoTestCard(), card.string()))
    {
        std::fprintf(stderr, "showdeck-assets: cannot write %s\n", PrintableText(card.string()).c_str());
        return 1;
    }
    std::printf("Images/VideoTestCard.png\n");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const ToolSupport::CommandLine line(argc, argv, Usage, {}, 2, 3);
    if (line.Ends())
        return line.GetExitCode();
    const std::vector<std::string>& words = line.GetArguments();
    const std::string& what = words[0];
    if (what == "resources")
    {
        if (words.size() != 2)
            return line.Refuse("resources takes one FOLDER");
        return WriteResources(words[1]);
    }
    if (what != "contact-sheet")
        return line.Refuse("unknown asset " + what);
    long tile = 210;
    if (words.size() == 3)
    {
        char* end = nullptr;
        tile = std::strtol(words[2].c_str(), &end, 10);
        if (words[2].empty() || *end != 0 || tile < 64 || tile > 2000)
            return line.Refuse("TILE is a number of pixels from 64 to 2000, not " + words[2]);
    }
    if (!Assets::WritePng(Assets::ContactSheet(static_cast<int>(tile)), words[1]))
    {
        std::fprintf(stderr, "showdeck-assets: cannot write %s\n", PrintableText(words[1]).c_str());
        return 1;
    }
    return 0;
}
