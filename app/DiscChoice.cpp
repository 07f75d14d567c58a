#include "DiscChoice.h"

#include "AppDisc.h"
#include "ExitStatus.h"
#include "platform/adapters/DiscLocation.h"
#include "platform/adapters/ErrorText.h"
#include "platform/desktop/MessageBoxes.h"
#include "platform/desktop/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <cstdio>

namespace {

// Says that a folder holds no disc, naming what it lacks.
void sayNoDisc(const QString& dir)
{
    platform::MessageBoxes::current().show(nullptr,
        QStringLiteral("文件夹“%1”里没有光盘：缺少 %2。")
            .arg(QDir::toNativeSeparators(dir),
                platform::missingDiscFiles(dir).join(QStringLiteral("、"))),
        QStringLiteral("discfront"), platform::BoxIcon::Warning, platform::BoxButtons::Ok);
}

// What keeps the image file at `path` from being a disc: why it cannot be
// read, or what it lacks; empty when it is one.
QString imageProblem(const QString& path, const disc::Result<disc::Disc>& opened)
{
    if (!opened) {
        const QString found = platform::foundText(opened.failureDetails());
        return found.isEmpty() ? platform::errorText(opened) : found;
    }
    const QStringList missing = platform::missingDiscFiles(*opened);
    if (missing.isEmpty())
        return {};
    return QStringLiteral("光盘映像“%1”里没有光盘：缺少 %2。")
        .arg(QDir::toNativeSeparators(path), missing.join(QStringLiteral("、")));
}

disc::Disc openedFolder(const QString& folder)
{
    auto opened = openDisc(folder);
    return opened ? *opened : disc::Disc::absent(QFile::encodeName(folder).toStdString());
}

// Asks for the disc's folder until the user gives one that holds a disc, or
// gives up (an empty result). The choice is remembered for the next start.
QString askForDisc(QString start)
{
    for (;;) {
        const QString dir = QFileDialog::getExistingDirectory(
            nullptr, QStringLiteral("请选择光盘所在的文件夹"), start);
        if (dir.isEmpty())
            return {};
        if (platform::holdsDisc(dir)) {
            platform::settings::setDiscFolder(dir);
            return dir;
        }
        sayNoDisc(dir);
        start = dir;
    }
}

// Where the disc is when the command line names none: the program's own
// folder, a mounted disc or folder, the folder chosen last time, or (when
// someone is there to answer) the user's choice.
QString locateDisc(bool mayAsk)
{
    const QString own = QCoreApplication::applicationDirPath();
    if (platform::holdsDisc(own))
        return own;
    if (const QString found = platform::findDisc(platform::mediaRoots()); !found.isEmpty())
        return found;
    const QString remembered = platform::settings::discFolder();
    if (!remembered.isEmpty() && platform::holdsDisc(remembered))
        return remembered;
    return mayAsk ? askForDisc(remembered.isEmpty() ? QDir::homePath() : remembered) : QString();
}

} // namespace

DiscChoice chooseDisc(const QString& named, bool namedByOption, bool attended)
{
    if (!named.isEmpty() && QFileInfo(named).isFile()) {
        auto opened = openDisc(named);
        const QString problem = imageProblem(named, opened);
        if (problem.isEmpty() || (namedByOption && opened))
            return { *opened, ExitOk };
        if (namedByOption) {
            std::fprintf(stderr, "discfront: %s\n", qPrintable(problem));
            return { std::nullopt, ExitUsage };
        }
        platform::MessageBoxes::current().show(nullptr, problem, QStringLiteral("discfront"), platform::BoxIcon::Warning,
                                               platform::BoxButtons::Ok);
        const QString chosen = attended ? askForDisc(QFileInfo(named).absolutePath()) : QString();
        if (chosen.isEmpty())
            return { std::nullopt, attended ? ExitOk : ExitDiscComplained };
        return { openedFolder(chosen), ExitOk };
    }
    // A folder opened from the desktop that is not a disc is said so, and the
    // user may choose another. Unattended, the message is the run's answer.
    if (!named.isEmpty() && !namedByOption && !platform::holdsDisc(named)) {
        sayNoDisc(named);
        const QString chosen = attended ? askForDisc(named) : QString();
        if (chosen.isEmpty())
            return { std::nullopt, attended ? ExitOk : ExitDiscComplained };
        return { openedFolder(chosen), ExitOk };
    }
    if (!named.isEmpty())
        return { openedFolder(named), ExitOk };
    const QString found = locateDisc(attended);
    if (found.isEmpty() && !attended) {
        std::fprintf(stderr, "discfront: no disc found; name its folder with --disc\n");
        return { std::nullopt, ExitUsage };
    }
    if (found.isEmpty())
        return { std::nullopt, ExitOk }; // the user chose not to open one
    return { openedFolder(found), ExitOk };
}
