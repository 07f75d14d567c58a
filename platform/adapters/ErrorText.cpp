/*
 * Turns a disc reader's errors into the text the program shows. errorText() builds the message
 * through disc::Error::fill(), which calls back for literal parts, the path and the quoted disc
 * text, each decoded in its own way. foundText() maps the kind of file that was recognised to a
 * sentence naming the file with native separators.
 */
#include "ErrorText.h"

#include "Gbk.h"

#include <QDir>
#include <QFile>

namespace platform {

QString errorText(const disc::Error& error)
{
    const QString path = QFile::decodeName(QByteArray::fromStdString(error.path));
    const QString quoted = fromGbk(QByteArray::fromStdString(error.quoted));
    QString text;
    // Reserves the message's length plus the two inserts, an estimate that saves regrowing the
    // text as parts are appended.
    text.reserve(qsizetype(error.message.size()) + path.size() + quoted.size());
    // Literal parts are UTF-8, the path is decoded as a file-system name, and the quoted text as
    // code page 936.
    error.fill([&](std::string_view part) { text += QString::fromUtf8(part.data(), qsizetype(part.size())); },
               [&] { text += path; }, [&] { text += quoted; });
    return text;
}


QString foundText(const disc::Error& error)
{
    const QString file = QDir::toNativeSeparators(QFile::decodeName(QByteArray::fromStdString(error.path)));
    switch (error.found) {
    // Nothing recognised leaves the switch and yields the empty text the callers test for.
    case disc::Found::Nothing:
        break;
    case disc::Found::UdfDisc:
        // Each sentence names the format, says why it cannot be read or what is missing, and gives
        // a step to take; %1 receives the file's native path.
        return QStringLiteral("光盘映像“%1”只有 UDF 文件系统（DVD 用的格式），本程序读不了：请把它挂载，"
                              "或把其中的文件复制到一个文件夹里再打开那个文件夹。")
            .arg(file);
    case disc::Found::Chd:
        return QStringLiteral("“%1”是 CHD 映像（MAME 的压缩格式），本程序读不了：请用 chdman（mame-tools "
                              "软件包）转换：chdman extractcd -i 映像.chd -o 映像.cue，再打开得到的 .cue 文件。")
            .arg(file);
    case disc::Found::Ecm:
        return QStringLiteral("“%1”是 ECM 编码的光盘映像，但已损坏或编码方式无法识别：请用 unecm 还原成 .bin "
                              "文件后再打开。")
            .arg(file);
    case disc::Found::Isz:
        return QStringLiteral("“%1”是 UltraISO 压缩映像（ISZ），但它分成了几个文件或已损坏，本程序读不了：请用 "
                              "UltraISO 把它转换成 ISO 文件。")
            .arg(file);
    case disc::Found::IszPassword:
        return QStringLiteral("“%1”是设有密码的 UltraISO 压缩映像（ISZ），本程序读不了加密的映像：请在 UltraISO "
                              "里输入密码，把它转换成 ISO 文件。")
            .arg(file);
    case disc::Found::BlindWrite:
        return QStringLiteral("“%1”是 BlindWrite 映像的描述文件（B5T/B6T），但旁边没有同名的数据文件（.b5i 或 "
                              ".b6i）。")
            .arg(file);
    case disc::Found::Rar:
        return QStringLiteral("“%1”是 RAR 压缩包，其中没有能读取的光盘映像：请先解压，再打开里面的映像文件。")
            .arg(file);
    case disc::Found::Daa:
        return QStringLiteral("“%1”是 PowerISO 压缩映像（DAA），本程序读不了：请用 PowerISO 把它转换成 ISO "
                              "文件。")
            .arg(file);
    case disc::Found::Cdi:
        return QStringLiteral("“%1”是 DiscJuggler 映像（CDI），但它的数据不在第一条轨道上（音乐 CD，或数据在后面的区段里），"
                              "本程序读不了：请把它转换成 ISO 文件或 .cue/.bin 文件。")
            .arg(file);
    case disc::Found::AudioDisc:
        return QStringLiteral("“%1”是音乐 CD 的映像：只有音轨，没有可以读取的数据轨。").arg(file);
    }
    return {};
}

} // namespace platform
