// The showdeck program. Until the application shell stands, it only reports what it is.
#include <cstdio>

int main(int, char**)
{
    std::puts("Showdeck: the core libraries are built; the application window does not exist yet.");
    return 0;
}
