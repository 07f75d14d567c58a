#include "app/AppDisc.h"
#include "app/browser/ArticleView.h"
#include "app/browser/FindBar.h"
#include "app/TForm2.h"
#include "platform/desktop/MessageBoxes.h"
#include "support/DiscFixture.h"
#include "support/ScriptedMessageBoxes.h"

#include "disc/Disc.h"
#include "disc/Limits.h"
#include "platform/adapters/Gbk.h"
#include "platform/adapters/PlainText.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QMenu>
#include <QPrintDialog>
#include <QProcess>
#include <QStandardPaths>
#include <QDir>
#include <QHash>
#include <QSet>
#include <QFile>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QScrollBar>
#include <QCursor>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QScreen>
#include <QToolButton>
#include <QToolTip>

namespace {

const QString Disc = QStringLiteral(DEMO_DISC_DIR);

// A page as the view's address names it: its path on the disc, as asked for
// (the view finds it without regard to case).
QString page(const QString& relative) { return '/' + relative; }

// The lines of a year's index on the disc, as the browser lists them.
std::vector<std::string> indexLines(const QString& disc, const QString& indexFile)
{
    const auto opened = disc::Disc::openFolder(QFile::encodeName(disc).toStdString());
    const auto bytes = opened ? opened->readWhole(QFile::encodeName(indexFile).toStdString(), disc::limits::IndexFileBytes)
                              : disc::Result<std::string>(opened.failureDetails());
    if (!bytes)
        return {};
    archive::ArchiveIndex index;
    index.loadBytes(*bytes);
    return index.lines();
}

// How wide the list lays out its rows (as a list box's horizontal extent,
// the same for every row).
int rowWidth(TForm2* s)
{
    return s->ListBox1->itemDelegate()->sizeHint(QStyleOptionViewItem(), s->ListBox1->model()->index(0, 0)).width();
}

// A disc as a user's may be: upper-case page folders and file names, links
// written in lower case, titles far wider than the list.
void makeCaseMangledDisc(const QString& root)
{
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(QColor(30, 60, 90));
    QDir().mkpath(root + "/BGPIC");
    QVERIFY(picture.save(root + "/BGPIC/EBOOK.JPG", "JPG"));
    QByteArray index;
    for (int i = 1; i <= 60; ++i) {
        const QByteArray n = QByteArray::number(i).rightJustified(3, '0');
        index += "2002rj" + n + ";" + platform::toGbk(QStringLiteral("第%1篇 ").arg(i))
            + QByteArray(i == 7 ? 90 : 10 + i % 5, 'W') + "\r\n";
        writeFile(root + "/DATA/2002/HTM/2002RJ" + n + ".HTM",
              "<html><head><title>" + n + "</title></head><body><p id=n>" + n
                  + "</p><a id=next href=\"2002rj002.htm\">next</a> "
                    "<a id=blank target=\"_blank\" href=\"2002RJ003.htm\">new window</a> "
                    "<a id=other href=\"../../1999/htm/99rj001.htm\">1999</a></body></html>");
    }
    writeFile(root + "/DATA/2002/2002.znt", index);
    writeFile(root + "/DATA/1999/1999.znt", "99rj001;short\r\n99rj002;" + QByteArray(120, 'M') + "\r\n");
    writeFile(root + "/DATA/1999/HTM/99RJ001.HTM", "<html><body>1999</body></html>");
}

void sendKey(QWidget* to, QEvent::Type type, bool autoRepeat)
{
    QKeyEvent event(type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), autoRepeat);
    QApplication::sendEvent(to, &event);
}

} // namespace

class ArchiveScreenTest : public QObject {
    Q_OBJECT

    ScriptedMessageBoxes* m_boxes = nullptr;
    std::unique_ptr<TForm2> m_screen;
    QTemporaryDir m_data; // the user's data folder: what was read is kept there

    TForm2* open()
    {
        m_screen = std::make_unique<TForm2>();
        m_screen->show();
        [this] { QVERIFY(QTest::qWaitForWindowExposed(m_screen.get())); }();
        return m_screen.get();
    }

    // Clicks, where it is on screen, the element a script of ours finds on
    // the page (scrolled into view first).
    static void clickFound(TForm2* s, const QString& element, Qt::MouseButton button = Qt::LeftButton)
    {
        QPoint at(-1, -1);
        s->WB->runJavaScript(QStringLiteral("(a => a ? (a.scrollIntoView({block: 'center'}), "
                                            "(r => [r.left + r.width / 2, r.top + r.height / 2])"
                                            "(a.getBoundingClientRect())) : null)(%1)")
                                 .arg(element),
                             [&at](const QVariant& v) {
                                 const QVariantList xy = v.toList();
                                 if (xy.size() == 2)
                                     at = QPoint(xy[0].toInt(), xy[1].toInt());
                             });
        QTRY_VERIFY(at.x() >= 0);
        QTest::mouseClick(s->WB->pageWidget(), button, Qt::NoModifier, at);
    }
    // The text of a PDF file, as poppler's pdftotext reads it (nothing when
    // it cannot).
    static QString pdfText(const QString& file)
    {
        QProcess text;
        text.start(QStandardPaths::findExecutable("pdftotext"), { "-enc", "UTF-8", file, "-" });
        text.waitForFinished(15000);
        return QString::fromUtf8(text.readAllStandardOutput());
    }
    // Chooses the print dialog's "print to file" (the last of its printers)
    // and names the file, as the reader does.
    static void choosePrintToFile(QPrintDialog* print, const QString& file)
    {
        auto* printers = print->findChild<QComboBox*>("printers");
        auto* name = print->findChild<QLineEdit*>("filename");
        QVERIFY(printers && name);
        printers->setCurrentIndex(printers->count() - 1);
        name->setText(file);
    }
    // A link of the page by its id, or by its text.
    static void clickLink(TForm2* s, const char* id)
    {
        clickFound(s, QStringLiteral("document.getElementById('%1')").arg(QLatin1String(id)));
    }
    static void clickLinkText(TForm2* s, const QString& text)
    {
        clickFound(s, QStringLiteral("[...document.links].find(a => a.textContent === '%1')").arg(text));
    }

    // Types text as the reader does: Latin letters as keys, Chinese as an
    // input method commits it.
    static void typeText(QWidget* to, const QString& text)
    {
        for (const QChar c : text) {
            if (c.unicode() < 0x80) {
                QTest::keyClick(to, char(c.unicode()));
                continue;
            }
            QInputMethodEvent commit;
            commit.setCommitString(c);
            QApplication::sendEvent(to, &commit);
        }
    }

    // Opens the screen as the window in front, the one the keys go to.
    TForm2* openActive()
    {
        TForm2* s = open();
        s->activateWindow();
        [s] { QVERIFY(QTest::qWaitForWindowActive(s)); }();
        return s;
    }

