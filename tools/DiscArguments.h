#pragma once

#include "Printable.h"
#include "TerminalProgress.h"
#include "disc/Disc.h"
#include "platform/adapters/ErrorText.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <optional>

// The disc a "DISC ..." command names first among its arguments (options
// taken out), a folder or a disc image, when the arguments are `count` in all;
// if not, or when it cannot be opened, says so on standard error (the usage,
// or why the disc cannot be read) and gives none.
inline std::optional<disc::Disc> discArgument(const QStringList& rest, qsizetype count, const char* usage)
{
    if (rest.size() != count) {
        std::fprintf(stderr, "usage: %s\n", usage);
        return std::nullopt;
    }
    const QByteArray path = QFile::encodeName(QDir(rest.front()).absolutePath());
    // A packed image is unpacked first, which can take a while.
    std::shared_ptr<TerminalProgress> bar;
    if (disc::isPackedImage(path.toStdString()))
        bar = std::make_shared<TerminalProgress>("unpacking the image", true);
    auto opened = disc::Disc::open(path.toStdString(), [bar](uint64_t done, uint64_t total) {
        if (bar) {
            bar->show(size_t(done >> 10), size_t(total >> 10));
            if (done == total)
                bar->finish();
        }
        return true;
    });
    if (!opened) {
        std::fprintf(stderr, "disctool: %s\n", printable(platform::errorText(opened)).toUtf8().constData());
        return std::nullopt;
    }
    return std::move(*opened);
}

// A file named on the command line (a button map, an index file), reached as
// every reader reaches a file: through the disc that its folder is. A folder
// that is not there is a disc on which every file is missing.
struct FileArgument {
    disc::Disc disc;
    std::string name;
};
inline FileArgument fileArgument(const QString& path)
{
    const QFileInfo file(path);
    const std::string folder = QFile::encodeName(file.absolutePath()).toStdString();
    auto opened = disc::Disc::openFolder(folder);
    return { opened ? std::move(*opened) : disc::Disc::absent(folder), QFile::encodeName(file.fileName()).toStdString() };
}
