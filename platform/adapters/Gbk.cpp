#include "Gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace platform {

// Opening a converter is costly; each thread keeps one, reset for every text.
QString fromGbk(const QByteArray& bytes)
{
    thread_local QStringDecoder decoder("GBK");
    decoder.resetState();
    return decoder.decode(bytes);
}

QByteArray toGbk(const QString& text)
{
    thread_local QStringEncoder encoder("GBK");
    encoder.resetState();
    return encoder.encode(text);
}

bool gbkAvailable()
{
    return QStringDecoder("GBK").isValid() && QStringEncoder("GBK").isValid();
}

} // namespace platform
