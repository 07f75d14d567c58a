#include "ErrorText.h"

#include "Gbk.h"

#include <QFile>

namespace platform {

QString errorText(const disc::Error& error)
{
    const QString message = QString::fromUtf8(error.message);
    const QString path = QFile::decodeName(QByteArray::fromStdString(error.path));
    const QString quoted = fromGbk(QByteArray::fromStdString(error.quoted));
    // One pass, as disc::Error::text does: a "%2" inside the path stays as it is.
    QString text;
    text.reserve(message.size() + path.size() + quoted.size());
    for (qsizetype i = 0; i < message.size(); ++i) {
        if (message[i] == u'%' && i + 1 < message.size() && (message[i + 1] == u'1' || message[i + 1] == u'2')) {
            text += message[i + 1] == u'1' ? path : quoted;
            ++i;
        } else {
            text += message[i];
        }
    }
    return text;
}

} // namespace platform
