#include "platform/adapters/DiscError.h"
#include "platform/adapters/DiscLocation.h"
#include "platform/desktop/ArgumentPath.h"
#include "platform/adapters/ErrorText.h"
#include "platform/adapters/Gbk.h"
#include "platform/pictures/JpegDecoder.h"
#include "platform/desktop/Launcher.h"
#include "platform/desktop/MediaPlayer.h"
#include "platform/desktop/MessageBoxes.h"
#include "platform/pictures/PictureFile.h"
#include "platform/desktop/RegistryValue.h"
#include "platform/desktop/Translations.h"
#include "support/RecordingOpener.h"
#include "support/ScriptedMessageBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWebEnginePage>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

disc::Result<gfx::Bitmap> decode(const QByteArray& b)
{
    return platform::decodeJpeg({ reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size()) }, "test.jpg");
}

} // namespace

class PlatformTest : public QObject {
    Q_OBJECT
private slots:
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
        const disc::Disc folder = disc::Disc::openFolder(QFile::encodeName(dir.path()).toStdString()).value();
        auto bmp = platform::loadPicture(folder, "a.bmp");
        QVERIFY(bmp.ok());
        QCOMPARE(bmp->pixel(5, 5), (gfx::Color { 1, 2, 3 }));
        auto missing = platform::loadPicture(folder, "missing.jpg");
        QCOMPARE(platform::errorText(missing), "Cannot open file " + dir.filePath("missing.jpg"));
    }

    // Each part of an error is decoded in its own encoding: the message as
    // UTF-8, the path as file names are, the quoted disc text as GBK.
    void errorTextDecodesEachPartInItsOwnEncoding()
    {
        const struct {
            disc::Error error;
            QString text;
        } cases[] = {
            { { disc::ErrorKind::Missing, "Cannot open file %1", "/d/\xE5\xB0\x81\xE9\x9D\xA2.jpg" }, QStringLiteral("Cannot open file /d/封面.jpg") },
            { { disc::ErrorKind::BadValue, "'%2' is not a valid integer value", "", "\xB7\xE2" }, QStringLiteral("'封' is not a valid integer value") },
            { { disc::ErrorKind::Malformed, "无法读取 %1", "/d/%2", "x" }, QStringLiteral("无法读取 /d/%2") },
        };
        for (const auto& c : cases)
            QCOMPARE(platform::errorText(c.error), c.text);
    }

    // A file found to be something else than a disc image is named in the
    // program's language for what it is, with the file's name.
    void foundTextNamesWhatTheFileIs()
    {
        const struct {
            disc::Found found;
            QString named;
        } cases[] = {
            { disc::Found::UdfDisc, QStringLiteral("UDF") },
            { disc::Found::Chd, QStringLiteral("chdman extractcd") },
            { disc::Found::Ecm, QStringLiteral("ECM") },
            { disc::Found::Isz, QStringLiteral("ISZ") },
            { disc::Found::IszPassword, QStringLiteral("密码") },
            { disc::Found::BlindWrite, QStringLiteral("B6T") },
            { disc::Found::Rar, QStringLiteral("RAR") },
            { disc::Found::Daa, QStringLiteral("DAA") },
            { disc::Found::AudioDisc, QStringLiteral("音乐 CD") },
            { disc::Found::Cdi, QStringLiteral("CDI") },
        };
        for (const auto& c : cases) {
            disc::Error e { disc::ErrorKind::Malformed, "%1", "/d/\xE5\xB0\x81.img" };
            e.found = c.found;
            const QString text = platform::foundText(e);
            QVERIFY2(text.contains(c.named) && text.contains(QStringLiteral("/d/封.img")), qPrintable(text));
        }
        QVERIFY(platform::foundText(disc::Error { disc::ErrorKind::Malformed, "%1 is not a disc image", "/d/x" }).isEmpty());
    }

    void prefetchedPicturesLoadAsTheFilesDo()
    {
        // Decoded ahead or not, a load gives the same picture or the same
        // error, and a prefetch is taken once: the next load reads the file.
        QTemporaryDir dir;
        const disc::Disc folder = disc::Disc::openFolder(QFile::encodeName(dir.path()).toStdString()).value();
        QImage image(33, 17, QImage::Format_RGB32);
        image.fill(QColor(200, 40, 90));
        QVERIFY(image.save(dir.filePath("a.jpg"), "JPEG"));
        QVERIFY(image.save(dir.filePath("b.bmp"), "BMP"));
        QVERIFY(QFile::copy(dir.filePath("b.bmp"), dir.filePath("bmp-named.jpg")));
        const std::vector<std::string> files { "a.jpg", "b.bmp", "bmp-named.jpg", "missing.jpg" };
        auto same = [](const disc::Result<gfx::Bitmap>& a, const disc::Result<gfx::Bitmap>& b) {
            return a.ok() == b.ok() && (a.ok() ? *a == *b : a.error() == b.error());
        };
        using Load = disc::Result<gfx::Bitmap> (*)(const disc::Disc&, std::string_view);
        for (Load load : { Load(&platform::loadPicture), Load(&platform::loadJpeg) }) {
            std::vector<disc::Result<gfx::Bitmap>> direct;
            for (const std::string& file : files)
                direct.push_back(load(folder, file));
            platform::prefetchPictures(folder, files);
            for (size_t i = 0; i < files.size(); ++i)
                QVERIFY2(same(load(folder, files[i]), direct[i]), files[i].c_str());
        }
        // Taken once: a file changed after its prefetch was used is read again.
        platform::prefetchPictures(folder, { "a.jpg" });
        QVERIFY(platform::loadPicture(folder, "a.jpg").ok());
        QVERIFY(QFile::remove(dir.filePath("a.jpg")));
        QVERIFY(!platform::loadPicture(folder, "a.jpg").ok());
        // A prefetch left unused stands for its file only while the file is
        // unchanged: one replaced since is read again.
        QVERIFY(image.save(dir.filePath("c.jpg"), "JPEG"));
        platform::prefetchPictures(folder, { "c.jpg", "b.bmp" });
        QVERIFY(platform::loadPicture(folder, "b.bmp").ok()); // decoded after c.jpg: that one is done
        QVERIFY(image.scaled(20, 10).save(dir.filePath("c.jpg"), "JPEG"));
        const auto replaced = platform::loadPicture(folder, "c.jpg");
        QVERIFY(replaced.ok());
        QCOMPARE(replaced->width(), 20);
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
        QCOMPARE(QSettings(file, QSettings::IniFormat).value("Software/zent/Zent").toString(),
                 QStringLiteral("\"asgqb5140\""));
        QCOMPARE(platform::RegistryValue::zentData().size(), 11);
        // A value changed since is put right at the next start.
        {
            QSettings changed(file, QSettings::IniFormat);
            changed.setValue("Software/zent/Zent", "other");
        }
        platform::RegistryValue::writeZent();
        QCOMPARE(QSettings(file, QSettings::IniFormat).value("Software/zent/Zent").toString(),
                 QStringLiteral("\"asgqb5140\""));

        // A config folder that cannot be made: nothing written, nothing thrown.
        touch(dir.filePath("blocked"));
        qputenv("XDG_CONFIG_HOME", dir.filePath("blocked/sub").toUtf8());
        platform::RegistryValue::writeZent();
        QVERIFY(!QFile::exists(dir.filePath("blocked/sub/zent.conf")));
        qunsetenv("XDG_CONFIG_HOME");
    }

    // What reaches the opener is one whole argument the child can use, or
    // nothing: a path is never split into a command line nor run by the
    // program, a missing file is said by name, a web address is checked.
    void launchingHandsOneWholeArgument_data()
    {
        QTest::addColumn<QString>("how");      // shell, run
        QTest::addColumn<QString>("target");   // relative to the test's folder unless it has a scheme
        QTest::addColumn<QString>("expected"); // what the opener receives ("" nothing; "=" the target's path)
        QTest::addColumn<bool>("saysMissing");
        QTest::newRow("a document") << "shell" << "disc/html/vedizir.html" << "=" << false;
        QTest::newRow("a document, run") << "run" << "disc/html/vedizir.html" << "=" << false;
        QTest::newRow("a web page") << "shell" << "https://www.example.com/" << "https://www.example.com/" << false;
        QTest::newRow("a web page, written anew") << "shell" << "http://Example.COM/a%20b" << "http://example.com/a%20b" << false;
        // The folder "Magazine CD" beside a program "Magazine": split at
        // the blank, the program would run.
        QTest::newRow("missing, path with a blank") << "run" << "Magazine CD/support/Acrobat.exe" << "" << true;
        QTest::newRow("missing document") << "shell" << "Magazine CD/nothing.pdf" << "" << true;
        QTest::newRow("a relative path") << "run" << "@Magazine CD/support/readme.txt" << "" << true;
        QTest::newRow("empty") << "shell" << "@" << "" << true;
        QTest::newRow("no host") << "shell" << "http://" << "" << false;
        QTest::newRow("not a web page") << "shell" << "javascript:alert(1)" << "" << true;
        QTest::newRow("mail") << "shell" << "mailto:a@example.com?attach=/etc/passwd" << "" << true;
    }
    void launchingHandsOneWholeArgument()
    {
        QFETCH(QString, how);
        QFETCH(QString, target);
        QFETCH(QString, expected);
        QFETCH(bool, saysMissing);
        QTemporaryDir dir;
        touch(dir.filePath("disc/html/vedizir.html"));
        touch(dir.filePath("Magazine CD/support/readme.txt"));
        const QString witness = dir.filePath("ran");
        touch(dir.filePath("Magazine"), "#!/bin/sh\ntouch '" + witness.toUtf8() + "'\n");
        QFile(dir.filePath("Magazine")).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        RecordingOpener opener(dir.path());
        auto* boxes = new ScriptedMessageBoxes;
        platform::MessageBoxes::install(std::unique_ptr<platform::MessageBoxes>(boxes));

        const bool local = !target.contains(':');
        const QString path = target.startsWith('@') ? target.mid(1) : local ? dir.filePath(target) : target;
        if (how == "run")
            platform::Launcher::runCommandLine(path);
        else
            platform::Launcher::shellOpen(path, "open");
        const QString wanted = expected == "=" ? path : expected;
        if (!wanted.isEmpty())
            QTRY_COMPARE(opener.opened(), QStringList { wanted });
        else
            QTest::qWait(300); // a wrongly started opener or program would have run by now
        if (wanted.isEmpty())
            QVERIFY(opener.opened().isEmpty());
        QVERIFY(!QFile::exists(witness));
        QCOMPARE(boxes->shown.size(), size_t(saysMissing ? 1 : 0));
        if (saysMissing && !path.isEmpty())
            QVERIFY2(boxes->shown[0].text.contains(QDir::toNativeSeparators(path)), qPrintable(boxes->shown[0].text));
        platform::MessageBoxes::install(std::make_unique<platform::QtMessageBoxes>());
    }

    // A disc folder whose name is not UTF-8 is reached through a link of
    // this process (see pathFromArgument); the opener gets the real bytes.
    void aPathThatIsNotUtf8ReachesTheOpenerAsItIs()
    {
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path()) + "/\xb9\xe2\xc5\xcc";
        QVERIFY(::mkdir(folder.constData(), 0700) == 0);
        const QByteArray file = folder + "/vedizir.html";
        QVERIFY(::close(::open(file.constData(), O_CREAT | O_WRONLY, 0600)) == 0);
        const QString reached = platform::pathFromArgument(folder.constData());
        QVERIFY(reached.startsWith("/proc/self/fd/"));
        RecordingOpener opener(dir.path());
        platform::Launcher::shellOpen(reached + "/vedizir.html");
        QByteArray log;
        QTRY_VERIFY((log = [&] { QFile f(dir.filePath("opened.txt")); f.open(QIODevice::ReadOnly); return f.readAll(); }()).size() > 0);
        QCOMPARE(log, file + '\n');
    }

    // An opener that fails at once (nothing opens such a file, no web
    // browser, no opener at all) is said; one that succeeds says nothing.
    void aFailedHandOverIsSaid_data()
    {
        QTest::addColumn<QString>("target");  // relative to the test's folder unless it has a scheme
        QTest::addColumn<int>("openerExit");  // -1: no opener on PATH
        QTest::addColumn<QString>("says");    // empty: nothing
        QTest::newRow("opened") << "manual.pdf" << 0 << QString();
        QTest::newRow("no application for it") << "manual.pdf" << 3 << QStringLiteral("没有能打开这种文件的程序");
        QTest::newRow("its application failed") << "manual.pdf" << 4 << QStringLiteral("没有能打开这种文件的程序");
        QTest::newRow("no web browser") << "https://www.example.com/" << 3 << QStringLiteral("网页浏览器");
        QTest::newRow("another error") << "manual.pdf" << 1 << QStringLiteral("退出代码 1");
        QTest::newRow("no opener") << "manual.pdf" << -1 << QStringLiteral("xdg-utils");
    }
    void aFailedHandOverIsSaid()
    {
        QFETCH(QString, target);
        QFETCH(int, openerExit);
        QFETCH(QString, says);
        QTemporaryDir dir;
        touch(dir.filePath("manual.pdf"));
        QDir().mkpath(dir.filePath("bin"));
        if (openerExit >= 0) {
            touch(dir.filePath("bin/xdg-open"), "#!/bin/sh\necho \"$1\" >> '" + dir.filePath("opened").toUtf8() + "'\nexit "
                                                     + QByteArray::number(openerExit) + "\n");
            QFile(dir.filePath("bin/xdg-open")).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(dir.filePath("bin")));
        auto* boxes = new ScriptedMessageBoxes;
        platform::MessageBoxes::install(std::unique_ptr<platform::MessageBoxes>(boxes));
        const QString whole = target.contains(':') ? target : dir.filePath(target);
        platform::Launcher::shellOpen(whole, "open");
        if (says.isEmpty()) {
            QTRY_VERIFY(QFile::exists(dir.filePath("opened")));
            QTest::qWait(300);
            QCOMPARE(boxes->shown.size(), size_t(0));
        } else {
            QTRY_COMPARE(boxes->shown.size(), size_t(1));
            QVERIFY2(boxes->shown[0].text.contains(says), qPrintable(boxes->shown[0].text));
            QVERIFY2(boxes->shown[0].text.contains(whole), qPrintable(boxes->shown[0].text));
        }
        qputenv("PATH", path);
        platform::MessageBoxes::install(std::make_unique<platform::QtMessageBoxes>());
    }

    // The program's message boxes and Qt's own texts are Chinese whatever
    // the desktop's language.
    void standardButtonsAndMenusSpeakChinese()
    {
        qputenv("LANGUAGE", "de");
        platform::installTranslations();
        platform::MessageBoxes::install(std::make_unique<platform::QtMessageBoxes>());
        for (const auto buttons : { platform::BoxButtons::YesNo, platform::BoxButtons::Ok }) {
            QStringList texts;
            QTimer::singleShot(100, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                QVERIFY(box);
                for (QAbstractButton* b : box->buttons())
                    texts << b->text();
                box->buttons().constFirst()->click();
            });
            platform::MessageBoxes::current().show(nullptr, QStringLiteral("文字"), QString(), platform::BoxIcon::Warning, buttons);
            texts.sort();
            QCOMPARE(texts, buttons == platform::BoxButtons::YesNo ? QStringList({ "否", "是" }) : QStringList({ "确定" }));
        }
        // Qt's own standard texts, as in the web view's context menu.
        QWebEnginePage page;
        QCOMPARE(page.action(QWebEnginePage::Back)->text(), QStringLiteral("后退"));
        QCOMPARE(page.action(QWebEnginePage::Copy)->text(), QStringLiteral("复制"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    }

    // After a message box the window that had the keyboard has it again,
    // also where no window manager hands it back (as on the test display).
    void theKeyboardComesBackAfterAMessageBox()
    {
        platform::MessageBoxes::install(std::make_unique<platform::QtMessageBoxes>());
        QWidget window;
        window.resize(200, 100);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTimer::singleShot(100, [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            QTRY_VERIFY(box->isActiveWindow());
            box->buttons().constFirst()->click();
        });
        platform::MessageBoxes::current().show(&window, QStringLiteral("文字"), QString(), platform::BoxIcon::None,
                                               platform::BoxButtons::Ok);
        QTRY_VERIFY(window.isActiveWindow());
    }

    // A disc is found where the desktop mounts it; a folder without one
    // names what it lacks.
    void discsAreFoundUnderTheMountPoints()
    {
        QTemporaryDir media;
        const QString user = media.filePath("user"), mnt = media.filePath("mnt");
        QDir().mkpath(user + "/USB");
        touch(user + "/USB/BGPIC/main.jpg"); // half a disc
        QCOMPARE(platform::missingDiscFiles(user + "/USB"), QStringList { "pubcd/2002.brf" });
        touch(mnt + "/CDROM/bgpic/MAIN.JPG");
        touch(mnt + "/CDROM/PUBCD/2002.BRF");
        touch(mnt + "/zz/BGPIC/main.jpg");
        touch(mnt + "/zz/pubcd/2002.brf");
        QCOMPARE(platform::findDisc({ user, media.filePath("none"), mnt }), QDir(mnt + "/CDROM").absolutePath());
        touch(user + "/USB/pubcd/2002.brf");
        QCOMPARE(platform::findDisc({ user, mnt }), QDir(user + "/USB").absolutePath());
        QVERIFY(platform::findDisc({ media.filePath("none") }).isEmpty());
        // The root itself may be the disc.
        QCOMPARE(platform::findDisc({ mnt + "/zz" }), QDir(mnt + "/zz").absolutePath());

        // A folder or a file (an image) by path or file:// address; nothing else.
        QCOMPARE(platform::discFromArgument(QUrl::fromLocalFile(mnt + "/CDROM").toString()), QDir(mnt + "/CDROM").absolutePath());
        QCOMPARE(platform::discFromArgument(mnt + "/CDROM"), QDir(mnt + "/CDROM").absolutePath());
        QCOMPARE(platform::discFromArgument(QUrl::fromLocalFile(mnt + "/CDROM/PUBCD/2002.BRF").toString()),
                 QFileInfo(mnt + "/CDROM/PUBCD/2002.BRF").absoluteFilePath());
        QVERIFY(platform::discFromArgument("https://example.com/").isEmpty());
        QVERIFY(platform::discFromArgument(mnt + "/CDROM/none.iso").isEmpty());
    }

    void musicLoopsAndAMissingFileIsQuiet()
    {
        QTemporaryDir dir;
        const QString wav = dir.filePath("beep.wav"), mp3 = dir.filePath("beep.mp3");
        QCOMPARE(QProcess::execute("sox", { "-n", "-r", "44100", "-c", "2", wav, "synth", "0.4", "sine", "440" }), 0);
        QCOMPARE(QProcess::execute("lame", { "--quiet", wav, mp3 }), 0);
        // By its path, and read from a disc as it plays (any letter case).
        const auto disc = disc::Disc::openFolder(QFile::encodeName(dir.path()).toStdString());
        QVERIFY(disc.ok());
        for (int fromDisc = 0; fromDisc < 2; ++fromDisc) {
            platform::MediaPlayer player;
            int ends = 0;
            connect(&player, &platform::MediaPlayer::notify, this, [&](bool ok) {
                if (!ok)
                    return;
                ++ends;
                player.seekToStart();
                player.play();
            });
            if (fromDisc)
                player.setDiscFile(*disc, "BEEP.MP3");
            else
                player.setFileName(mp3);
            QVERIFY(player.open());
            player.play();
            QTRY_VERIFY_WITH_TIMEOUT(ends >= 2, 15000);
        }

        platform::MediaPlayer silent;
        silent.setFileName(dir.filePath("none.mp3"));
        QVERIFY(!silent.open());
        silent.setDiscFile(*disc, "none.mp3");
        QVERIFY(!silent.open());
    }
};

QTEST_MAIN(PlatformTest)
#include "PlatformTest.moc"
