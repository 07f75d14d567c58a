#include "app/AppDisc.h"
#include "app/TForm4.h"
#include "platform/desktop/MessageBoxes.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/RecordingOpener.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class GamesScreenTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    QString m_disc;
    std::unique_ptr<RecordingOpener> m_opener;

    QStringList opened() const { return m_opener->opened(); }

private slots:
    void initTestCase()
    {
        QCursor::setPos(0, 0);
        // A disc of our own: the demo disc with one description missing.
        m_disc = m_home.filePath("disc");
        QCOMPARE(QProcess::execute("cp", { "-r", QStringLiteral(DEMO_DISC_DIR), m_disc }), 0);
        QVERIFY(QFile::remove(m_disc + "/sgame/pp/ttpro.txt"));
        setApplicationFolder(m_disc);
        m_opener = std::make_unique<RecordingOpener>(m_home.path());
        platform::MessageBoxes::install(std::make_unique<ScriptedMessageBoxes>());
    }

    void init() { m_opener->clear(); }

    void nothingIsUsableUntilTheTransitionCompletes()
    {
        TForm4 screen;
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QVERIFY(screen.TransView1->Busy());
        for (QWidget* w : { (QWidget*)screen.BULabel1, (QWidget*)screen.BULabel19, (QWidget*)screen.BULabel20,
                            (QWidget*)screen.Memo1, (QWidget*)screen.Image1, (QWidget*)screen.Label1 })
            QVERIFY(!w->isVisible());
        // The first game is already loaded behind the curtain.
        QVERIFY(screen.Memo1->toPlainText().startsWith(QStringLiteral("宇宙巡航机")));
        QTRY_VERIFY_WITH_TIMEOUT(screen.BULabel20->isVisible(), 5000);
        QVERIFY(screen.Image1->isVisible());
        QVERIFY(screen.Memo1->isReadOnly());
        QCOMPARE(screen.Image1->geometry(), QRect(442, 223, 228, 137));
        QTest::mouseClick(screen.BULabel20, Qt::LeftButton);
        QVERIFY(!screen.isVisible());
    }

    void installRunStartsTheChosenGame()
    {
        TForm4 screen;
        screen.show();
        QTRY_VERIFY_WITH_TIMEOUT(screen.BULabel19->isVisible(), 5000);
        screen.BULabel19Click(screen.BULabel19);
        QTRY_COMPARE(opened(), QStringList { m_disc + "/sgame/plan/intensityshr.exe" });

        screen.BULabel13Click(screen.BULabel13);
        QVERIFY(screen.Memo1->toPlainText().startsWith(QStringLiteral("保龄球")));
        screen.Memo1->setPlainText("changed");
        screen.BULabel13Click(screen.BULabel13); // again: reloaded
        QVERIFY(screen.Memo1->toPlainText().startsWith(QStringLiteral("保龄球")));

        // A missing description keeps the text, yet the new game is chosen.
        QVERIFY_THROWS_EXCEPTION(std::exception, screen.BULabel2Click(screen.BULabel2));
        QVERIFY(screen.Memo1->toPlainText().startsWith(QStringLiteral("保龄球")));
        screen.BULabel19Click(screen.BULabel19);
        screen.BULabel19Click(screen.BULabel19);
        QTRY_COMPARE(opened().count(m_disc + "/sgame/pp/ttpro.exe"), 2);
    }

    void keyboardReachesTheLinks()
    {
        TForm4 screen;
        screen.show();
        QTRY_VERIFY_WITH_TIMEOUT(screen.BULabel14->isVisible(), 5000);
        screen.activateWindow();
        screen.BULabel14->setFocus(Qt::TabFocusReason);
        QTest::keyClick(screen.BULabel14, Qt::Key_Return);
        QVERIFY(screen.Memo1->toPlainText().startsWith(QStringLiteral("松鼠高尔夫")));
        QVERIFY(screen.BULabel14->focusPolicy() & Qt::TabFocus);
    }
};

QTEST_MAIN(GamesScreenTest)
#include "GamesScreenTest.moc"
