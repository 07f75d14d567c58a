// disctool as scripts drive it: its JSON, file names and exit codes.

#include "platform/Gbk.h"

#include <QDir>
#include <functional>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run {
    int code;
    QByteArray out, err;
};

Run disctool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(DISCTOOL_BIN), args);
    p.waitForFinished(60000);
    return { p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError() };
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

QByteArray read(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// One planted fault in a copy of the demo disc, and the problem it must give.
struct Fault {
    const char* what;
    std::function<void(const QString& disc)> plant;
    const char* severity;
    const char* file;
    int line; // 0: none
    const char* says;
};

QByteArray replaced(QByteArray bytes, const QByteArray& from, const QByteArray& to)
{
    return bytes.replace(bytes.indexOf(from), from.size(), to);
}

void edit(const QString& path, const std::function<QByteArray(QByteArray)>& change) { write(path, change(read(path))); }

const Fault Faults[] = {
    { "a missing picture", [](const QString& d) { QFile::remove(d + "/BGPIC/exit.jpg"); }, "error", "BGPIC/exit.jpg", 0, "missing" },
    { "a hover picture of another size",
      [](const QString& d) {
          QImage small(400, 300, QImage::Format_RGB32);
          small.fill(Qt::red);
          small.save(d + "/BGPIC/oemhover.jpg", "JPG");
      },
      "error", "BGPIC/oemhover.jpg", 0, "400x300" },
    { "a picture that does not decode", [](const QString& d) { write(d + "/BGPIC/soft.jpg", "not a picture"); }, "error",
      "BGPIC/soft.jpg", 0, "does not decode" },
    { "a blank line at the end of a button map",
      [](const QString& d) { edit(d + "/pubcd/2002.brf", [](QByteArray b) { return b + "\r\n"; }); }, "error", "pubcd/2002.brf", 45,
      "loading stops" },
    { "a button outside the screen",
      [](const QString& d) { edit(d + "/pubcd/2002.brf", [](QByteArray b) { return replaced(b, "[Button1]\r\n100", "[Button1]\r\n700"); }); },
      "error", "pubcd/2002.brf", 4, "not inside" },
    { "a command with a trailing blank",
      [](const QString& d) { edit(d + "/pubcd/2002.brf", [](QByteArray b) { return replaced(b, "\r\nEBOOK\r\n", "\r\nEBOOK \r\n"); }); },
      "error", "pubcd/2002.brf", 8, "never matches" },
    { "a lower-case command on the partner menu",
      [](const QString& d) { edit(d + "/pubcd/oem.brf", [](QByteArray b) { return replaced(b, "\r\nHOME\r\n", "\r\nhome\r\n"); }); },
      "error", "pubcd/oem.brf", 0, "never matches" },
    { "an unknown command",
      [](const QString& d) { edit(d + "/pubcd/2002.brf", [](QByteArray b) { return replaced(b, "\r\nEBOOK\r\n", "\r\nMAGAZINE\r\n"); }); },
      "warning", "pubcd/2002.brf", 8, "not one this menu knows" },
    { "more buttons than the count",
      [](const QString& d) { edit(d + "/pubcd/2002.brf", [](QByteArray b) { return replaced(b, "]\r\n6\r\n", "]\r\n5\r\n"); }); },
      "warning", "pubcd/2002.brf", 2, "count is 5" },
    { "overlapping buttons",
      [](const QString& d) { edit(d + "/pubcd/2002.brf", [](QByteArray b) { return replaced(b, "[Button2]\r\n440\r\n220", "[Button2]\r\n110\r\n225"); }); },
      "warning", "pubcd/2002.brf", 0, "overlaps button 1" },
    { "an index line whose page does not exist",
      [](const QString& d) { edit(d + "/DATA/2002/2002.znt", [](QByteArray b) { return b + "2002rj999;nothing here\r\n"; }); },
      "error", "DATA/2002/2002.znt", 31, "2002rj999.htm does not exist" },
    { "an index line without a semicolon",
      [](const QString& d) {
          edit(d + "/DATA/2001/2001.znt", [](QByteArray b) { return b + "2001rj001\r\n"; });
      },
      "warning", "DATA/2001/2001.znt", 0, "has no" },
    { "a duplicate title",
      [](const QString& d) {
          edit(d + "/DATA/2000/2000.znt", [](QByteArray b) { return b + "2000rj002;" + b.mid(b.indexOf(';') + 1, b.indexOf('\r') - b.indexOf(';') - 1) + "\r\n"; });
      },
      "warning", "DATA/2000/2000.znt", 0, "has the title of line 1" },
    { "a broken link in a page",
      [](const QString& d) {
          edit(d + "/DATA/1999/htm/99rj002.htm", [](QByteArray b) { return b.replace("</body>", "\n<p><a href=\"gone.htm\">x</a></p></body>"); });
      },
      "warning", "DATA/1999/htm/99rj002.htm", 0, "gone.htm" },
    { "music that is not MP3", [](const QString& d) { write(d + "/BGMUSIC/BgMusic.mp3", QByteArray(5000, 'x')); }, "error",
      "BGMUSIC/BgMusic.mp3", 0, "does not decode" },
    { "a year's first page missing",
      [](const QString& d) {
          // Gone from the index too: only the year link still opens it.
          QFile::remove(d + "/DATA/2001/htm/rj001.htm");
          edit(d + "/DATA/2001/2001.znt", [](QByteArray b) { return b.mid(b.indexOf('\n') + 1); });
      },
      "error",
      "DATA/2001/htm/rj001.htm", 0, "when its year is chosen" },
    { "a game without its picture", [](const QString& d) { QFile::remove(d + "/sgame/pp/ttpro.jpg"); }, "warning",
      "sgame/pp/ttpro.jpg", 0, "missing" },
    { "names differing only in case", [](const QString& d) { QFile::copy(d + "/BGPIC/main.jpg", d + "/BGPIC/MAIN.JPG"); },
      "warning", "BGPIC/MAIN.JPG", 0, "letter case" },
};

} // namespace

class DisctoolTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void checkFindsNothingOnTheDemoDisc()
    {
        Run r = disctool({ "check", QStringLiteral(DEMO_DISC_DIR), "--json" });
        QCOMPARE(r.code, 0);
        const QJsonObject o = QJsonDocument::fromJson(r.out).object();
        QCOMPARE(o["errors"].toInt(), 0);
        QCOMPARE(o["warnings"].toInt(), 0);
        QVERIFY(o["checked"].toObject()["links"].toInt() > 0);
        QCOMPARE(disctool({ "check", m_dir.filePath("none") }).code, 2);
    }

    void indexAndSearchPrintWhatTheBrowserFinds()
    {
        QTemporaryDir disc, cache;
        QVERIFY(QProcess::execute("cp", { "-r", QStringLiteral(DEMO_DISC_DIR) + "/.", disc.path() }) == 0);
        qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
        Run built = disctool({ "index", disc.path() });
        QCOMPARE(built.code, 0);
        QVERIFY2(built.out.startsWith("indexed 168 pages (0 listed but missing"), built.out.constData());
        QVERIFY(QFile::exists(disc.filePath("DATA/fulltext/stamp")));
        Run r = disctool({ "search", disc.path(), QStringLiteral("打印机"), "--limit", "2" });
        QCOMPARE(r.code, 0);
        const QJsonObject o = QJsonDocument::fromJson(r.out).object();
        QVERIFY(o["total"].toInt() >= 2);
        const QJsonArray results = o["results"].toArray();
        QCOMPARE(results.size(), 2);
        const QJsonObject first = results[0].toObject();
        QVERIFY(first["year"].toInt() >= 1998 && first["year"].toInt() <= 2002);
        QVERIFY(QFile::exists(disc.filePath(first["page"].toString())));
        QVERIFY(first["title"].toString().contains(QStringLiteral("打印机")));
        QVERIFY(first["snippet"].toString().contains(QStringLiteral("【打印机】")));
        // The shipped index was used: nothing was built in the cache.
        QVERIFY(QDir(cache.path()).isEmpty());
        QCOMPARE(disctool({ "search", disc.path(), "x", "--limit", "0" }).code, 2);
        qunsetenv("XDG_CACHE_HOME");
    }

    void checkNamesEachPlantedFault_data()
    {
        QTest::addColumn<int>("fault");
        for (size_t i = 0; i < std::size(Faults); ++i)
            QTest::newRow(Faults[i].what) << int(i);
    }
    void checkNamesEachPlantedFault()
    {
        QFETCH(int, fault);
        const Fault& f = Faults[fault];
        QTemporaryDir disc;
        QVERIFY(QProcess::execute("cp", { "-r", QStringLiteral(DEMO_DISC_DIR) + "/.", disc.path() }) == 0);
        f.plant(disc.path());
        Run r = disctool({ "check", disc.path(), "--json" });
        const QJsonObject o = QJsonDocument::fromJson(r.out).object();
        const bool isError = QByteArray(f.severity) == "error";
        QCOMPARE(r.code, isError ? 1 : 0);
        bool found = false;
        for (const QJsonValue& v : o["problems"].toArray()) {
            const QJsonObject p = v.toObject();
            // Nothing else may be called an error.
            if (p["severity"] == "error")
                QVERIFY2(isError && p["file"] == f.file, r.out.constData());
            found = found
                || (p["severity"] == f.severity && p["file"] == f.file && (f.line == 0 || p["line"].toInt() == f.line)
                    && p["message"].toString().contains(QString::fromUtf8(f.says)));
        }
        QVERIFY2(found, r.out.constData());
    }

    void brfPrintsTheMenusView()
    {
        write(m_dir.filePath("ok.brf"), "[BRF INFO]\r\n1\r\nb\r\n1\r\n2\r\n3\r\n4\r\nEBOOK\r\n" + platform::toGbk(QStringLiteral("电子期刊")) + "\r\n");
        Run r = disctool({ "brf", m_dir.filePath("ok.brf") });
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.startsWith("{\"count\": 1, \"buttons\": ["));
        const QJsonObject o = QJsonDocument::fromJson(r.out).object();
        QCOMPARE(o["error"].isNull(), true);
        const QJsonObject b = o["buttons"].toArray()[0].toObject();
        QCOMPARE(b["command"].toString(), QStringLiteral("EBOOK"));
        QCOMPARE(b["hint"].toString(), QStringLiteral("电子期刊"));
        QCOMPARE(b["height"].toInt(), 4);

        r = disctool({ "brf", m_dir.filePath("missing.brf") });
        QCOMPARE(r.code, 1);
        QCOMPARE(QJsonDocument::fromJson(r.out).object()["error"].toString(),
                 QStringLiteral("Can not create buttons.Check wheather the file exits!"));
        write(m_dir.filePath("bad.brf"), "[BRF INFO]\r\nx\r\n");
        r = disctool({ "brf", m_dir.filePath("bad.brf") });
        QCOMPARE(QJsonDocument::fromJson(r.out).object()["error"].toString(), QStringLiteral("'x' is not a valid integer value"));
        QCOMPARE(QJsonDocument::fromJson(r.out).object()["count"].toInt(), 0);
    }

    void zntListsSearchesAndFinds()
    {
        write(m_dir.filePath("y.znt"), platform::toGbk(QStringLiteral("rj001;Linux 入门\r\nrj002;电脑;技巧\r\n")));
        Run r = disctool({ "znt", m_dir.filePath("y.znt") });
        QCOMPARE(r.code, 0);
        const QJsonArray all = QJsonDocument::fromJson(r.out).array();
        QCOMPARE(all.size(), 2);
        QCOMPARE(all[1].toObject()["title"].toString(), QStringLiteral("电脑;技巧"));
        QCOMPARE(all[1].toObject()["page"].toString(), QStringLiteral("rj002"));

        r = disctool({ "znt", m_dir.filePath("y.znt"), "--search", "linux" });
        QCOMPARE(QJsonDocument::fromJson(r.out).object()["rows"].toArray()[0].toString(), QStringLiteral("LINUX 入门"));
        r = disctool({ "znt", m_dir.filePath("y.znt"), "--search", "" });
        QCOMPARE(QJsonDocument::fromJson(r.out).object()["message"].toString(), QStringLiteral("请输入查询关键字！"));
        r = disctool({ "znt", m_dir.filePath("y.znt"), "--search", "无" });
        QCOMPARE(QJsonDocument::fromJson(r.out).object()["message"].toString(), QStringLiteral("没有找到相关内容！"));
        r = disctool({ "znt", m_dir.filePath("y.znt"), "--find", "LINUX 入门" });
        QCOMPARE(QJsonDocument::fromJson(r.out).object()["index"].toInt(), 0);
        r = disctool({ "znt", m_dir.filePath("y.znt"), "--find", "nothing" });
        QVERIFY(QJsonDocument::fromJson(r.out).object()["index"].isNull());

        r = disctool({ "znt", m_dir.filePath("none.znt") });
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err.trimmed(), ("Cannot open file " + m_dir.filePath("none.znt")).toUtf8());
    }

    void renderNamesItsFramesAndRefusesBadInput()
    {
        QImage a(40, 30, QImage::Format_RGB888), b(40, 30, QImage::Format_RGB888);
        a.fill(Qt::black);
        b.fill(Qt::white);
        a.save(m_dir.filePath("old.png"));
        b.save(m_dir.filePath("new.bmp"));
        const QString out = m_dir.filePath("frames");
        Run r = disctool({ "render", "--old", m_dir.filePath("old.png"), "--new", m_dir.filePath("new.bmp"), "--style", "74",
                           "--step", "20", "--transition", "--reverse", "--out", out });
        QCOMPARE(r.code, 0);
        QCOMPARE(QDir(out).entryList(QDir::Files),
                 (QStringList { "001-p100.png", "002-p080.png", "003-p060.png", "004-p040.png", "005-p020.png", "006-p000.png" }));
        QCOMPARE(QImage(out + "/001-p100.png").pixelColor(5, 5), QColor(Qt::white));
        QCOMPARE(QImage(out + "/006-p000.png").pixelColor(5, 5), QColor(Qt::black));

        r = disctool({ "render", "--old", m_dir.filePath("old.png"), "--new", m_dir.filePath("new.bmp"), "--style", "1",
                       "--progress", "50,50,100", "--out", m_dir.filePath("list") });
        QCOMPARE(QDir(m_dir.filePath("list")).entryList(QDir::Files),
                 (QStringList { "001-p050.png", "002-p050.png", "003-p100.png" }));

        QImage small(10, 10, QImage::Format_RGB888);
        small.fill(Qt::red);
        small.save(m_dir.filePath("small.png"));
        for (const QStringList& bad : { QStringList { "render", "--old", m_dir.filePath("small.png"), "--new", m_dir.filePath("new.bmp"), "--style", "1", "--progress", "5", "--out", out },
                                        QStringList { "render", "--old", m_dir.filePath("nope.png"), "--new", m_dir.filePath("new.bmp"), "--style", "1", "--progress", "5", "--out", out },
                                        QStringList { "render", "--new", m_dir.filePath("new.bmp"), "--style", "x" } }) {
            r = disctool(bad);
            QCOMPARE(r.code, 2);
            QCOMPARE(r.err.count('\n'), 1);
        }
    }
};

QTEST_GUILESS_MAIN(DisctoolTest)
#include "DisctoolTest.moc"
