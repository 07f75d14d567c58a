/*
 * Reads one button map file with menu::readButtonMapFile and prints it as a single JSON object on
 * standard output. The object holds the button count, each block's rectangle, command and hint,
 * and the read error or null. The command and hint are turned from GBK bytes into text before
 * being quoted with jsonString; numbers go in as they are.
 */
#include "BrfCommand.h"

#include "DiscArguments.h"
#include "Json.h"
#include "menu/ButtonMap.h"
#include "platform/adapters/Gbk.h"
#include "platform/adapters/ErrorText.h"

#include <QFile>

#include <cstdio>

int brfCommand(const QStringList& args)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: disctool brf FILE\n");
        return 2;
    }
    const FileArgument file = fileArgument(args.front());
    const menu::ButtonMap map = menu::readButtonMapFile(file.disc, file.name);
    auto gbk = [](const std::string& bytes) { return platform::fromGbk(QByteArray::fromStdString(bytes)); };

    QString out = QStringLiteral("{\"count\": %1, \"buttons\": [").arg(map.buttonCount());
    for (size_t i = 0; i < map.blocks.size(); ++i) {
        const menu::ButtonBlock& b = map.blocks[i];
        // The command as the menu reports it: up to the first NUL.
        const std::string command = b.cmdLine.substr(0, b.cmdLine.find('\0'));
        if (i)
            out += QStringLiteral(", ");
        out += QStringLiteral("{\"index\": %1, \"left\": %2, \"top\": %3, \"width\": %4, \"height\": %5, "
                              "\"command\": %6, \"hint\": %7}")
                   .arg(i)
                   .arg(b.left)
                   .arg(b.top)
                   .arg(b.width)
                   .arg(b.height)
                   .arg(jsonString(gbk(command)), jsonString(gbk(b.hint)));
    }
    out += QStringLiteral("], \"error\": %1}\n")
               .arg(!map.error ? QStringLiteral("null") : jsonString(platform::errorText(*map.error)));
    const QByteArray utf8 = out.toUtf8();
    std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), stdout);
    // The JSON is printed even when reading failed, with whatever blocks the map holds. The exit
    // status is then 1; wrong arguments give 2 and a clean read gives 0.
    return map.error ? 1 : 0;
}
