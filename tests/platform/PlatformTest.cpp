#include "platform/DiscPath.h"
#include "platform/Gbk.h"
#include "platform/JpegDecoder.h"
#include "platform/Launcher.h"
#include "platform/MediaPlayer.h"
#include "platform/PictureFile.h"
#include "platform/RegistryValue.h"
#include "support/RecordingOpener.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

void touch(const QString& path, const QByteArray& data = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

QByteArray jpegBytes(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(10, 200, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

gfx::Result<gfx::Bitmap> decode(const QByteArray& b)
{
    return platform::decodeJpeg({ reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size()) }, "test.jpg");
}

} // namespace

class PlatformTest : public QObject {
    Q_OBJECT
private slots:
    void pathsResolveWithoutRegardToCase()
    {
        QTemporaryDir dir;
        touch(dir.filePath("bgpic/MAIN.JPG"));
        touch(dir.filePath("Data/2002/htm/2002RJ001.htm"));
        const QString folder = dir.path() + '/';
        QCOMPARE(platform::resolvePath(folder, "BGPIC\\main.jpg"), dir.filePath("bgpic/MAIN.JPG"));
        QCOMPARE(platform::resolvePath(folder, "DATA\\2002\\htm\\2002rj001.htm"), dir.filePath("Data/2002/htm/2002RJ001.htm"));
        // What cannot be found is kept as written, so errors name the file.
        QCOMPARE(platform::resolvePath(folder, "BGPIC\\exit.jpg"), dir.filePath("bgpic/exit.jpg"));
        QCOMPARE(platform::resolvePath(folder, "NOPE\\x.jpg"), dir.filePath("NOPE/x.jpg"));
    }

    void gbkDecodesGbkOnlyCharactersAndTheEuroByte()
    {
        QVERIFY(platform::gbkAvailable());
        QCOMPARE(platform::fromGbk(QByteArray("\x81\x40")), QString(QChar(0x4E02)));
        QCOMPARE(platform::fromGbk(QByteArray("\x80")), QString(QChar(0x20AC)));
        QCOMPARE(platform::fromGbk(QByteArray("\xB5\xE7\xD7\xD3")), QStringLiteral("电子"));
        QCOMPARE(platform::toGbk(QStringLiteral("丂电子")), QByteArray("\x81\x40\xB5\xE7\xD7\xD3"));
    }

    void jpegErrorsAreReportedNotFatal()
    {
        const QByteArray good = jpegBytes(64, 48);
        auto ok = decode(good);
        QVERIFY(ok.ok());
        QCOMPARE(ok->width(), 64);
        QCOMPARE(ok->pixel(10, 10).g > 150, true);

        QVERIFY(!decode(good.left(good.size() / 2)).ok()); // truncated
        QVERIFY(!decode(QByteArray("BM not a jpeg at all")).ok());
        QVERIFY(decode(QByteArray("\xFF\xD8\xFF")).error().find("test.jpg") != std::string::npos);

        // A header that claims 30000 x 30000 pixels is refused before decoding.
        QByteArray huge = good;
        const int sof = huge.indexOf("\xFF\xC0");
        QVERIFY(sof > 0);
        huge[sof + 5] = char(0x75);
        huge[sof + 6] = char(0x30);
        huge[sof + 7] = char(0x75);
        huge[sof + 8] = char(0x30);
        auto refused = decode(huge);
        QVERIFY(!refused.ok());
        QVERIFY2(refused.error().find("too large") != std::string::npos, refused.error().c_str());
    }

    void picturesLoadJpegAndBmpAndNameTheFileInErrors()
    {
        QTemporaryDir dir;
        QImage image(20, 10, QImage::Format_RGB32);
        image.fill(QColor(1, 2, 3));
        QVERIFY(image.save(dir.filePath("a.bmp"), "BMP"));
        auto bmp = platform::loadPicture(dir.filePath("a.bmp"));
        QVERIFY(bmp.ok());
        QCOMPARE(bmp->pixel(5, 5), (gfx::Color { 1, 2, 3 }));
        auto missing = platform::loadPicture(dir.filePath("missing.jpg"));
        QCOMPARE(QString::fromStdString(missing.error()), "Cannot open file " + dir.filePath("missing.jpg"));
    }

    void registryValueIsWrittenAgainWithTheSameData()
    {
        QTemporaryDir dir;
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        QStandardPaths::setTestModeEnabled(false);
        platform::RegistryValue::writeZent();
        const QString file = platform::RegistryValue::settingsFile();
        QVERIFY(file.startsWith(dir.path()));
        const QByteArray first = [&] { QFile f(file); f.open(QIODevice::ReadOnly); return f.readAll(); }();
        platform::RegistryValue::writeZent();
        const QByteArray second = [&] { QFile f(file); f.open(QIODevice::ReadOnly); return f.readAll(); }();
        QCOMPARE(second, first);
        QSettings settings(file, QSettings::IniFormat);
        QCOMPARE(settings.value("Software/zent/Zent").toString(), QStringLiteral("\"asgqb5140\""));
        QCOMPARE(platform::RegistryValue::zentData().size(), 11);

        // A config folder that cannot be made: nothing written, nothing thrown.
        touch(dir.filePath("blocked"));
        qputenv("XDG_CONFIG_HOME", dir.filePath("blocked/sub").toUtf8());
        platform::RegistryValue::writeZent();
        QVERIFY(!QFile::exists(dir.filePath("blocked/sub/zent.conf")));
        qunsetenv("XDG_CONFIG_HOME");
    }

    void shellOpenReachesTheDesktopOpener()
    {
        QTemporaryDir dir;
        RecordingOpener opener(dir.path());
        platform::Launcher::shellOpen("/disc/html/html/vedizir.html");
        platform::Launcher::shellOpen("https://www.example.com/", "open");
        platform::Launcher::runCommandLine(dir.filePath("support/Acrobat.exe"));
        QTRY_COMPARE(opener.opened().size(), 3);
        const QStringList lines = opener.opened();
        QVERIFY(lines.contains("/disc/html/html/vedizir.html"));
        QVERIFY(lines.contains("https://www.example.com/"));
        QVERIFY(lines.contains(dir.filePath("support/Acrobat.exe")));
    }

    void musicLoopsAndAMissingFileIsQuiet()
    {
        QTemporaryDir dir;
        const QString wav = dir.filePath("beep.wav"), mp3 = dir.filePath("beep.mp3");
        QCOMPARE(QProcess::execute("sox", { "-n", "-r", "44100", "-c", "2", wav, "synth", "0.4", "sine", "440" }), 0);
        QCOMPARE(QProcess::execute("lame", { "--quiet", wav, mp3 }), 0);
        platform::MediaPlayer player;
        int ends = 0;
        connect(&player, &platform::MediaPlayer::notify, this, [&](bool ok) {
            if (!ok)
                return;
            ++ends;
            player.seekToStart();
            player.play();
        });
        player.setFileName(mp3);
        QVERIFY(player.open());
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(ends >= 2, 15000);

        platform::MediaPlayer silent;
        silent.setFileName(dir.filePath("none.mp3"));
        QVERIFY(!silent.open());
    }
};

QTEST_MAIN(PlatformTest)
#include "PlatformTest.moc"
