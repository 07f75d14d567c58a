#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTest>

// Writes a file of a disc (or a desktop) a test makes for itself, making its
// folder first. A step that fails fails the test at once: a test whose disc
// was never written would otherwise check the wrong thing and may even pass.
inline void writeFile(const QString& path, const QByteArray& bytes)
{
    const QString folder = QFileInfo(path).absolutePath();
    QVERIFY2(QDir().mkpath(folder), qPrintable(QStringLiteral("cannot make %1").arg(folder)));
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate),
        qPrintable(QStringLiteral("%1: %2").arg(path, file.errorString())));
    QVERIFY2(file.write(bytes) == bytes.size(),
        qPrintable(QStringLiteral("%1: %2").arg(path, file.errorString())));
    file.close();
    QVERIFY2(file.error() == QFileDevice::NoError,
        qPrintable(QStringLiteral("%1: %2").arg(path, file.errorString())));
}
