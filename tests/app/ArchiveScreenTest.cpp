#include "app/AppFolder.h"
#include "app/TForm2.h"
#include "platform/MessageBoxes.h"

#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

namespace {

const QString Disc = QStringLiteral(DEMO_DISC_DIR);

QString page(const QString& relative) { return QUrl::fromLocalFile(Disc + '/' + relative).toString(); }

} // namespace

class ArchiveScreenTest : public QObject {
    Q_OBJECT

    platform::ScriptedMessageBoxes* m_boxes = nullptr;
    std::unique_ptr<TForm2> m_screen;

    TForm2* open()
    {
        m_screen = std::make_unique<TForm2>();
        m_screen->show();
        QTest::qWaitForWindowExposed(m_screen.get());
        return m_screen.get();
    }

    // Runs the action and waits until the web view has loaded `url` for it.
    static bool loads(TForm2* s, const QString& url, const std::function<void()>& action)
    {
        bool done = false;
        const auto connection = QObject::connect(s->WB, &QWebEngineView::loadFinished, s, [&](bool ok) {
            done = done || (ok && s->WB->url().toString() == url);
        });
        action();
        for (int i = 0; i < 300 && !done; ++i)
            QTest::qWait(50);
        QObject::disconnect(connection);
        return done;
    }

private slots:
    void initTestCase()
    {
        QCursor::setPos(0, 0);
        setApplicationFolder(Disc);
    }

    void init()
    {
        auto boxes = std::make_unique<platform::ScriptedMessageBoxes>();
        m_boxes = boxes.get();
        platform::MessageBoxes::install(std::move(boxes));
    }

    void cleanup() { m_screen.reset(); }

    void controlsWaitForTheTransitionThenTheYear2002Shows()
    {
        TForm2* s = open();
        QVERIFY(s->TransView1->Busy());
        QVERIFY(!s->ListBox1->isVisible());
        QVERIFY(!s->WB->isVisible());
        QVERIFY(!s->CB1->isVisible());
        QCOMPARE(s->ListBox1->count(), int(s->index().lines().size()));
        QVERIFY(loads(s, page("DATA/2002/htm/2002rj001.htm"), [] {}));
        QVERIFY(s->ListBox1->isVisible());
        QVERIFY(s->WB->isVisible() && s->Edit1->isVisible() && s->BULabel7->isVisible());
        QCOMPARE(s->BULabel7->fontColor(), TForm2::Mark);
        QVERIFY(!s->BULabel7->ColorChange);
        QVERIFY(s->BULabel3->ColorChange);
        QCOMPARE(s->horizontalExtent() > 100, true);
    }

    void yearsTitlesAndMarks()
    {
        TForm2* s = open();
        QTRY_VERIFY_WITH_TIMEOUT(s->ListBox1->isVisible(), 5000);
        s->BULabel4Click(s->BULabel4);
        QCOMPARE(s->currentPageFolder(), QStringLiteral("DATA\\1999\\htm\\"));
        QTRY_COMPARE(s->WB->url().toString(), page("DATA/1999/htm/99rj001.htm"));
        QVERIFY(!s->BULabel4->ColorChange);
        for (TBULabel* other : { s->BULabel3, s->BULabel5, s->BULabel6, s->BULabel7 }) {
            QVERIFY(other->ColorChange);
            QCOMPARE(other->fontColor(), QColor(0, 0, 128));
        }
        // A title opens its page from the new year's folder.
        QVERIFY(loads(s, page("DATA/1999/htm/99rj003.htm"), [s] { s->ListBox1->setCurrentRow(2); }));
        // The same year again reloads it and returns to its first page.
        s->BULabel4Click(s->BULabel4);
        QTRY_COMPARE(s->WB->url().toString(), page("DATA/1999/htm/99rj001.htm"));
        QVERIFY(!s->BULabel4->ColorChange);
    }

    void searchListsRaisedTitlesAndSaysWhenThereIsNothing()
    {
        TForm2* s = open();
        QTRY_VERIFY_WITH_TIMEOUT(s->ListBox1->isVisible(), 5000);
        const int all = s->ListBox1->count();
        const int extent = s->horizontalExtent();
        s->BULabel1Click(s->BULabel1);
        QCOMPARE(m_boxes->shown.size(), size_t(1));
        QCOMPARE(m_boxes->shown[0].text, QStringLiteral("请输入查询关键字！"));
        QCOMPARE(s->ListBox1->count(), all);

        s->Edit1->setText(QStringLiteral("linux"));
        QTest::keyClick(s->Edit1, Qt::Key_Return);
        QVERIFY(s->ListBox1->count() >= 1);
        QVERIFY(s->ListBox1->item(0)->text().contains(QStringLiteral("LINUX")));
        QCOMPARE(s->horizontalExtent(), extent);
        // The raised title opens the same page as the stored one.
        s->ListBox1->setCurrentRow(0);
        QTRY_VERIFY(s->WB->url().toString().endsWith(".htm"));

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
        s->ListBox1MouseMove(first.center());
        QCOMPARE(s->listHint(), s->ListBox1->item(0)->text());
        // Below the last row the hint stays.
        s->ListBox1MouseMove(QPoint(10, 400));
        QCOMPARE(s->listHint(), s->ListBox1->item(0)->text());
    }

    void closeButtonEndsTheScreen()
    {
        TForm2* s = open();
        QTRY_VERIFY_WITH_TIMEOUT(s->CB1->isVisible(), 5000);
        QCOMPARE(s->CB1->size(), QSize(25, 22));
        QTest::mouseClick(s->CB1, Qt::LeftButton, {}, QPoint(12, 11));
        QVERIFY(!s->isVisible());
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
        setApplicationFolder(Disc);
        // A year that cannot be read: the error reaches the general handler.
        QVERIFY_THROWS_EXCEPTION(std::exception, s->BULabel3Click(s->BULabel3));
    }
};

QTEST_MAIN(ArchiveScreenTest)
#include "ArchiveScreenTest.moc"
