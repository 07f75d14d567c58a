/*
 * Loads an archive index file through fileArgument and prints it as one line of JSON: every row's
 * page and title, the rows a search matches with its message, or the position and page of a title.
 * The index's bytes are code page 936, so a query is encoded to it before searching, and each name
 * or row is decoded from it before being escaped into JSON. The exit status is 2 for bad usage, 1
 * when the index cannot be loaded, and 0 otherwise.
 */
#include "ZntCommand.h"

#include "DiscArguments.h"
#include "Json.h"
#include "Printable.h"
#include "archive/ArchiveIndex.h"
#include "platform/adapters/Gbk.h"
#include "platform/adapters/ErrorText.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

// Decodes index bytes as code page 936 only; unlike discName, it never tries UTF-8 first.
QString gbk(std::string_view bytes)
{
    return platform::fromGbk(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

// Writes the JSON and a newline to standard output and returns status 0, so each branch can return
// its result directly.
int print(const QString& json)
{
    const QByteArray utf8 = json.toUtf8() + '\n';
    std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), stdout);
    return 0;
}

} // namespace

int zntCommand(const QStringList& args)
{
    // Accepted forms are FILE alone, or FILE followed by exactly one of the two options and its
    // value; an option placed before FILE is refused.
    if (args.size() != 1 && !(args.size() == 3 && (args[1] == "--search" || args[1] == "--find"))) {
        std::fprintf(stderr, "usage: disctool znt FILE [--search QUERY | --find TITLE]\n");
        return 2;
    }
    const FileArgument file = fileArgument(args[0]);
    archive::ArchiveIndex index;
    if (auto loaded = index.load(file.disc, file.name); !loaded) {
        std::fprintf(stderr, "%s\n", printable(platform::errorText(loaded)).toUtf8().constData());
        return 1;
    }

    if (args.size() == 1) {
        QString out = QStringLiteral("[");
        for (size_t i = 0; i < index.lines().size(); ++i) {
            const std::string& line = index.lines()[i];
            // Rows are printed in file order; each page name is taken from the row by pageNameOf,
            // and the title comes from titles() at the same position.
            out += QStringLiteral("%1{\"page\": %2, \"title\": %3}")
                       .arg(i ? QStringLiteral(", ") : QString(),
                            jsonString(gbk(archive::ArchiveIndex::pageNameOf(line))),
                            jsonString(gbk(index.titles()[i])));
        }
        return print(out + ']');
    }

    const QByteArray argument = platform::toGbk(args[2]);
    if (args[1] == "--search") {
        const archive::SearchResult result = archive::search(index.lines(), argument.toStdString());
        QStringList rows;
        for (const std::string& row : result.rows)
            rows << jsonString(gbk(row));
        // A null message becomes JSON null rather than an empty string.
        return print(QStringLiteral("{\"rows\": [%1], \"message\": %2}")
                         .arg(rows.join(QStringLiteral(", ")),
                              result.message ? jsonString(QString::fromUtf8(result.message)) : QStringLiteral("null")));
    }

    // found is a row position in lines(). When no title matches, both keys print as null.
    const auto found = index.findByTitle(argument.toStdString());
    if (!found)
        return print(QStringLiteral("{\"index\": null, \"page\": null}"));
    return print(QStringLiteral("{\"index\": %1, \"page\": %2}")
                     .arg(*found)
                     .arg(jsonString(gbk(archive::ArchiveIndex::pageNameOf(index.lines()[*found])))));
}
