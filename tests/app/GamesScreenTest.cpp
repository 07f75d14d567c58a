/*
 * Drives the games screen (TForm4) against a private copy of the demo disc, changed so that one
 * description file is gone and two game executables hold nothing but a minimal Windows PE header.
 * initTestCase builds that disc, points the application at it, and installs a RecordingOpener and
 * scripted message boxes, so the tests see what the screen would launch or ask without anything
 * being started. init empties the opener's record before each test, so opened() shows only that
 * test's launches. The tests cover the reveal once the transition ends, choosing and running
 * games, and keyboard focus.
 */
#include "app/AppDisc.h"
#include "app/TForm4.h"
#include "platform/desktop/MessageBoxes.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/RecordingOpener.h"

#include <QApplication>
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
    // Path of the altered disc inside m_home; it goes away with the temporary directory.
    QString m_disc;
    // Created in initTestCase once the disc exists; init and opened() dereference it, so they
    // depend on initTestCase having run first.
    std::unique_ptr<RecordingOpener> m_opener;

    QStringList opened() const { return m_opener->opened(); }

private slots:
    void initTestCase()
    {
        QCursor::setPos(0, 0);
        // A disc of our own: the demo disc with one description missing, and
        // two games that are Windows programs by their headers.
        m_disc = m_home.filePath("disc");
        // The demo disc is copied so the changes below leave it as it is; a non-zero cp status
        // fails the whole setup.
        QCOMPARE(QProcess::execute("cp", { "-r", QStringLiteral(DEMO_DISC_DIR), m_disc }), 0);
        // Without this file, choosing its game throws in installRunStartsTheChosenGame, which that
        // test expects.
        QVERIFY(QFile::remove(m_disc + "/sgame/pp/ttpro.txt"));
        for (const char* game : { "/sgame/plan/intensityshr.exe", "/sgame/pp/ttpro.exe" }) {
            // Zero-filled, so every header field not written below reads as zero.
            QByteArray header(256, '\0');
            header.replace(0, 2, "MZ");
            // The DOS header's field at 0x3C gives the offset of the PE signature, which the next
            // line writes at 0x40.
            header[0x3C] = 0x40;
            header.replace(0x40, 6, QByteArray("PE\0\0\x4c\x01", 6)); // 32-bit x86
            QFile file(m_disc + game);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // Truncate leaves the file holding only these 256 bytes, so a check of the
            // executable's kind finds a Windows program.
            file.write(header);
        }
        setApplicationFolder(m_disc);
        m_opener = std::make_unique<RecordingOpener>(m_home.path());
        platform::MessageBoxes::install(std::make_unique<ScriptedMessageBoxes>());
    }

    // Tests count the launches they cause, such as the two runs of ttpro.exe, so records from an
    // earlier test must not carry over.
    void init() { m_opener->clear(); }

    void nothingIsUsableUntilTheTransitionCompletes()
    {
        TForm4 screen;
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // Right after exposure the transition is still running; the hidden-widget checks below
        // depend on catching it midway.
        QVERIFY(screen.TransView1->Busy());
        for (QWidget* w : { (QWidget*)screen.BULabel1, (QWidget*)screen.BULabel19, (QWidget*)screen.BULabel20,
                            (QWidget*)screen.Memo1, (QWidget*)screen.Image1, (QWidget*)screen.Label1 })
            QVERIFY(!w->isVisible());
        // The first game is already loaded behind the curtain.
        QVERIFY(screen.Memo1->toPlainText().startsWith(QStringLiteral("宇宙巡航机")));
        // Allows up to 5 s for the transition to end and reveal the controls.
        QTRY_VERIFY_WITH_TIMEOUT(screen.BULabel20->isVisible(), 5000);
        QVERIFY(screen.Image1->isVisible());
        QVERIFY(screen.Memo1->isReadOnly());
        // Not full screen, so the picture keeps its design-size rectangle at scale 1.
        QCOMPARE(screen.Image1->geometry(), QRect(442, 223, 228, 137));
        QTest::mouseClick(screen.BULabel20, Qt::LeftButton);
        QVERIFY(!screen.isVisible());
    }

    void installRunStartsTheChosenGame()
    {
        TForm4 screen;
        screen.show();
        QTRY_VERIFY_WITH_TIMEOUT(screen.BULabel19->isVisible(), 5000);
        // The handler is called directly, as a click would call it; the game chosen when the
        // screen opens is the one run.
        screen.BULabel19Click(screen.BULabel19);
        // With Wine, from the disc as drive D:.
        QTRY_COMPARE(opened(), QStringList { "wine D:\\sgame\\plan\\intensityshr.exe" });

        screen.BULabel13Click(screen.BULabel13);
        QVERIFY(screen.Memo1->toPlainText().startsWith(QStringLiteral("保龄球")));
        screen.Memo1->setPlainText("changed");
        // Choosing the already chosen game reloads its description, replacing the edited text.
        screen.BULabel13Click(screen.BULabel13); // again: reloaded
        QVERIFY(screen.Memo1->toPlainText().startsWith(QStringLiteral("保龄球")));

        // A missing description keeps the text, yet the new game is chosen.
        QVERIFY_THROWS_EXCEPTION(std::exception, screen.BULabel2Click(screen.BULabel2));
        QVERIFY(screen.Memo1->toPlainText().startsWith(QStringLiteral("保龄球")));
        // Each run records one launch, so two runs give a count of 2.
        screen.BULabel19Click(screen.BULabel19);
        screen.BULabel19Click(screen.BULabel19);
        QTRY_COMPARE(opened().count("wine D:\\sgame\\pp\\ttpro.exe"), 2);
    }

    void keyboardReachesTheLinks()
    {
        TForm4 screen;
        screen.show();
        QTRY_VERIFY_WITH_TIMEOUT(screen.BULabel14->isVisible(), 5000);
        screen.activateWindow();
        screen.BULabel14->setFocus(Qt::TabFocusReason);
        // Return on a focused link acts as its click and chooses that game.
        QTest::keyClick(screen.BULabel14, Qt::Key_Return);
        QVERIFY(screen.Memo1->toPlainText().startsWith(QStringLiteral("松鼠高尔夫")));
        QVERIFY(screen.BULabel14->focusPolicy() & Qt::TabFocus);
    }

    // The description box shows that it has the keys.
    void theDescriptionBoxShowsItsFocus()
    {
        TForm4 screen;
        screen.show();
        QTRY_VERIFY_WITH_TIMEOUT(screen.Memo1->isVisible(), 5000);
        screen.activateWindow();
        QTRY_VERIFY(screen.isActiveWindow());
        screen.BULabel1->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), screen.BULabel1);
        const QImage without = screen.Memo1->grab().toImage();
        QTest::keyClick(screen.BULabel1, Qt::Key_Tab, Qt::ShiftModifier);
        QTRY_COMPARE(QApplication::focusWidget(), screen.Memo1);
        QImage with;
        // Retried until a repaint yields an image that differs from the one taken without focus.
        QTRY_VERIFY((with = screen.Memo1->grab().toImage()) != without);
        // At the edge, where the text never is.
        const int y = with.height() / 2;
        QVERIFY(with.pixelColor(0, y) != without.pixelColor(0, y) || with.pixelColor(1, y) != without.pixelColor(1, y));
    }

    // Tab to a game shows its picture and description, as a click does.
    void tabToAGameShowsIt()
    {
        TForm4 screen;
        screen.show();
        QTRY_VERIFY_WITH_TIMEOUT(screen.BULabel6->isVisible(), 5000);
        screen.activateWindow();
        QTRY_VERIFY(screen.isActiveWindow());
        const QImage before = screen.Image1->pixmap().toImage();
        screen.BULabel5->setFocus(Qt::TabFocusReason);
        // Tab moves the focus from BULabel5 to BULabel6, and receiving it chooses that game.
        QTest::keyClick(screen.BULabel5, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), screen.BULabel6);
        QVERIFY(screen.Memo1->toPlainText().startsWith(QStringLiteral("魔法小美人鱼")));
        QCOMPARE(screen.currentGame(), QStringLiteral("sgame\\gdmx\\mry\\mry"));
        QVERIFY(screen.Image1->pixmap().toImage() != before);
        // A window handing the focus back chooses nothing.
        screen.BULabel13->setFocus(Qt::ActiveWindowFocusReason);
        QCOMPARE(screen.currentGame(), QStringLiteral("sgame\\gdmx\\mry\\mry"));
    }
};

QTEST_MAIN(GamesScreenTest)
#include "GamesScreenTest.moc"
