// Opens a disc image, takes a file out of it, prints where the copy lies and
// waits until its standard input closes: a program for the tests to end in
// every way a program ends.
#include "disc/Disc.h"

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const auto d = disc::Disc::openImage(argv[1]);
    if (!d)
        return 1;
    const auto copy = d->localPath(argv[2]);
    if (!copy)
        return 1;
    std::printf("%s\n", copy->c_str());
    std::fflush(stdout);
    char buffer[64];
    while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) { }
    return 0;
}
