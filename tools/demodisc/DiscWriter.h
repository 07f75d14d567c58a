#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Writes the files of a disc below one folder, creating folders as needed.
class DiscWriter {
public:
    explicit DiscWriter(const QString& root);

    void bytes(const QString& relative, const QByteArray& data);
    // Text in code page 936 with CR LF line ends.
    void gbkText(const QString& relative, const QString& text);
    void jpeg(const QString& relative, const QImage& image);
    bool ok() const { return m_ok; }

private:
    QString m_root;
    bool m_ok = true;
};
