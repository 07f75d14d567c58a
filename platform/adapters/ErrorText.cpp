#include "ErrorText.h"

#include "Gbk.h"

#include <QFile>

namespace platform {

QString errorText(const disc::Error& error)
{
    const QString path = QFile::decodeName(QByteArray::fromStdString(error.path));
    const QString quoted = fromGbk(QByteArray::fromStdString(error.quoted));
    QString text;
    text.reserve(qsizetype(error.message.size()) + path.size() + quoted.size());
    error.fill([&](std::string_view part) { text += QString::fromUtf8(part.data(), qsizetype(part.size())); },
               [&] { text += path; }, [&] { text += quoted; });
    return text;
}

} // namespace platform
