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
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <cstdio>
#include <optional>
#include <utility>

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

// Why the image file at `path` cannot be opened, as the program's windows
// say it; the reader's own words (for a terminal) are errorText's.
QString imageOpenText(const QString& path, const disc::Error& error)
{
    if (const QString found = platform::foundText(error); !found.isEmpty())
        return found;
    const QString file = QDir::toNativeSeparators(path);
    switch (error.kind) {
    case disc::ErrorKind::Missing:
        return QStringLiteral("找不到光盘映像“%1”。").arg(file);
    case disc::ErrorKind::Unreadable:
        return QStringLiteral("无法读取光盘映像“%1”：文件打不开或读取出错（它所在的磁盘或光盘可能已损坏）。").arg(file);
    case disc::ErrorKind::TooLarge:
        return QStringLiteral("“%1”太大，不是本程序能打开的光盘映像。").arg(file);
    case disc::ErrorKind::Malformed:
    case disc::ErrorKind::BadValue:
    case disc::ErrorKind::OutsideDisc:
        break;
    }
    return QStringLiteral("“%1”已损坏，或者不是光盘映像：本程序读得了 ISO、BIN/CUE、IMG/CCD、MDF/MDS、NRG、"
                          "CDI、ISZ、ECM、B5T/B6T 和 RAR 里的这些映像。")
        .arg(file);
}

// What keeps the image file at `path` from being a disc, as the program's
// windows say it; empty when it is one.
QString imageProblem(const QString& path, const disc::Result<disc::Disc>& opened)
{
    if (!opened)
        return imageOpenText(path, opened.failureDetails());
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

// The image files the chooser lists (by name; any file may still be chosen).
const QString ImageFilter = QStringLiteral(
    "光盘映像 (*.iso *.cue *.bin *.img *.ccd *.mdf *.mds *.nrg *.cdi *.isz *.ecm *.b5t *.b6t *.rar *.chd)");

// A chooser that takes a disc's folder or a disc image: a file is chosen by
// opening it, the folder shown with 打开此文件夹 (opening a folder only steps
// into it, as in any file chooser).
QString chooseDiscOrImage(const QString& start)
{
    QFileDialog dialog(nullptr, QStringLiteral("请选择光盘所在的文件夹或光盘映像文件"), start);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({ ImageFilter, QStringLiteral("所有文件 (*)") });
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("打开"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("取消"));
    QString chosen;
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>()) {
        QPushButton* here = buttons->addButton(QStringLiteral("打开此文件夹"), QDialogButtonBox::ActionRole);
        QObject::connect(here, &QPushButton::clicked, &dialog, [&] {
            chosen = dialog.directory().absolutePath();
            static_cast<QDialog&>(dialog).done(QDialog::Accepted);
        });
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    if (chosen.isEmpty() && !dialog.selectedFiles().isEmpty())
        chosen = dialog.selectedFiles().constFirst();
    return chosen;
}

// Asks for the disc's folder or image until the user gives one that holds a
// disc, or gives up (none). The choice is remembered for the next start; an
// image is handed on as it was opened to be checked.
std::optional<disc::Disc> askForDisc(QString start)
{
    for (;;) {
        const QString chosen = chooseDiscOrImage(start);
        if (chosen.isEmpty())
            return std::nullopt;
        if (QFileInfo(chosen).isFile()) {
            auto opened = openDisc(chosen);
            const QString problem = imageProblem(chosen, opened);
            if (problem.isEmpty()) {
                platform::settings::setDiscFolder(chosen);
                return *opened;
            }
            platform::MessageBoxes::current().show(nullptr, problem, QStringLiteral("discfront"),
                                                   platform::BoxIcon::Warning, platform::BoxButtons::Ok);
            start = QFileInfo(chosen).absolutePath();
            continue;
        }
        if (platform::holdsDisc(chosen)) {
            platform::settings::setDiscFolder(chosen);
            return openedFolder(chosen);
        }
        sayNoDisc(chosen);
        start = chosen;
    }
}

// Where the disc is when the command line names none: the program's own
// folder, a mounted disc or folder, the folder chosen last time, or (when
// someone is there to answer) the user's choice.
std::optional<disc::Disc> locateDisc(bool mayAsk)
{
    const QString own = QCoreApplication::applicationDirPath();
    if (platform::holdsDisc(own))
        return openedFolder(own);
    if (const QString found = platform::findDisc(platform::mediaRoots()); !found.isEmpty())
        return openedFolder(found);
    // The folder or image chosen last time (an image opened once, here).
    const QString remembered = platform::settings::discFolder();
    if (!remembered.isEmpty()) {
        if (!QFileInfo(remembered).isFile()) {
            if (platform::holdsDisc(remembered))
                return openedFolder(remembered);
        } else if (auto opened = openDisc(remembered); imageProblem(remembered, opened).isEmpty()) {
            return *opened;
        }
    }
    const QString start = remembered.isEmpty() ? QDir::homePath()
        : QFileInfo(remembered).isFile()       ? QFileInfo(remembered).absolutePath()
                                               : remembered;
    return mayAsk ? askForDisc(start) : std::nullopt;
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
            // A terminal gets the reader's own words.
            std::fprintf(stderr, "discfront: %s\n",
                         qPrintable(opened ? problem : platform::errorText(opened)));
            return { std::nullopt, ExitUsage };
        }
        platform::MessageBoxes::current().show(nullptr, problem, QStringLiteral("discfront"), platform::BoxIcon::Warning,
                                               platform::BoxButtons::Ok);
        return { attended ? askForDisc(QFileInfo(named).absolutePath()) : std::nullopt,
                 attended ? ExitOk : ExitDiscComplained };
    }
    // A folder opened from the desktop that is not a disc is said so, and the
    // user may choose another. Unattended, the message is the run's answer.
    if (!named.isEmpty() && !namedByOption && !platform::holdsDisc(named)) {
        sayNoDisc(named);
        return { attended ? askForDisc(named) : std::nullopt, attended ? ExitOk : ExitDiscComplained };
    }
    if (!named.isEmpty())
        return { openedFolder(named), ExitOk };
    auto found = locateDisc(attended);
    if (!found && !attended) {
        std::fprintf(stderr, "discfront: no disc found; name its folder with --disc\n");
        return { std::nullopt, ExitUsage };
    }
    return { std::move(found), ExitOk }; // none: the user chose not to open one
}
