/*
 * Turns a link's address into the disc-path bytes it names, and gives their GBK spelling as the
 * second name that followLink() tries.
 */
#include "DiscLink.h"

#include "Gbk.h"

#include <QString>

namespace platform {

QByteArray linkPathBytes(const QUrl& url)
{
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
}

QByteArray gbkSpellingOf(const QByteArray& path)
{
    const QString text = QString::fromUtf8(path);
    // Bytes that do not survive a round trip through UTF-8 are not UTF-8 text, so there is no
    // second spelling.
    if (text.toUtf8() != path)
        return {};
    const QByteArray gbk = toGbk(text);
    return gbk == path ? QByteArray() : gbk;
}

} // namespace platform
