/*
 * Writes files below a root folder, creating each file's folders first. A failed write is reported
 * on standard error and clears m_ok instead of stopping, so a single ok() check after all the
 * writes tells whether every file was written.
 */
#include "DiscWriter.h"

#include "platform/adapters/Gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

DiscWriter::DiscWriter(const QString& root)
    : m_root(root)
{
}

void DiscWriter::bytes(const QString& relative, const QByteArray& data)
{
    const QString path = m_root + '/' + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) {
        std::fprintf(stderr, "makedisc: cannot write %s\n", qPrintable(path));
        m_ok = false;
    }
}

void DiscWriter::gbkText(const QString& relative, const QString& text)
{
    QString crlf = text;
    // Existing CR LF pairs are first reduced to LF, so they do not become CR CR LF; then each LF
    // becomes CR LF before the text is encoded to code page 936.
    crlf.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace('\n', QLatin1String("\r\n"));
    bytes(relative, platform::toGbk(crlf));
}

void DiscWriter::jpeg(const QString& relative, const QImage& image)
{
    const QString path = m_root + '/' + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!image.save(path, "JPG", 90)) {
        std::fprintf(stderr, "makedisc: cannot write %s\n", qPrintable(path));
        m_ok = false;
    }
}
