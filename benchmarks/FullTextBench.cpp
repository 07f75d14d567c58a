// Full-text search on an archive the size of five full years: 5 x 2,000
// articles of 2-10 KB of code page 936 text. Measures what a reader waits
// for: building the index (on one core, as a first search would in the
// background), one query, and the browser's rows after Enter.

#include "ScreenBench.h"
#include "app/AppFolder.h"
#include "app/TForm2.h"
#include "archive/FullText.h"
#include "platform/Gbk.h"
#include "platform/MessageBoxes.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <random>
#include <sched.h>
#include <vector>

namespace {

constexpr int Years = 5, ArticlesAYear = 2000;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Text made of common words, so that queries find a realistic share of pages.
void makeArchive(const QString& root)
{
    const QStringList words = QStringLiteral(
        "电脑 软件 网络 防火墙 硬件 打印机 显卡 主板 内存 硬盘 光驱 安装 设置 技巧 问题 系统 程序 游戏 "
        "病毒 杀毒 上网 邮件 浏览器 下载 升级 驱动 故障 排除 编程 数据库 图像 处理 滤镜 图层 声卡 音箱 "
        "Windows Linux Photoshop Office Internet modem driver filter layer setup install")
                                  .split(' ');
    std::mt19937 rng(2002);
    std::uniform_int_distribution<int> pick(0, int(words.size()) - 1), bytes(2000, 10000);
    for (int y = 1998; y < 1998 + Years; ++y) {
        const QString dir = QStringLiteral("%1/DATA/%2").arg(root).arg(y);
        QDir().mkpath(dir + QStringLiteral("/htm"));
        QByteArray index;
        for (int i = 1; i <= ArticlesAYear; ++i) {
            const QString page = QStringLiteral("%1rj%2").arg(y).arg(i, 4, 10, QLatin1Char('0'));
            const QString title = words[pick(rng)] + words[pick(rng)] + QStringLiteral("：") + words[pick(rng)] + QStringLiteral("的") + words[pick(rng)];
            index += platform::toGbk(page + ';' + title) + "\r\n";
            QByteArray html = "<html><head><meta charset=gb2312><title>" + platform::toGbk(title) + "</title></head><body><h1>"
                + platform::toGbk(title) + "</h1><p>";
            const int size = bytes(rng);
            while (html.size() < size) {
                html += platform::toGbk(words[pick(rng)]);
                html += platform::toGbk(pick(rng) % 9 == 0 ? QStringLiteral("。</p><p>") : QStringLiteral("，"));
            }
            html += "</p></body></html>";
            QFile f(dir + QStringLiteral("/htm/") + page + QStringLiteral(".htm"));
            f.open(QIODevice::WriteOnly);
            f.write(html);
        }
        QFile f(QStringLiteral("%1/%2.znt").arg(dir).arg(y));
        f.open(QIODevice::WriteOnly);
        f.write(index);
    }
}

} // namespace

int main(int argc, char** argv)
{
    ScreenBenchApplication app(argc, argv);
    QTemporaryDir disc, cache;
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    makeArchive(disc.path());
    const auto opened = disc::Disc::openFolder(QFile::encodeName(disc.path()).toStdString());
    if (!opened)
        return 1;
    const disc::Disc& root = *opened;

    // The build, on one core.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(0, &one);
    sched_setaffinity(0, sizeof one, &one);
    QElapsedTimer t;
    t.start();
    const auto stats = archive::buildFullTextIndex(root, archive::cachedIndexDir(root));
    const double buildSeconds = t.nsecsElapsed() / 1e9;
    if (!stats) {
        std::fprintf(stderr, "full-text bench: %s\n", stats.error().c_str());
        return 1;
    }
    auto index = archive::FullTextIndex::open(archive::cachedIndexDir(root), archive::archiveId(root));
    if (!index)
        return 1;
    std::printf("full-text index of %zu articles (%d years x %d, 2-10 KB each): built in %.1f s on one core\n",
                stats->indexed, Years, ArticlesAYear, buildSeconds);

    for (const char* query : { "防火墙", "打印机 故障", "Photoshop" }) {
        std::vector<double> times;
        size_t found = 0;
        std::vector<double> listed;
        for (int i = 0; i < 31; ++i) {
            t.start();
            found = (*index)->search(query, 20).total;
            times.push_back(t.nsecsElapsed() / 1e6);
            t.start();
            (*index)->search(query, 200, 32);
            listed.push_back(t.nsecsElapsed() / 1e6);
        }
        std::printf("  query %-14s %6.2f ms median of 31 for the best 20 with snippets (as disctool search), "
                    "%6.2f ms for the best 200 with 32 snippets (as the browser); about %zu matches\n",
                    query, median(times), median(listed), found);
    }

    // The browser: Enter in the search box to rows on screen, the index open.
    setApplicationFolder(disc.path());
    TForm2 screen;
    screen.show();
    screen.FullText->setChecked(true);
    screen.Edit1->setText(QStringLiteral("打印机 故障"));
    screen.BULabel1Click(screen.BULabel1); // the first search opens the index
    for (QElapsedTimer wait; wait.isValid() ? wait.elapsed() < 60000 : (wait.start(), true);) {
        if (screen.ListBox1->count() > 1)
            break;
        QTest::qWait(10);
    }
    std::vector<double> enters;
    for (int i = 0; i < 11; ++i) {
        t.start();
        QTest::keyClick(screen.Edit1, Qt::Key_Return);
        QCoreApplication::processEvents();
        enters.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("  browser: Enter to %d rows shown %.1f ms median of 11\n", screen.ListBox1->count(), median(enters));
    return 0;
}