    // Chooses a row as the reader does, with a click.
    static void clickRow(TForm2* s, int row)
    {
        const QRect rect = s->ListBox1->visualItemRect(s->ListBox1->item(row));
        QTest::mouseClick(s->ListBox1->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    }

    // The page of a year's article, by its number.
    static QString page2002(int n)
    {
        return page(QStringLiteral("DATA/2002/htm/2002rj%1.htm").arg(n, 3, 10, QLatin1Char('0')));
    }

    // Runs the action and waits until the web view has loaded `url` for it.
    static bool loads(TForm2* s, const QString& url, const std::function<void()>& action)
    {
        bool done = false;
        const auto connection = QObject::connect(s->WB, &ArticleView::loadFinished, s, [&](bool ok) {
            done = done || (ok && s->WB->url().path() == url);
        });
        action();
        QTest::qWaitFor([&] { return done; }, 15000);
        QObject::disconnect(connection);
        return done;
    }

private slots:
    void initTestCase()
    {
        QCursor::setPos(0, 0);
        setApplicationFolder(Disc);
        qputenv("XDG_DATA_HOME", m_data.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", m_data.filePath("config").toUtf8());
    }

    void init()
    {
        // Each test starts with nothing read: the browser opens on 2002.
        QDir(m_data.filePath("discfront")).removeRecursively();
        QDir(m_data.filePath("config")).removeRecursively();
        auto boxes = std::make_unique<ScriptedMessageBoxes>();
        m_boxes = boxes.get();
        platform::MessageBoxes::install(std::move(boxes));
    }

    void cleanup()
    {
        m_screen.reset();
        setApplicationFolder(Disc); // should a test of another disc have failed
    }

    void controlsWaitForTheTransitionThenTheYear2002Shows()
    {
        TForm2* s = open();
        QVERIFY(s->TransView1->Busy());
        QVERIFY(!s->ListBox1->isVisible());
        QVERIFY(!s->WB->isVisible());
        QVERIFY(!s->CB1->isVisible());
        QCOMPARE(s->ListBox1->count(), int(indexLines(Disc, "DATA\\2002\\2002.znt").size()));
        QVERIFY(loads(s, page("DATA/2002/htm/2002rj001.htm"), [] {}));
        QVERIFY(s->ListBox1->isVisible());
        QVERIFY(s->WB->isVisible() && s->Edit1->isVisible() && s->BULabel7->isVisible());
        QCOMPARE(s->BULabel7->fontColor(), TForm2::Mark);
        QVERIFY(!s->BULabel7->ColorChange);
        QVERIFY(s->BULabel3->ColorChange);
        QVERIFY(rowWidth(s) > 100);
    }

    // Beside GO, the full-text search: all five years, "year · title" rows
    // best first, the text around the words as the row's hint, the page
    // opened from a row; a year link leaves it. The index is built once, in
    // the background, into the user's cache.
    void fullTextSearchFindsArticlesOfAllYears()
    {
        QTemporaryDir cache;
        qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
        TForm2* s = open();
        QVERIFY(loads(s, page("DATA/2002/htm/2002rj001.htm"), [] {}));
        s->FullText->setChecked(true);
        s->Edit1->setText(QStringLiteral("Linux"));
        QTest::keyClick(s->Edit1, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(s->ListBox1->count() > 1, 20000);
        QSet<QString> years;
        for (int i = 0; i < s->ListBox1->count(); ++i) {
            const QString row = s->ListBox1->item(i)->text();
            QVERIFY2(row.contains(QStringLiteral(" · ")) && row.contains(QStringLiteral("Linux")), qPrintable(row));
            years.insert(row.left(4));
            QVERIFY(s->ListBox1->item(i)->data(Qt::ToolTipRole).toString().contains(QStringLiteral("【Linux】")));
        }
        QVERIFY(years.size() > 1);
        QVERIFY(m_boxes->shown.empty());
        // The chosen row's own page opens, of a year other than the one shown.
        int row = s->ListBox1->count() - 1;
        while (row > 0 && s->ListBox1->item(row)->text().startsWith(QStringLiteral("2002")))
            --row;
        const QString rowYear = s->ListBox1->item(row)->text().left(4);
        QVERIFY(rowYear != QStringLiteral("2002"));
        bool opened = false;
        const auto connection = QObject::connect(s->WB, &ArticleView::loadFinished, s, [&](bool ok) {
            opened = ok && s->WB->url().path().contains(QStringLiteral("/DATA/") + rowYear + '/', Qt::CaseInsensitive);
        });
        s->ListBox1->setCurrentRow(row);
        QTRY_VERIFY_WITH_TIMEOUT(opened, 15000);
        QObject::disconnect(connection);
        // Its year is the one marked now.
        for (TBULabel* year : { s->BULabel3, s->BULabel4, s->BULabel5, s->BULabel6, s->BULabel7 })
            QCOMPARE(year->isChecked(), year->text() == rowYear);
        // The query's words are marked in the page.
        int marks = 0;
        QTRY_VERIFY_WITH_TIMEOUT(
            (s->WB->runJavaScript(QStringLiteral("document.querySelectorAll('mark.discfront-found').length"),
                                 [&](const QVariant& v) { marks = v.toInt(); }),
             marks > 0),
            5000);
        // A link followed from it: the title is the article's, from its
        // year's index, not the page's file name.
        QString next;
        QTRY_VERIFY_WITH_TIMEOUT(
            (s->WB->runJavaScript(QStringLiteral("[...document.links].find(a => a.textContent === '下一篇').pathname"),
                                 [&](const QVariant& v) { next = v.toString(); }),
             !next.isEmpty()),
            5000);
        QVERIFY(loads(s, next, [s] { clickLinkText(s, QStringLiteral("下一篇")); }));
        QVERIFY2(s->windowTitle().startsWith(rowYear + QStringLiteral(" · ")), qPrintable(s->windowTitle()));
        QVERIFY2(!s->windowTitle().contains(QStringLiteral(".htm")), qPrintable(s->windowTitle()));
        QVERIFY(QDir(cache.path() + "/discfront").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() == 1);

        // A year link leaves full-text mode for that year's list.
        s->BULabel3Click(s->BULabel3);
        QVERIFY(!s->FullText->isChecked());
        QCOMPARE(s->ListBox1->count(), int(indexLines(Disc, "DATA\\1998\\1998.znt").size()));

        // A second screen finds the index made: the answer comes at once.
        m_screen.reset();
        s = open(); // on the article read last
        QTRY_VERIFY_WITH_TIMEOUT(s->ListBox1->isVisible(), 15000);
        s->FullText->setChecked(true);
        s->Edit1->setText(QStringLiteral("Linux"));
        s->BULabel1Click(s->BULabel1);
        QTRY_VERIFY_WITH_TIMEOUT(s->ListBox1->count() > 1, 2000);
        qunsetenv("XDG_CACHE_HOME");
    }

    // An index that cannot be written (a cache folder that cannot be made)
    // is said once; the box is cleared and the year's titles come back.
    void fullTextIndexThatCannotBeMadeLeavesTheTitles()
    {
        QTemporaryDir dir;
        writeFile(dir.path() + "/cache", "a file where the cache folder would be");
        qputenv("XDG_CACHE_HOME", (dir.path() + "/cache").toUtf8());
        TForm2* s = open();
        QTRY_VERIFY_WITH_TIMEOUT(s->ListBox1->isVisible(), 5000);
        const int titles = s->ListBox1->count();
        s->FullText->setChecked(true);
        s->Edit1->setText(QStringLiteral("Linux"));
        QTest::keyClick(s->Edit1, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(int(m_boxes->shown.size()), 1, 20000);
        QVERIFY2(m_boxes->shown.front().text.startsWith(QStringLiteral("无法建立全文索引")),
                 qPrintable(m_boxes->shown.front().text));
        QVERIFY(!s->FullText->isChecked());
        QCOMPARE(s->ListBox1->count(), titles);
        qunsetenv("XDG_CACHE_HOME");
    }

    // Once the list is there, the keys browse it: Down opens the next
    // title's page. After the search box, Tab reaches GO, the full-text box
    // and the close button.
    void theKeysGoToTheListOnceItIsShown()
    {
        TForm2* s = open();
        s->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s));
        QTRY_VERIFY_WITH_TIMEOUT(s->ListBox1->isVisible(), 5000);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(s->ListBox1));
        QVERIFY(loads(s, page("DATA/2002/htm/2002rj001.htm"), [] {}));
        QTest::keyClick(s->ListBox1, Qt::Key_Down);
        QTest::keyClick(s->ListBox1, Qt::Key_Down);
        const int row = s->ListBox1->currentRow();
        QVERIFY(row > 0);
        QTRY_COMPARE_WITH_TIMEOUT(
            s->WB->url().path(),
            page(QStringLiteral("DATA/2002/htm/2002rj%1.htm").arg(row + 1, 3, 10, QLatin1Char('0'))), 10000);
        s->Edit1->setFocus(Qt::TabFocusReason);
        for (QWidget* next : { static_cast<QWidget*>(s->BULabel1), static_cast<QWidget*>(s->FullText),
                               static_cast<QWidget*>(s->Recent), static_cast<QWidget*>(s->Bookmarks),
                               static_cast<QWidget*>(s->CB1) }) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
    }

    void yearsTitlesAndMarks()
    {
        TForm2* s = open();
        QTRY_VERIFY_WITH_TIMEOUT(s->ListBox1->isVisible(), 5000);
        s->BULabel4Click(s->BULabel4);
        QTRY_COMPARE(s->WB->url().path(), page("DATA/1999/htm/99rj001.htm"));
        QVERIFY(!s->BULabel4->ColorChange);
        for (TBULabel* other : { s->BULabel3, s->BULabel5, s->BULabel6, s->BULabel7 }) {
            QVERIFY(other->ColorChange);
            QCOMPARE(other->fontColor(), QColor(0, 0, 128));
        }
        // A title opens its page from the new year's folder.
        QVERIFY(loads(s, page("DATA/1999/htm/99rj003.htm"), [s] { s->ListBox1->setCurrentRow(2); }));
        // The same year again reloads it and returns to its first page.
        s->BULabel4Click(s->BULabel4);
        QTRY_COMPARE(s->WB->url().path(), page("DATA/1999/htm/99rj001.htm"));
        QVERIFY(!s->BULabel4->ColorChange);
    }

    void searchListsRaisedTitlesAndSaysWhenThereIsNothing()
    {
        TForm2* s = open();
        QTRY_VERIFY_WITH_TIMEOUT(s->ListBox1->isVisible(), 5000);
        const int all = s->ListBox1->count();
        const int extent = rowWidth(s);
        s->BULabel1Click(s->BULabel1);
        QCOMPARE(m_boxes->shown.size(), size_t(1));
        QCOMPARE(m_boxes->shown[0].text, QStringLiteral("请输入查询关键字！"));
        QCOMPARE(s->ListBox1->count(), all);

        s->Edit1->setText(QStringLiteral("linux"));
        QTest::keyClick(s->Edit1, Qt::Key_Return);
        QVERIFY(s->ListBox1->count() >= 1);
        QVERIFY(s->ListBox1->item(0)->text().contains(QStringLiteral("LINUX")));
        QCOMPARE(rowWidth(s), extent);
        // The raised title opens the page of its own line (the last row, so
        // that it is not the page already shown).
        const int row = s->ListBox1->count() - 1;
        const std::vector<std::string> lines = indexLines(Disc, "DATA\\2002\\2002.znt");
        const std::string& line = lines.at(archive::search(lines, "linux").lineIndex.at(row));
        const QString expected = page("DATA/2002/htm/" + QString::fromStdString(std::string(archive::ArchiveIndex::pageNameOf(line))) + ".htm");
        QVERIFY(expected != s->WB->url().path());
        QVERIFY(loads(s, expected, [s, row] { clickRow(s, row); }));

        s->Edit1->setText(QStringLiteral("##"));
        s->BULabel1Click(s->BULabel1);
        QCOMPARE(s->ListBox1->count(), all);

        s->Edit1->setText(QStringLiteral("no such words"));
        s->BULabel1Click(s->BULabel1);
        QCOMPARE(s->ListBox1->count(), 0);
        QCOMPARE(m_boxes->shown.back().text, QStringLiteral("没有找到相关内容！"));
    }

    void hintFollowsTheRowUnderThePointer()
    {
        TForm2* s = open();
        QTRY_VERIFY_WITH_TIMEOUT(s->ListBox1->isVisible(), 5000);
        s->Edit1->setText(QStringLiteral("linux"));
        s->BULabel1Click(s->BULabel1);
        const QRect first = s->ListBox1->visualItemRect(s->ListBox1->item(0));
        const QString hint = platform::plainHint(s->ListBox1->item(0)->text());
        s->ListBox1MouseMove(first.center());
        QCOMPARE(QToolTip::text(), hint);
        // Below the last row the hint stays.
        s->ListBox1MouseMove(QPoint(10, 400));
        QCOMPARE(QToolTip::text(), hint);
    }

    void closeButtonEndsTheScreen()
    {
        TForm2* s = open();
        QTRY_VERIFY_WITH_TIMEOUT(s->CB1->isVisible(), 5000);
        QCOMPARE(s->CB1->size(), QSize(25, 22));
        QTest::mouseClick(s->CB1, Qt::LeftButton, {}, QPoint(12, 11));
        QVERIFY(!s->isVisible());
    }

    void enterInTheSearchBoxSearchesOnceForItsOwnPress()
    {
        TForm2* s = open();
        QTRY_VERIFY_WITH_TIMEOUT(s->Edit1->isVisible(), 5000);
        s->Edit1->setFocus();
        // One Enter: one search, one message.
        QTest::keyClick(s->Edit1, Qt::Key_Return);
        QCOMPARE(m_boxes->shown.size(), size_t(1));
        // The release of the Enter that closed the message box reaches the
        // box without its press: no new search.
        sendKey(s->Edit1, QEvent::KeyRelease, false);
        QCOMPARE(m_boxes->shown.size(), size_t(1));
        // Held down: the auto-repeated releases do not search, the last does.
        sendKey(s->Edit1, QEvent::KeyPress, false);
        for (int i = 0; i < 3; ++i) {
            sendKey(s->Edit1, QEvent::KeyRelease, true);
            sendKey(s->Edit1, QEvent::KeyPress, true);
        }
        QCOMPARE(m_boxes->shown.size(), size_t(1));
        sendKey(s->Edit1, QEvent::KeyRelease, false);
        QCOMPARE(m_boxes->shown.size(), size_t(2));
        // A search with results shows nothing and runs once.
        s->Edit1->setText(QStringLiteral("linux"));
        QTest::keyClick(s->Edit1, Qt::Key_Enter);
        QCOMPARE(m_boxes->shown.size(), size_t(2));
        QVERIFY(s->ListBox1->count() >= 1);
    }

    void aChosenRowOpensItsOwnPageAndLinksIgnoreCase()
    {
        QTemporaryDir root;
        makeCaseMangledDisc(root.path());
        setApplicationFolder(root.path());
        TForm2* s = open();
        // Loaded means served: the disc holds HTM/2002RJ001.HTM.
        QVERIFY(loads(s, page("DATA/2002/htm/2002rj001.htm"), [] {}));
        // Not the first row, which is already shown: the page must change.
        QVERIFY(loads(s, page("DATA/2002/htm/2002rj005.htm"), [s] { s->ListBox1->setCurrentRow(4); }));
        // A link in lower case, and one that asks for a new window, clicked
        // as the reader clicks them.
        QVERIFY(loads(s, page("DATA/2002/htm/2002rj002.htm"), [s] { clickLink(s, "next"); }));
        QVERIFY(loads(s, page("DATA/2002/htm/2002RJ003.htm"), [s] { clickLink(s, "blank"); }));
        // A link into another year's folder: named by that year's index.
        QVERIFY(loads(s, page("DATA/1999/htm/99rj001.htm"), [s] { clickLink(s, "other"); }));
        QCOMPARE(s->windowTitle(), QStringLiteral("1999 · short — discfront"));
        setApplicationFolder(Disc);
    }

    void theListScrollsAsAListBoxDoes()
    {
        QTemporaryDir root;
        makeCaseMangledDisc(root.path());
        setApplicationFolder(root.path());
        TForm2* s = open();
        QTRY_VERIFY_WITH_TIMEOUT(s->ListBox1->isVisible(), 5000);
        // The extent is the widest row + 2, exactly.
        const QFontMetrics metrics(s->ListBox1->font());
        int widest = 0;
        for (int i = 0; i < s->ListBox1->count(); ++i)
            widest = std::max(widest, metrics.horizontalAdvance(s->ListBox1->item(i)->text()));
        QScrollBar* bar = s->ListBox1->horizontalScrollBar();
        QTRY_COMPARE(bar->maximum(), widest + 2 - s->ListBox1->viewport()->width());
        // One click on the arrow moves a few pixels.
        QCOMPARE(rowWidth(s), widest + 2);
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QVERIFY(bar->value() > 0 && bar->value() <= 16);
        bar->setValue(bar->maximum());
        s->ListBox1->scrollToBottom();
        // A year, or a search, starts at the top-left.
        s->BULabel4Click(s->BULabel4);
        QCOMPARE(bar->value(), 0);
        QCOMPARE(s->ListBox1->verticalScrollBar()->value(), 0);
        s->BULabel7Click(s->BULabel7);
        bar->setValue(bar->maximum());
        s->ListBox1->scrollToBottom();
        s->Edit1->setText(QStringLiteral("w"));
        s->BULabel1Click(s->BULabel1);
        QCOMPARE(bar->value(), 0);
        QCOMPARE(s->ListBox1->verticalScrollBar()->value(), 0);
        setApplicationFolder(Disc);
    }

    void aYearChosenFromTheKeyboardIsMarked()
    {
        TForm2* s = open();
        QTRY_VERIFY_WITH_TIMEOUT(s->BULabel3->isVisible(), 5000);
        QCursor::setPos(0, 0);
        s->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s));
        s->BULabel3->setFocus(Qt::TabFocusReason);
        QTest::keyClick(s->BULabel3, Qt::Key_Return);
        QTRY_VERIFY(s->WB->url().path().startsWith(page("DATA/1998/htm/"), Qt::CaseInsensitive));
        QCOMPARE(s->BULabel3->fontColor(), TForm2::Mark);
        QVERIFY(!s->BULabel3->ColorChange);
        QCOMPARE(s->BULabel7->fontColor(), QColor(0, 0, 128));
    }

    void escapeClosesTheScreenAsItsCloseButtonDoes()
    {
        TForm2* s = open();
        QTRY_VERIFY_WITH_TIMEOUT(s->CB1->isVisible(), 5000);
        QTest::keyClick(s->ListBox1, Qt::Key_Escape);
        QVERIFY(!s->isVisible());
    }

    // Ctrl+F opens the find bar over the page, its box taking the keys; what
    // is typed is found without regard to case and counted; Enter and the
    // buttons go on, Shift+Enter back, both round the ends; Esc closes the
    // bar, the next Esc the screen.
    void findInPage_data()
    {
        QTest::addColumn<int>("article");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("matches");
        // "第n篇文章" and "本刊以往的文章" in each of four paragraphs.
        QTest::newRow("Chinese") << 1 << QStringLiteral("文章") << 8;
        // The title and each paragraph name "Linux 初体验".
        QTest::newRow("English, any case") << 16 << QStringLiteral("LiNuX") << 5;
        QTest::newRow("nothing") << 1 << QStringLiteral("Linux") << 0;
    }

    void findInPage()
    {
        QFETCH(int, article);
        QFETCH(QString, text);
        QFETCH(int, matches);
        TForm2* s = openActive();
        QVERIFY(loads(s, page2002(1), [] {}));
        if (article != 1)
            QVERIFY(loads(s, page2002(article), [s, article] { clickRow(s, article - 1); }));
        QVERIFY(!s->Find->isVisible());
        QTest::keyClick(s->ListBox1, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(s->Find->isVisible());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(s->Find->Text));
        // Over the page's bottom, clear of the picture's controls below it.
        const QRect bar = s->Find->geometry();
        QVERIFY(s->WB->geometry().contains(bar));
        for (QWidget* control : std::initializer_list<QWidget*> { s->Edit1, s->BULabel1, s->FullText, s->CB1, s->Label1 })
            QVERIFY(!bar.intersects(control->geometry()));

        typeText(s->Find->Text, text);
        if (matches == 0) {
            QTRY_COMPARE_WITH_TIMEOUT(s->Find->Count->text(), QStringLiteral("无匹配"), 5000);
        } else {
            auto shown = [&](int active) { return QStringLiteral("%1/%2").arg(active).arg(matches); };
            QTRY_COMPARE_WITH_TIMEOUT(s->Find->Count->text(), shown(1), 5000);
            QTest::keyClick(s->Find->Text, Qt::Key_Return);
            QTRY_COMPARE(s->Find->Count->text(), shown(2));
            QTest::keyClick(s->Find->Text, Qt::Key_Return);
            QTRY_COMPARE(s->Find->Count->text(), shown(3));
            QTest::keyClick(s->Find->Text, Qt::Key_Return, Qt::ShiftModifier);
            QTRY_COMPARE(s->Find->Count->text(), shown(2));
            s->Find->Previous->click();
            QTRY_COMPARE(s->Find->Count->text(), shown(1));
            s->Find->Previous->click();
            QTRY_COMPARE(s->Find->Count->text(), shown(matches));
            s->Find->Next->click();
            QTRY_COMPARE(s->Find->Count->text(), shown(1));
        }
        QVERIFY(m_boxes->shown.empty());
        // The Enter keys stayed in the bar: the page shown is the same.
        QCOMPARE(s->WB->url().path(), page2002(article));

        QTest::keyClick(s->Find->Text, Qt::Key_Escape);
        QVERIFY(!s->Find->isVisible());
        QVERIFY(s->isVisible());
        QVERIFY(QApplication::focusWidget() && s->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!s->isVisible());
    }

    // Esc leaves the screen wherever the keys are, the page included (its
    // view takes every other key the page gets); an open find bar is closed
    // first, the screen by the next Esc.
    void escapeLeavesFromAnywhere_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("findBarOpen");
        for (const char* focus : { "list", "page", "search box", "full-text box", "close button", "year link" })
            QTest::newRow(focus) << QString::fromLatin1(focus) << false;
        QTest::newRow("page, find bar open") << QStringLiteral("page") << true;
        QTest::newRow("list, find bar open") << QStringLiteral("list") << true;
    }

    void escapeLeavesFromAnywhere()
    {
        QFETCH(QString, focus);
        QFETCH(bool, findBarOpen);
        TForm2* s = openActive();
        QVERIFY(loads(s, page2002(1), [] {}));
        const QHash<QString, QWidget*> controls {
            { "list", s->ListBox1 }, { "page", s->WB->pageWidget() }, { "search box", s->Edit1 },
            { "full-text box", s->FullText }, { "close button", s->CB1 }, { "year link", s->BULabel3 },
        };
        QWidget* control = controls.value(focus);
        control->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(control->hasFocus());
        // Keys as the window system delivers them: to the widget with the
        // focus.
        if (findBarOpen) {
            QTest::keyClick(s->windowHandle(), Qt::Key_F, Qt::ControlModifier);
            QVERIFY(s->Find->isVisible());
            control->setFocus(Qt::MouseFocusReason);
            QTRY_VERIFY(control->hasFocus());
        }
        QTest::keyClick(s->windowHandle(), Qt::Key_Escape);
        if (findBarOpen) {
            QVERIFY(!s->Find->isVisible());
            QVERIFY(s->isVisible());
            QTest::keyClick(s->windowHandle(), Qt::Key_Escape);
        }
        QVERIFY(!s->isVisible());
    }

    // The mouse's back and forward buttons over the page go back and forward,
    // on the page's own widget, which the web engine makes when it likes.
    void mouseButtonsGoBackAndForward()
    {
        TForm2* s = openActive();
        QVERIFY(loads(s, page2002(1), [] {}));
        QVERIFY(loads(s, page2002(2), [s] { s->WB->open(QStringLiteral("DATA/2002/htm/2002rj002.htm")); }));
        QWidget* page = s->WB->pageWidget();
        const QPoint middle = page->rect().center();
        QVERIFY(loads(s, page2002(1), [&] { QTest::mousePress(page, Qt::BackButton, Qt::NoModifier, middle); }));
        QVERIFY(loads(s, page2002(2), [&] { QTest::mousePress(page, Qt::ForwardButton, Qt::NoModifier, middle); }));
    }

    // The screen opens on the year's first page, loaded once; its row is the
    // chosen one, and the title names the article.
    void theFirstRowIsChosenAndTheTitleNamesTheArticle()
    {
        m_screen = std::make_unique<TForm2>();
        TForm2* s = m_screen.get();
        QCOMPARE(s->windowTitle(), QStringLiteral("电子期刊 — discfront"));
        QSignalSpy loaded(s->WB, &ArticleView::loadFinished);
        QSignalSpy settled(s, &TScreen::settled);
        s->show();
        QVERIFY(settled.wait(15000));
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(s->WB->url().path(), page2002(1));
        QCOMPARE(s->ListBox1->currentRow(), 0);
        QVERIFY(s->ListBox1->currentItem()->isSelected());
        QCOMPARE(s->windowTitle(), QStringLiteral("2002 · 硬件评测：笔记本电脑选购 — discfront"));
        // Another year: its first row, its first page, its title.
        QVERIFY(loads(s, page("DATA/1999/htm/99rj001.htm"), [s] { s->BULabel4Click(s->BULabel4); }));
        QCOMPARE(s->ListBox1->currentRow(), 0);
        QVERIFY(s->ListBox1->currentItem()->isSelected());
        QVERIFY2(s->windowTitle().startsWith(QStringLiteral("1999 · ") + s->ListBox1->item(0)->text()),
                 qPrintable(s->windowTitle()));
    }

    // After a search the first row is the chosen one, without opening it;
    // Enter opens it, in the search box (the same query again) or in the list.
    void enterAfterASearchOpensTheFirstRow_data()
    {
        QTest::addColumn<bool>("inTheList");
        QTest::newRow("in the search box") << false;
        QTest::newRow("in the list") << true;
    }

    void enterAfterASearchOpensTheFirstRow()
    {
        QFETCH(bool, inTheList);
        TForm2* s = open();
        QVERIFY(loads(s, page2002(1), [] {}));
        QSignalSpy loaded(s->WB, &ArticleView::loadFinished);
        s->Edit1->setFocus(Qt::OtherFocusReason);
        s->Edit1->setText(QStringLiteral("linux"));
        QTest::keyClick(s->Edit1, Qt::Key_Return);
        QVERIFY(m_boxes->shown.empty());
        QVERIFY(s->ListBox1->count() >= 1);
        QCOMPARE(s->ListBox1->currentRow(), 0);
        QVERIFY(s->ListBox1->currentItem()->isSelected());
        QCOMPARE(s->WB->url().path(), page2002(1));
        QCOMPARE(loaded.count(), 0);
        const std::vector<std::string> lines = indexLines(Disc, "DATA\\2002\\2002.znt");
        const std::string& line = lines.at(archive::search(lines, "linux").lineIndex.at(0));
        const QString expected = page("DATA/2002/htm/" + QString::fromStdString(std::string(archive::ArchiveIndex::pageNameOf(line))) + ".htm");
        QVERIFY(loads(s, expected, [s, inTheList] { QTest::keyClick(inTheList ? static_cast<QWidget*>(s->ListBox1) : s->Edit1, Qt::Key_Return); }));
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(s->windowTitle(), QStringLiteral("2002 · %1 — discfront")
                                       .arg(platform::fromGbk(QByteArray::fromStdString(std::string(archive::ArchiveIndex::titleOf(line))))));
        // Enter again on the page shown loads nothing more.
        QTest::keyClick(s->ListBox1, Qt::Key_Return);
        QCOMPARE(loaded.count(), 1);
    }

    // Down from the search box goes to the results, opening nothing.
    void downFromTheSearchBoxGoesToTheResults()
    {
        TForm2* s = openActive();
        QVERIFY(loads(s, page2002(1), [] {}));
        QSignalSpy loaded(s->WB, &ArticleView::loadFinished);
        s->Edit1->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), s->Edit1);
        s->Edit1->setText(QStringLiteral("linux"));
        QTest::keyClick(s->Edit1, Qt::Key_Return);
        QVERIFY(s->ListBox1->count() >= 1);
        QTest::keyClick(s->Edit1, Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), s->ListBox1);
        QCOMPARE(s->ListBox1->currentRow(), 0);
        QTest::qWait(100);
        QCOMPARE(loaded.count(), 0);
    }

    // A link followed in the page chooses its article's row when the list
    // holds it, and none when it does not; the title follows.
    void aLinkFollowedChoosesItsRow()
    {
        TForm2* s = openActive();
        QVERIFY(loads(s, page2002(1), [] {}));
        QVERIFY(loads(s, page2002(2), [s] { clickLinkText(s, QStringLiteral("下一篇")); }));
        QCOMPARE(s->ListBox1->currentRow(), 1);
        QVERIFY(s->ListBox1->currentItem()->isSelected());
        QCOMPARE(s->windowTitle(), QStringLiteral("2002 · %1 — discfront").arg(s->ListBox1->item(1)->text()));
        // Back, by the key: the first row again.
        QVERIFY(loads(s, page2002(1), [s] { QTest::keyClick(s->ListBox1, Qt::Key_Left, Qt::AltModifier); }));
        QCOMPARE(s->ListBox1->currentRow(), 0);
        QVERIFY(s->ListBox1->currentItem()->isSelected());
        // A list that does not hold the next article: no row is chosen, and
        // the title still names it.
        s->Edit1->setText(QStringLiteral("linux"));
        s->BULabel1Click(s->BULabel1);
        QVERIFY(loads(s, page2002(16), [s] { QTest::keyClick(s->ListBox1, Qt::Key_Return); }));
        QVERIFY(loads(s, page2002(17), [s] { clickLinkText(s, QStringLiteral("下一篇")); }));
        QVERIFY(s->ListBox1->selectedItems().isEmpty());
        QVERIFY2(s->windowTitle().startsWith(QStringLiteral("2002 · ")), qPrintable(s->windowTitle()));
        // A click on the row chosen before brings its page back.
        QVERIFY(loads(s, page2002(16), [s] { clickRow(s, 0); }));
        QVERIFY(s->ListBox1->currentItem()->isSelected());
    }

    // Ctrl+plus, Ctrl+minus and Ctrl+0 zoom the page and the list alike; the
    // zoom stays on other pages and is there the next time, for this disc
    // and no other.
    void zoomTakesTheListAlongAndIsKeptPerDisc()
    {
        const auto pageWidth = [](TForm2* s) {
            int width = 0;
            s->WB->runJavaScript(QStringLiteral("window.innerWidth"), [&width](const QVariant& v) { width = v.toInt(); });
            [[maybe_unused]] const bool answered = QTest::qWaitFor([&] { return width > 0; }, 5000);
            return width;
        };
        const auto rowHeight = [](TForm2* s) { return s->ListBox1->visualItemRect(s->ListBox1->item(0)).height(); };
        TForm2* s = openActive();
        QVERIFY(loads(s, page2002(1), [] {}));
        const int width = pageWidth(s);
        QCOMPARE(s->ListBox1->font().pixelSize(), 12);
        QCOMPARE(rowHeight(s), 16);
        QTest::keyClick(s->ListBox1, Qt::Key_Plus, Qt::ControlModifier);
        QTest::keyClick(s->ListBox1, Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(qRound(s->WB->zoomFactor() * 100), 121);
        QCOMPARE(s->ListBox1->font().pixelSize(), 15);
        QCOMPARE(rowHeight(s), 19);
        QTRY_VERIFY(pageWidth(s) < width * 0.85);
        // Wider letters, wider rows: the list scrolls to the widest.
        int widest = 0;
        for (int i = 0; i < s->ListBox1->count(); ++i)
            widest = std::max(widest, QFontMetrics(s->ListBox1->font()).horizontalAdvance(s->ListBox1->item(i)->text()));
        QCOMPARE(rowWidth(s), widest + 2);
        QVERIFY(loads(s, page2002(3), [s] { clickRow(s, 2); }));
        QTRY_VERIFY(pageWidth(s) < width * 0.85);
        // Ctrl and the wheel, over the page or the list, zoom both a step.
        for (QWidget* over : { s->WB->pageWidget(), s->ListBox1->viewport() }) {
            const double before = s->WB->zoomFactor();
            const QPointF at(over->width() / 2, over->height() / 2);
            QWheelEvent wheel(at, over->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(over, &wheel);
            QTest::qWait(300); // what the web engine would do of it on its own
            QCOMPARE(qRound(s->WB->zoomFactor() * 1000), qRound(before * 1100));
            QCOMPARE(s->ListBox1->font().pixelSize(), qRound(12 * s->WB->zoomFactor()));
        }
        QTest::keyClick(s->WB->pageWidget(), Qt::Key_Minus, Qt::ControlModifier);
        QTest::keyClick(s->WB->pageWidget(), Qt::Key_Minus, Qt::ControlModifier);
        QTest::qWait(300);
        QCOMPARE(qRound(s->WB->zoomFactor() * 100), 121);
        m_screen.reset();

        s = openActive();
        QVERIFY(loads(s, page2002(3), [] {}));
        QCOMPARE(qRound(s->WB->zoomFactor() * 100), 121);
        QCOMPARE(s->ListBox1->font().pixelSize(), 15);
        QTRY_VERIFY(pageWidth(s) < width * 0.85);
        m_screen.reset();

        // Another disc opens at its own zoom; this one's stays.
        QTemporaryDir root;
        makeCaseMangledDisc(root.path());
        setApplicationFolder(root.path());
        s = openActive();
        QVERIFY(loads(s, page2002(1), [] {}));
        QCOMPARE(s->WB->zoomFactor(), 1.0);
        QCOMPARE(s->ListBox1->font().pixelSize(), 12);
        m_screen.reset();
        setApplicationFolder(Disc);

        // Ctrl+0: the page and the list at their own size, the next time too;
        // the steps out and back are the size they were.
        s = openActive();
        QVERIFY(loads(s, page2002(3), [] {}));
        QTest::keyClick(s->ListBox1, Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(s->WB->zoomFactor(), 1.0);
        QCOMPARE(s->ListBox1->font().pixelSize(), 12);
        QCOMPARE(rowHeight(s), 16);
        QTest::keyClick(s->ListBox1, Qt::Key_Minus, Qt::ControlModifier);
        QVERIFY(s->ListBox1->font().pixelSize() < 12);
        QTest::keyClick(s->ListBox1, Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(s->WB->zoomFactor(), 1.0);
        QCOMPARE(s->ListBox1->font().pixelSize(), 12);
        m_screen.reset();
        s = openActive();
        QVERIFY(loads(s, page2002(3), [] {}));
        QCOMPARE(s->WB->zoomFactor(), 1.0);
        QTRY_COMPARE(pageWidth(s), width);
    }

    // Beside the years, "所有年份" widens the title search to every year's
    // index: each row with its year, the years in order, opening that
    // year's article, which names it and marks its year.
    void titleSearchOfAllYears()
    {
        TForm2* s = openActive();
        QVERIFY(loads(s, page2002(1), [] {}));
        QCOMPARE(s->AllYears->accessibleName(), QStringLiteral("所有年份"));
        QVERIFY(s->AllYears->focusPolicy() & Qt::TabFocus);
        QStringList expected;
        for (const disc::layout::Year& year : disc::layout::Years) {
            const archive::SearchResult found = archive::search(
                indexLines(Disc, QString::fromLatin1(year.index)), "OICQ");
            for (const std::string& row : found.rows)
                expected << QStringLiteral("%1 · %2").arg(year.year).arg(platform::fromGbk(QByteArray::fromStdString(row)));
        }
        QVERIFY(expected.size() > 2 && expected.first().left(4) != expected.last().left(4) && !expected.first().startsWith("2002"));
        s->AllYears->setFocus(Qt::TabFocusReason);
        QTest::keyClick(s->AllYears, Qt::Key_Space);
        QVERIFY(s->AllYears->isChecked());
        s->Edit1->setFocus(Qt::TabFocusReason);
        typeText(s->Edit1, QStringLiteral("oicq"));
        QTest::keyClick(s->Edit1, Qt::Key_Return);
        QStringList rows;
        for (int i = 0; i < s->ListBox1->count(); ++i)
            rows << s->ListBox1->item(i)->text();
        QCOMPARE(rows, expected);
        QCOMPARE(s->ListBox1->accessibleName(), QStringLiteral("所有年份的查找结果"));
        // Enter again opens the first row: another year's article.
        const QString first = s->ListBox1->rows().pageOf(0);
        QVERIFY(!first.startsWith(QStringLiteral("DATA\\2002")));
        QVERIFY(loads(s, page(QString(first).replace('\\', '/')), [s] { QTest::keyClick(s->Edit1, Qt::Key_Return); }));
        QCOMPARE(s->ListBox1->currentRow(), 0);
        QCOMPARE(s->windowTitle(), QStringLiteral("%1 — discfront").arg(expected.first()));
        const int year = expected.first().left(4).toInt();
        const TBULabel* links[] = { s->BULabel3, s->BULabel4, s->BULabel5, s->BULabel6, s->BULabel7 };
        QVERIFY(links[year - disc::layout::FirstYear]->isChecked() && !s->BULabel7->isChecked());
        // Unticked, the same query searches the year shown again.
        s->AllYears->setChecked(false);
        const archive::SearchResult own = archive::search(indexLines(Disc, "DATA\\2002\\2002.znt"), "OICQ");
        QCOMPARE(s->ListBox1->count(), int(own.rows.size()));
        QVERIFY(own.rows.empty() || !s->ListBox1->item(0)->text().startsWith(QStringLiteral("2002 · ")));
    }

    // The browser opens where the reader left it, in that article's year;
    // what was read is listed latest first, once each; an article gone
    // from the disc, or another disc, opens on 2002 again.
    void readingIsRememberedPerDisc()
    {
        QTemporaryDir copy;
        QVERIFY(QProcess::execute("cp", { "-r", Disc + "/.", copy.path() }) == 0);
        // Another disc than the demo disc (a disc is known by its content):
        // one of its menus differs.
        QFile menu(copy.filePath("pubcd/oem.brf"));
        QVERIFY(menu.open(QIODevice::Append) && menu.write("\r\n") == 2);
        menu.close();
        setApplicationFolder(copy.path());
        TForm2* s = open();
        QVERIFY(loads(s, page2002(1), [] {}));
        const QString article = page("DATA/2001/htm/rj003.htm");
        QVERIFY(loads(s, page("DATA/2001/htm/rj001.htm"), [s] { s->BULabel6Click(s->BULabel6); }));
        QVERIFY(loads(s, article, [s] { clickRow(s, 2); }));
        const QString title = s->ListBox1->item(2)->text();
        m_screen.reset();

        s = open();
        QVERIFY(loads(s, article, [] {}));
        QVERIFY(s->BULabel6->isChecked() && !s->BULabel7->isChecked());
        QCOMPARE(s->BULabel6->fontColor(), TForm2::Mark);
        QCOMPARE(s->ListBox1->currentRow(), 2);
        QVERIFY(s->ListBox1->currentItem()->isSelected());
        QCOMPARE(s->windowTitle(), QStringLiteral("2001 · %1 — discfront").arg(title));
        s->Recent->click();
        QStringList rows;
        for (int i = 0; i < s->ListBox1->count(); ++i)
            rows << s->ListBox1->item(i)->text();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0], QStringLiteral("2001 · ") + title);
        QVERIFY(rows[1].startsWith(QStringLiteral("2001 · ")) && rows[2].startsWith(QStringLiteral("2002 · ")));
        // A row of the list opens its article, chosen by the keys as by a click.
        QVERIFY(loads(s, page2002(1), [s] { QTest::keyClick(s->ListBox1, Qt::Key_End); }));
        QVERIFY(loads(s, article, [s] { clickRow(s, 0); }));
        m_screen.reset();

        // Gone from the disc: the browser opens as it always did.
        QVERIFY(QFile::remove(copy.filePath("DATA/2001/htm/rj003.htm")));
        s = open();
        QVERIFY(loads(s, page2002(1), [] {}));
        QVERIFY(s->BULabel7->isChecked());
        m_screen.reset();
        // Another disc remembers nothing of this one.
        setApplicationFolder(Disc);
        s = open();
        QVERIFY(loads(s, page2002(1), [] {}));
        s->Recent->click();
        QCOMPARE(s->ListBox1->count(), 1); // the page it opened on
        QVERIFY(s->ListBox1->item(0)->text().startsWith(QStringLiteral("2002 · ")));
    }

    // Ctrl+D keeps the article shown (again: lets it go); the list of kept
    // articles opens them, and Delete lets the chosen one go. They are
    // there the next time.
    void bookmarks()
    {
        TForm2* s = openActive();
        QVERIFY(loads(s, page2002(1), [] {}));
        QTest::keyClick(s->WB->pageWidget(), Qt::Key_D, Qt::ControlModifier);
        QVERIFY(loads(s, page2002(3), [s] { clickRow(s, 2); }));
        QTest::keyClick(s->ListBox1, Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(s->BookmarkAction->text(), QStringLiteral("移出收藏"));
        const QString third = QStringLiteral("2002 · ") + s->ListBox1->item(2)->text();
        s->Bookmarks->click();
        QCOMPARE(s->ListBox1->count(), 2);
        QCOMPARE(s->ListBox1->item(1)->text(), third);
        QCOMPARE(s->ListBox1->currentRow(), 1); // the article shown
        QVERIFY(loads(s, page2002(1), [s] { clickRow(s, 0); }));
        QCOMPARE(s->BookmarkAction->text(), QStringLiteral("移出收藏"));
        QTest::keyClick(s->ListBox1, Qt::Key_Delete);
        QCOMPARE(s->ListBox1->count(), 1);
        QCOMPARE(s->ListBox1->item(0)->text(), third);
        m_screen.reset();

        s = openActive();
        QVERIFY(loads(s, page2002(1), [] {})); // the last read
        s->Bookmarks->click();
        QCOMPARE(s->ListBox1->count(), 1);
        QCOMPARE(s->ListBox1->item(0)->text(), third);
        // Again on a kept article: it is let go; the list says there is none.
        QVERIFY(loads(s, page2002(3), [s] { clickRow(s, 0); }));
        QTest::keyClick(s->ListBox1, Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(s->ListBox1->count(), 1);
        QVERIFY(s->ListBox1->selectedItems().isEmpty()); // a note, not a row
        QCOMPARE(ReadingLog(applicationDisc()).bookmarks().size(), 0);
    }

    // Ctrl+Shift+S, from the page: the file dialog proposes the title, and
    // the PDF written holds the article's text. Ctrl+P shows the printer
    // dialog; once it is gone the screen's keys work again.
    void saveAsPdfAndPrint()
    {
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        TForm2* s = openActive();
        QVERIFY(loads(s, page2002(1), [] {}));
        QTest::keyClick(s->WB->pageWidget(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QFileDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = s->findChild<QFileDialog*>()) && dialog->isVisible());
        QCOMPARE(QFileInfo(dialog->selectedFiles().value(0)).fileName(), QStringLiteral("硬件评测：笔记本电脑选购.pdf"));
        QTemporaryDir out;
        const QString file = out.filePath("article.pdf");
        dialog->selectFile(file);
        static_cast<QDialog*>(dialog)->accept(); // as its Save button does
        QTRY_VERIFY_WITH_TIMEOUT(s->Notice->isVisible(), 15000);
        QCOMPARE(s->Notice->text(), QStringLiteral("已保存到 article.pdf"));
        const QString words = pdfText(file);
        QVERIFY2(words.contains(QStringLiteral("硬件评测：笔记本电脑选购")), qPrintable(words.left(200)));
        QVERIFY(words.contains(QStringLiteral("2002年合订本中的第1篇文章")));

        QTRY_VERIFY(s->isActiveWindow());
        QTest::keyClick(s->ListBox1, Qt::Key_P, Qt::ControlModifier);
        QPrintDialog* print = nullptr;
        QTRY_VERIFY((print = s->findChild<QPrintDialog*>()) && print->isVisible());
        print->reject();
        QTRY_VERIFY(s->isActiveWindow());
        QTest::keyClick(s->ListBox1, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(s->Find->isVisible());
    }

    // Printed to a PDF file (the print dialog's "print to file"), the page
    // keeps its text, as "save as PDF" does; a short word names the file,
    // to the eye and to a screen reader.
    void printToAFileKeepsTheText()
    {
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        TForm2* s = openActive();
        QVERIFY(loads(s, page2002(1), [] {}));
        QTemporaryDir out;
        const QString file = out.filePath("printed.pdf");
        QTest::keyClick(s->ListBox1, Qt::Key_P, Qt::ControlModifier);
        QPrintDialog* print = nullptr;
        QTRY_VERIFY((print = s->findChild<QPrintDialog*>()) && print->isVisible());
        choosePrintToFile(print, file);
        print->accept(); // as its Print button does
        QTRY_VERIFY_WITH_TIMEOUT(s->Notice->isVisible(), 15000);
        const QString words = pdfText(file);
        QVERIFY2(words.contains(QStringLiteral("2002年合订本中的第1篇文章")), qPrintable(words.left(200)));
        QCOMPARE(s->Notice->text(), QStringLiteral("已保存到 printed.pdf"));
        // What a screen reader reads of it.
        QAccessibleInterface* notice = QAccessible::queryAccessibleInterface(s->Notice);
        QCOMPARE(notice->text(QAccessible::Name), s->Notice->text());
        QCOMPARE(notice->text(QAccessible::Description), QDir::toNativeSeparators(file));
        QVERIFY(m_boxes->shown.empty());
        // A file that cannot be written: a message says so, no word of saving.
        s->Notice->hide();
        QVERIFY(s->isActiveWindow() || (s->activateWindow(), QTest::qWaitForWindowActive(s)));
        QTest::keyClick(s->ListBox1, Qt::Key_P, Qt::ControlModifier);
        QTRY_VERIFY((print = s->findChild<QPrintDialog*>()) && print->isVisible());
        choosePrintToFile(print, out.filePath("no/such/folder/printed.pdf"));
        print->accept();
        QTRY_VERIFY_WITH_TIMEOUT(!m_boxes->shown.empty(), 15000);
        QVERIFY2(m_boxes->shown.back().text.contains(QStringLiteral("无法保存 PDF 文件")), qPrintable(m_boxes->shown.back().text));
        QVERIFY(!s->Notice->isVisible());
    }

    // The screen closed while its article is still being written as a PDF
    // (Esc at once after saving): the PDF is finished all the same, and the
    // page goes once it is.
    void closingWhileAPdfIsWrittenKeepsThePdf()
    {
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        TForm2* s = openActive();
        QVERIFY(loads(s, page2002(1), [] {}));
        QTemporaryDir out;
        const QString file = out.filePath("article.pdf");
        s->WB->printToPdf(file, [](bool) {});
        m_screen.reset();
        const auto pages = [] {
            const QWidgetList all = QApplication::allWidgets();
            return std::count_if(all.begin(), all.end(), [](QWidget* w) { return w->inherits("QWebEngineView"); });
        };
        QTRY_COMPARE_WITH_TIMEOUT(pages(), 0, 15000);
        QVERIFY(pdfText(file).contains(QStringLiteral("2002年合订本中的第1篇文章")));
    }

    // The page's context menu: copying, back and forward, and the screen's
    // own commands; not what does nothing on a disc's page.
    void contextMenuOffersWhatWorks()
    {
        TForm2* s = openActive();
        QVERIFY(loads(s, page2002(1), [] {}));
        if (!s->WB->hasWebEngine())
            QSKIP("the web engine is not there");
        QMenu* menu = nullptr;
        // On a link; the engine asks for the menu once it has seen the click.
        clickFound(s, QStringLiteral("document.links[0]"), Qt::RightButton);
        QTRY_VERIFY((menu = s->findChild<QMenu*>()) && menu->isVisible());
        // The engine's own, by their texts (this test installs no
        // translations): nothing else of the engine's is offered.
        const QStringList kept { "Back", "Forward", "&Copy", "Copy link address", "Copy Image", "Select &All", "Select all" };
        QStringList offered;
        for (QAction* a : menu->actions()) {
            if (a == s->BookmarkAction || a == s->PdfAction || a == s->PrintAction || a->isSeparator())
                continue;
            offered << a->text();
        }
        for (const QString& text : offered)
            QVERIFY2(kept.contains(text), qPrintable(offered.join(", ")));
        QVERIFY2(offered.contains("Copy link address"), qPrintable(offered.join(", ")));
        // Select All on the article, which the engine offers only in text fields.
        QVERIFY2(offered.contains("Select &All") || offered.contains("Select all"), qPrintable(offered.join(", ")));
        for (QAction* ours : { s->BookmarkAction, s->PdfAction, s->PrintAction })
            QVERIFY(menu->actions().contains(ours));
        QVERIFY(!menu->actions().first()->isSeparator() && !menu->actions().last()->isSeparator());
        menu->close();
    }

    // The page shows that it has the keys, by a ring of two tones at its
    // edge (gone when they leave it); a link reached by Tab, by a ring of
    // its own that the page's style cannot take away.
    void thePageAndItsLinksShowTheFocus()
    {
        TForm2* s = openActive();
        QVERIFY(loads(s, page2002(1), [] {}));
        auto edge = [s] {
            const QPoint corner = s->WB->mapToGlobal(QPoint(0, s->WB->height() / 2));
            const QImage shot = s->screen()->grabWindow(0, corner.x(), corner.y(), 2, 1).toImage();
            return QSet<QRgb> { shot.pixel(0, 0) | 0xff000000u, shot.pixel(1, 0) | 0xff000000u };
        };
        const QSet<QRgb> ring { qRgb(0, 0, 0), qRgb(255, 255, 255) };
        QVERIFY(edge() != ring);
        s->ListBox1->setFocus(Qt::TabFocusReason);
        QTest::keyClick(s->ListBox1, Qt::Key_Tab);
        QTRY_COMPARE(edge(), ring);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // (Answers may come after the test: they write where it cannot end.)
        const auto focused = std::make_shared<QString>();
        QTRY_VERIFY((s->WB->runJavaScript(QStringLiteral("(e => e.tagName + ' ' + getComputedStyle(e).outlineStyle)(document.activeElement)"),
                                          [focused](const QVariant& v) { *focused = v.toString(); }),
                     *focused == QLatin1String("A solid")));
        s->Edit1->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(edge() != ring);
    }

    // Tab leaves the page after its last link for the search box, and
    // Shift+Tab comes back into it, wherever the web engine put the widget
    // that takes the page's keys: it makes that widget when it needs one,
    // and Qt puts a late one at the end of the window's focus chain.
    void tabLeavesThePageForTheSearchBox()
    {
        TForm2* s = openActive();
        QVERIFY(loads(s, page2002(1), [] {}));
        QWidget::setTabOrder(s->BULabel7, s->WB->pageWidget());
        const auto inPage = [s] { return s->WB->isAncestorOf(QApplication::focusWidget()); };
        const auto active = [s] {
            const auto link = std::make_shared<int>(-2);
            s->WB->runJavaScript(QStringLiteral("Array.prototype.indexOf.call(document.links, document.activeElement)"),
                                 [link](const QVariant& v) { *link = v.toInt(); });
            QTest::qWaitFor([link] { return *link != -2; }, 2000);
            return *link;
        };
        s->ListBox1->setFocus(Qt::TabFocusReason);
        QTest::keyClick(s->ListBox1, Qt::Key_Tab);
        QTRY_VERIFY(inPage());
        for (int tabs = 0; tabs < 10 && inPage(); ++tabs) {
            const int before = active();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTRY_VERIFY(!inPage() || active() != before);
        }
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(s->Edit1));
        QTest::keyClick(s->Edit1, Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_VERIFY(inPage());
    }

    // What was read is the user's file, which anything may have written: it
    // is taken within bounds, and a broken one is as nothing read.
    void readingLogTakesItsFileWithinBounds_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("recent");
        QTest::addColumn<int>("bookmarks");
        auto entries = [](int n, const QByteArray& page) {
            QByteArray list;
            for (int i = 0; i < n; ++i)
                list += (i ? "," : "") + QByteArray("{\"page\":\"") + page + QByteArray::number(i) + "\",\"year\":2001,\"title\":\"t\"}";
            return '[' + list + ']';
        };
        QTest::newRow("not JSON") << QByteArray("{\"recent\": [") << 0 << 0;
        QTest::newRow("not lists") << QByteArray("{\"recent\": 5, \"bookmarks\": \"x\"}") << 0 << 0;
        QTest::newRow("more than kept") << "{\"recent\":" + entries(80, "p") + ",\"bookmarks\":" + entries(2100, "p") + "}"
                                        << int(ReadingLog::MostRecent) << int(ReadingLog::MostBookmarks);
        QTest::newRow("no page") << "{\"recent\":" + entries(3, "").replace("\"page\":\"0\"", "\"page\":\"\"") + "}" << 2 << 0;
        QTest::newRow("too large") << "{\"recent\":" + entries(3, "p") + "}" + QByteArray(5 << 20, ' ') << 0 << 0;
    }

    void readingLogTakesItsFileWithinBounds()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, recent);
        QFETCH(int, bookmarks);
        const std::string identity = "a disc of this test";
        writeFile(ReadingLog(identity).file(), file);
        ReadingLog log(identity);
        QCOMPARE(log.recent().size(), recent);
        QCOMPARE(log.bookmarks().size(), bookmarks);
        // Reading goes on, and is kept.
        log.read({ QStringLiteral("DATA/2001/htm/rj001.htm"), 2001, QStringLiteral("t") });
        QCOMPARE(ReadingLog(identity).recent().value(0).page, QStringLiteral("DATA/2001/htm/rj001.htm"));
    }

    void aMissingIndexStillLeavesAWayOut()
    {
        QTemporaryDir empty;
        setApplicationFolder(empty.path());
        TForm2* s = open();
        QCOMPARE(m_boxes->shown.size(), size_t(1));
        QVERIFY(m_boxes->shown[0].text.startsWith("Cannot open file"));
        QVERIFY(m_boxes->shown[0].text.contains("2002.znt"));
        QVERIFY(s->CB1->isVisible());
        // A year that cannot be read: the error reaches the general handler.
        QVERIFY_THROWS_EXCEPTION(std::exception, s->BULabel3Click(s->BULabel3));
        setApplicationFolder(Disc);
    }
};

QTEST_MAIN(ArchiveScreenTest)
#include "ArchiveScreenTest.moc"
