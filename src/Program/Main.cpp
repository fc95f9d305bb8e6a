// The showdeck program: the words of its command line go to the application, whose exit code is the program's.
#include "Application/Showdeck.h"

#include <vector>

int main(int argc, char** argv)
{
    std::vector<Core::Types::String> words;
    for (int index = 1; index < argc; ++index)
        words.push_back(Core::Types::String::FromUtf8(argv[index]));
    // Show mode 0: the main window is shown the normal way.
    return Application::RunProgram(words, 0);
}
