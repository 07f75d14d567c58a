// The archive browser with a year of 20,000 entries: loading the year and
// filling the list, and one search.

#include "ScreenBench.h"
#include "app/AppDisc.h"
#include "app/TForm2.h"
#include "platform/adapters/Gbk.h"
#include "platform/desktop/MessageBoxes.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    ScreenBenchApplication app(argc, argv);
    QTemporaryDir disc;
    // The disc is a temporary folder holding one year's index: 20,000 GBK lines, each an id, a
    // semicolon and a title carrying its number.
    QDir().mkpath(disc.filePath("DATA/2002/htm"));
    QFile index(disc.filePath("DATA/2002/2002.znt"));
    index.open(QIODevice::WriteOnly);
    for (int i = 1; i <= 20000; ++i)
        index.write(platform::toGbk(QStringLiteral("2002rj%1;第%1篇：软件指南 Windows 技巧与电脑使用心得 %2\r\n").arg(i).arg(i * 7)));
    index.close();
    // This is set before the screen is made.
    setApplicationFolder(disc.path());

    TForm2 screen;
    auto best = [](std::vector<double> v) { return *std::min_element(v.begin(), v.end()); };
    std::vector<double> loads, searches;
    QElapsedTimer t;
    // Each of the five runs is timed on its own, and the minimum is reported, so one slow run from
    // outside noise does not skew the result.
    for (int i = 0; i < 5; ++i) {
        t.start();
        // The click handler is called directly, so the time covers loading the year and filling
        // the list, with no event loop in between.
        screen.BULabel7Click(screen.BULabel7);
        loads.push_back(t.nsecsElapsed() / 1e6);
    }
    // Every search run uses this same query.
    screen.Edit1->setText(QStringLiteral("心得 1999"));
    for (int i = 0; i < 5; ++i) {
        t.start();
        screen.BULabel1Click(screen.BULabel1);
        searches.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("20000 entries: load + list fill %.1f ms (best of 5), one search %.1f ms (best of 5), %d rows found\n",
                best(loads), best(searches), screen.ListBox1->count());
    return 0;
}
