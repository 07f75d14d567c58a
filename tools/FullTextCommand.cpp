#include "FullTextCommand.h"

#include "DiscArguments.h"
#include "Json.h"
#include "Printable.h"
#include "TerminalProgress.h"
#include "archive/FullText.h"
#include "platform/adapters/ErrorText.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <memory>
#include <sys/stat.h>

namespace {

// The build's progress, as a bar on a terminal.
archive::BuildProgress terminalProgress()
{
    auto bar = std::make_shared<TerminalProgress>("indexing pages", true);
    return [bar](size_t done, size_t total) {
        bar->show(done, total);
        if (done == total)
            bar->finish();
        return true;
    };
}

std::string bytes(const QString& path) { return QFile::encodeName(QDir(path).absolutePath()).toStdString(); }

// The first folder of an absolute, clean `path`, after its first `trusted`
// bytes, that is a symbolic link; empty if none is. Names that do not exist
// yet end the search: they are made as folders, not followed.
std::string firstLink(const std::string& path, size_t trusted)
{
    for (size_t end = path.find('/', trusted + 1);; end = path.find('/', end + 1)) {
        const std::string prefix = path.substr(0, end);
        struct stat info {};
        if (::lstat(prefix.c_str(), &info) != 0)
            return {};
        if (S_ISLNK(info.st_mode))
            return prefix;
        if (end == std::string::npos)
            return {};
    }
}

void refuse(const std::string& dir, const QByteArray& why)
{
    std::fprintf(stderr, "disctool: the index is not written into %s: %s\n", printable(dir).constData(), why.constData());
}

} // namespace

int indexCommand(const QStringList& args)
{
    QStringList rest = args;
    QString out;
    if (const qsizetype at = rest.indexOf(QStringLiteral("--out")); at >= 0) {
        if (at + 1 >= rest.size()) {
            std::fprintf(stderr, "usage: disctool index DISC [--out DIR]\n");
            return 2;
        }
        out = rest.takeAt(at + 1);
        rest.removeAt(at);
    }
    const auto disc = discArgument(rest, 1, "disctool index DISC [--out DIR]");
    if (!disc)
        return 2;
    // Where the index goes may not be reached through a link: one planted on
    // a disc (DATA/fulltext, or DATA, leading elsewhere) would have the index
    // written, and an old one removed, in a folder nobody named. The disc's
    // own folder is the user's choice and may well be a link (/cdrom), so
    // below it only the disc's names are checked. A folder given with --out
    // is checked from the top: a link on its way may be a disc's or someone
    // else's (in a shared /tmp), and the real path always works instead.
    std::string dir;
    size_t trusted = 0;
    if (out.isEmpty() && disc->isImage()) {
        // An image is never written to: its index goes beside it.
        dir = archive::besideImageDir(*disc);
        trusted = disc->root().rfind('/');
    } else if (out.isEmpty()) {
        const auto shipped = archive::shippedIndexDir(*disc);
        if (!shipped) {
            refuse(shipped.failureDetails().path, "it leads outside the disc");
            return 1;
        }
        dir = *shipped;
        trusted = disc->root().size();
    } else {
        dir = bytes(out);
    }
    if (const std::string link = firstLink(dir, trusted); !link.empty()) {
        refuse(dir, printable(link) + " is a symbolic link");
        return 1;
    }
    QElapsedTimer clock;
    clock.start();
    const auto stats = archive::buildFullTextIndex(*disc, dir, terminalProgress());
    if (!stats) {
        std::fprintf(stderr, "disctool: %s\n", printable(platform::errorText(stats)).toUtf8().constData());
        return 1;
    }
    std::printf("indexed %zu pages (%zu listed but missing or unreadable) in %.1f s into %s\n", stats->indexed,
                stats->skipped, clock.elapsed() / 1000.0, printable(dir).constData());
    return 0;
}

int searchCommand(const QStringList& args)
{
    QStringList rest = args;
    int limit = 20;
    if (const qsizetype at = rest.indexOf(QStringLiteral("--limit")); at >= 0) {
        bool ok = false;
        limit = at + 1 < rest.size() ? rest.at(at + 1).toInt(&ok) : 0;
        if (!ok || limit < 1) {
            std::fprintf(stderr, "disctool: --limit takes a number of 1 or more\n");
            return 2;
        }
        rest.remove(at, 2);
    }
    const auto disc = discArgument(rest, 2, "disctool search DISC QUERY [--limit N]");
    if (!disc)
        return 2;
    const auto index = archive::openFullTextIndex(*disc, true, terminalProgress());
    if (!index) {
        std::fprintf(stderr, "disctool: %s\n", printable(platform::errorText(index)).toUtf8().constData());
        return 1;
    }
    const archive::FullTextResult found = (*index)->search(rest.at(1).toStdString(), size_t(limit));
    QString json = QStringLiteral("{\"total\": %1, \"results\": [").arg(found.total);
    for (size_t i = 0; i < found.hits.size(); ++i) {
        const archive::FullTextHit& hit = found.hits[i];
        json += QStringLiteral("%1{\"year\": %2, \"page\": %3, \"title\": %4, \"snippet\": %5}")
                    .arg(i ? QStringLiteral(", ") : QString())
                    .arg(hit.year)
                    .arg(jsonString(discName(hit.page)),
                         jsonString(QString::fromStdString(hit.title)), jsonString(QString::fromStdString(hit.snippet)));
    }
    json += QStringLiteral("]}\n");
    const QByteArray utf8 = json.toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
    return 0;
}
