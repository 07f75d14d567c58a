#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

// A desktop opener of the test's own, first on PATH: it writes down each
// target it is handed, one a line. The desktop can run Windows programs (a
// stand-in for Wine is on PATH) unless told otherwise.
class RecordingOpener {
public:
    explicit RecordingOpener(const QString& folder, bool windowsLayer = true)
        : m_log(folder + QStringLiteral("/opened.txt"))
    {
        const QString bin = folder + QStringLiteral("/bin");
        QDir().mkpath(bin);
        if (windowsLayer)
            writeScript(bin + QStringLiteral("/wine"), "#!/bin/sh\nexit 0\n");
        writeScript(bin + QStringLiteral("/xdg-open"),
                    QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '%1'\n").arg(m_log).toUtf8());
        m_path = qgetenv("PATH");
        qputenv("PATH", bin.toUtf8() + ':' + m_path);
    }
    ~RecordingOpener() { qputenv("PATH", m_path); }

    QStringList opened() const
    {
        QFile f(m_log);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    void clear() { QFile::remove(m_log); }

private:
    // A program of the test's own; the test cannot go on without it.
    static void writeScript(const QString& path, const QByteArray& text)
    {
        QFile script(path);
        if (!script.open(QIODevice::WriteOnly) || script.write(text) != text.size() || !script.flush()
            || !script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            qFatal("the test cannot write %s", qPrintable(path));
    }

    QString m_log;
    QByteArray m_path;
};
