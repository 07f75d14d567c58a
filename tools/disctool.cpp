// disctool: looks inside a disc's files the way discfront reads them.

#include "BrfCommand.h"
#include "CacheCommand.h"
#include "CheckCommand.h"
#include "FullTextCommand.h"
#include "RenderCommand.h"
#include "ZntCommand.h"
#include "platform/desktop/ArgumentPath.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

// Lists every subcommand's form; main sends it to stdout for --help and to stderr on a usage
// error.
void usage(FILE* out)
{
    std::fputs("usage: disctool render --old OLD --new NEW --style N [--step S] --progress P1,P2,... --out DIR\n"
               "       disctool render --old OLD --new NEW --style N [--step S] --transition [--reverse] --out DIR\n"
               "       disctool render --new NEW [--old OLD] --sheet OUT.png --progress P [--step S]\n"
               "       disctool brf FILE\n"
               "       disctool znt FILE [--search QUERY | --find TITLE]\n"
               "       disctool check DISC [--json]\n"
               "       disctool index DISC [--out DIR]\n"
               "       disctool search DISC QUERY [--limit N]\n"
               "       disctool cache [--clear]\n",
               out);
}

} // namespace

int main(int argc, char** argv)
{
    QStringList args;
    // Every argument, the command name included, goes through platform::pathFromArgument before
    // dispatch.
    for (int i = 1; i < argc; ++i)
        args << platform::pathFromArgument(argv[i]);
    // No arguments print usage to stderr and exit 2; "--help" or "-h" as the first argument prints
    // it to stdout and exits 0.
    if (args.isEmpty() || args.front() == "--help" || args.front() == "-h") {
        usage(args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? 2 : 0;
    }
    // The command is removed first, so each handler gets only its own arguments; its return value
    // becomes the exit status.
    const QString command = args.takeFirst();
    if (command == "render")
        return renderCommand(args);
    if (command == "brf")
        return brfCommand(args);
    if (command == "znt")
        return zntCommand(args);
    if (command == "check")
        return checkCommand(args);
    if (command == "index")
        return indexCommand(args);
    if (command == "search")
        return searchCommand(args);
    if (command == "cache")
        return cacheCommand(args);
    // An unknown command exits 2, like a missing one.
    std::fprintf(stderr, "disctool: unknown command '%s'\n", qPrintable(command));
    usage(stderr);
    return 2;
}
