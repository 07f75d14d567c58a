#include "AppDisc.h"

#include "platform/adapters/DiscError.h"
#include "platform/adapters/ErrorText.h"
#include "platform/desktop/Launcher.h"
#include "platform/pictures/PictureFile.h"
#include "platform/desktop/Wine.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QProgressDialog>
#include <QDir>
#include <QFile>

#include <optional>

namespace {

std::optional<disc::Disc>& current()
{
    static std::optional<disc::Disc> disc;
    return disc;
}

disc::Disc openFolder(const QString& folder)
{
    const std::string bytes = QFile::encodeName(QDir(folder).absolutePath()).toStdString();
    if (auto opened = disc::Disc::openFolder(bytes))
        return *opened;
    // No folder there: its screens say what they miss.
    return disc::Disc::absent(bytes);
}

[[noreturn]] void fail(const disc::Error& error)
{
    throw platform::DiscError(platform::errorText(error));
}

// The path to hand another program for a disc file; a missing file is handed
// on by its shown name, so that the launcher's message names it.
QString launchPath(std::string_view relative, bool withFolder)
{
    const disc::Disc& disc = applicationDisc();
    const auto local = disc.localPath(relative, withFolder);
    if (local)
        return QFile::decodeName(QByteArray::fromStdString(*local));
    if (local.errorKind() == disc::ErrorKind::Missing)
        return QFile::decodeName(QByteArray::fromStdString(disc.shownPath(relative)));
    fail(local.failureDetails());
}

// The disc's Windows programs run with Wine, from the disc as drive D:.
bool isWindowsProgram(std::string_view relative)
{
    return relative.size() >= 4
        && QByteArray(relative.data() + relative.size() - 4, 4).compare(".exe", Qt::CaseInsensitive) == 0;
}

} // namespace

disc::Result<disc::Disc> openDisc(const QString& path)
{
    const std::string bytes = QFile::encodeName(QDir(path).absolutePath()).toStdString();
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || !disc::isPackedImage(bytes))
        return disc::Disc::open(bytes);
    // Unpacking a packed image takes a while the first time: how far it has
    // got is shown, and it can be stopped.
    QProgressDialog dialog(QStringLiteral("正在解压光盘映像“%1”……").arg(QFileInfo(path).fileName()),
                           QStringLiteral("取消"), 0, 1000);
    dialog.setWindowTitle(QStringLiteral("discfront"));
    dialog.setMinimumDuration(500);
    dialog.setWindowModality(Qt::ApplicationModal);
    return disc::Disc::open(bytes, [&dialog](uint64_t done, uint64_t total) {
        dialog.setValue(total ? int(done * 1000 / total) : 0);
        QCoreApplication::processEvents();
        return !dialog.wasCanceled();
    });
}

const disc::Disc& applicationDisc()
{
    if (!current())
        current() = openFolder(QCoreApplication::applicationDirPath());
    return *current();
}

void setApplicationDisc(const disc::Disc& disc)
{
    current() = disc;
}

void setApplicationFolder(const QString& folder)
{
    current() = openFolder(folder);
}

namespace appdisc {

QString shownPath(std::string_view relative)
{
    return QFile::decodeName(QByteArray::fromStdString(applicationDisc().shownPath(relative)));
}

QByteArray read(std::string_view relative, uint64_t cap)
{
    auto bytes = applicationDisc().readWhole(relative, cap);
    if (!bytes)
        fail(bytes.failureDetails());
    return QByteArray::fromStdString(*bytes);
}

gfx::Bitmap picture(std::string_view relative)
{
    auto picture = platform::loadPicture(applicationDisc(), relative);
    if (!picture)
        fail(picture.failureDetails());
    return std::move(*picture);
}

void open(std::string_view relative, bool withFolder)
{
    if (isWindowsProgram(relative))
        platform::runWindowsProgram(applicationDisc(), relative);
    else
        platform::Launcher::shellOpen(launchPath(relative, withFolder), QStringLiteral("open"));
}

void run(std::string_view relative)
{
    if (isWindowsProgram(relative))
        platform::runWindowsProgram(applicationDisc(), relative);
    else
        platform::Launcher::runCommandLine(launchPath(relative, true));
}

} // namespace appdisc
