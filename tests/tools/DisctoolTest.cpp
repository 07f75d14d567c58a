// disctool as scripts drive it: its JSON, file names and exit codes.

#include "platform/Gbk.h"

#include <QDir>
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

} // namespace

class DisctoolTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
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
