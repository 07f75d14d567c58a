/*
 * Converts between QString and GBK bytes with Qt's string codecs, and reports whether this Qt
 * supports GBK both ways.
 */
#include "Gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace platform {

QString fromGbk(const QByteArray& bytes)
{
    QStringDecoder decoder("GBK");
    return decoder.decode(bytes);
}

QByteArray toGbk(const QString& text)
{
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

bool gbkAvailable()
{
    return QStringDecoder("GBK").isValid() && QStringEncoder("GBK").isValid();
}

} // namespace platform
