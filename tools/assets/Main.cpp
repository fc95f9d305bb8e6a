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

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{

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
            std::fprintf(stderr, "showdeck-assets: cannot write %s\n", (folder / part.File).c_str());
            return 1;
        }
        std::printf("%s: %zu triangles\n", part.File.c_str(), part.Triangles.size());
    }
    const std::filesystem::path card = folder / "Images" / "VideoTestCard.png";
    if (!Assets::WritePng(Assets::VideoTestCard(), card.string()))
    {
        std::fprintf(stderr, "showdeck-assets: cannot write %s\n", card.c_str());
        return 1;
    }
    std::printf("Images/VideoTestCard.png\n");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "resources") == 0)
        return WriteResources(argv[2]);
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "contact-sheet") == 0)
    {
        const int tile = argc == 4 ? std::atoi(argv[3]) : 210;
        if (tile < 64 || tile > 2000 || !Assets::WritePng(Assets::ContactSheet(tile), argv[2]))
        {
            std::fprintf(stderr, "showdeck-assets: cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    std::fprintf(stderr, "usage: showdeck-assets resources FOLDER | contact-sheet FILE [TILE]\n");
    return 2;
}
