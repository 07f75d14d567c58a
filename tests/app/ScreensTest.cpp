#include "app/AppDisc.h"
#include "app/Gallery.h"
#include "app/browser/ArticleView.h"
#include "app/TForm1.h"
#include "app/TForm2.h"
#include "app/TForm3.h"
#include "app/TForm4.h"
#include "app/TForm5.h"
#include "app/TScreen.h"
#include "platform/desktop/MessageBoxes.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/WhenShown.h"
#include "support/RecordingOpener.h"
#include "support/DiscFixture.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QCursor>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

void clickWindow(QWidget* w, QPoint p)
{
    QTest::mouseClick(w->window()->windowHandle(), Qt::LeftButton, {}, w->mapTo(w->window(), p));
}


} // namespace

class ScreensTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    ScriptedMessageBoxes* m_boxes = nullptr;
    std::unique_ptr<RecordingOpener> m_opener;

    QStringList opened() const { return m_opener->opened(); }

    // The desktop, as far as the partner screen asks about it.
    void setReader(bool installed)
    {
        const QString data = m_home.filePath(installed ? "with" : "without");
        if (installed)
            writeFile(data + "/applications/reader.desktop",
                  "[Desktop Entry]\nType=Application\nName=Reader\nExec=reader %f\nMimeType=application/pdf;\n");
        QDir().mkpath(data);
        qputenv("XDG_DATA_HOME", data.toUtf8());
        qputenv("XDG_DATA_DIRS", data.toUtf8());
        qputenv("XDG_CONFIG_DIRS", m_home.filePath("etc").toUtf8());
    }

private slots:
    void initTestCase()
    {
        QCursor::setPos(0, 0);
        setApplicationFolder(QStringLiteral(DEMO_DISC_DIR));
        qputenv("XDG_CONFIG_HOME", m_home.filePath("config").toUtf8());
        m_opener = std::make_unique<RecordingOpener>(m_home.path());
        setReader(false);
    }

    void init()
    {
        auto boxes = std::make_unique<ScriptedMessageBoxes>();
        m_boxes = boxes.get();
        platform::MessageBoxes::install(std::move(boxes));
        m_opener->clear();
    }

    void theBrowsersWebViewIsMadeWhileTheMenuIsOnScreen()
    {
        TForm1 form;
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        const WId window = form.winId();
        QTRY_VERIFY(!form.VSS1->BgShow()->Busy());
        // Made once the opening is shown, hidden, and taken by the browser.
        QTRY_VERIFY(form.findChild<ArticleView*>());
        QPointer<ArticleView> made = form.findChild<ArticleView*>();
        QVERIFY(!made->isVisible());
        // Away from the menu's window: an OpenGL view inside it would have Qt
        // make that window again (it goes black on screen for a moment, and
        // the keyboard goes with the old one).
        QTest::qWait(300);
        QCOMPARE(form.winId(), window);
        QVERIFY(form.isActiveWindow());
        QVERIFY(made->hasWebEngine()); // the module was found and loaded
        bool taken = false;
        const auto browserShown = whenShown([&] { taken = Form2 && made && Form2->WB == made.data(); });
        form.VSS1BtnClick(nullptr, "EBOOK", 'E');
        QVERIFY(taken);
        QVERIFY(!made); // gone with the browser
        // Ready again for the next time.
        QTRY_VERIFY(form.findChild<ArticleView*>());
    }

    // The gallery has no frame to close it by where no window manager
    // draws one: Esc closes it, as it leaves every screen.
    void escapeClosesTheGallery()
    {
        setApplicationFolder(QStringLiteral(DEMO_DISC_DIR));
        Gallery gallery(&applicationDisc());
        gallery.show();
        QVERIFY(QTest::qWaitForWindowExposed(&gallery));
        QTest::keyClick(&gallery, Qt::Key_Right);
        QVERIFY(gallery.isVisible());
        QTest::keyClick(&gallery, Qt::Key_Escape);
        QVERIFY(!gallery.isVisible());
    }

    void mainMenuDispatchesUpperCasedWholeWords()
    {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The hourglass comes with the opening's first frame, and goes with its end.
        QTRY_VERIFY(QApplication::overrideCursor());
        QTRY_VERIFY(!form.VSS1->BgShow()->Busy());
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(form.VSS1->ButtonCount(), 6);
        QTRY_VERIFY(form.MediaPlayer1->isOpen()); // started just after the first frame

        bool seen = false;
        const auto browserShown = whenShown([&] { seen = Form2 && Form2->isVisible(); });
        form.VSS1BtnClick(nullptr, "ebook", 'e');
        QVERIFY(seen);
        QVERIFY(!Form2); // destroyed when its modal show returned

        // A trailing blank, or anything more, opens nothing.
        for (const QByteArray& cmd : { QByteArray("ebook "), QByteArray("EBOOKS"), QByteArray(" EBOOK"), QByteArray("电子") }) {
            form.VSS1BtnClick(nullptr, cmd, cmd[0]);
            QVERIFY(!Form2);
        }

        form.VSS1BtnClick(nullptr, "Book", 'B');
        form.VSS1BtnClick(nullptr, "MAVRO", 'M');
        QTRY_COMPARE(opened().size(), 2);
        QVERIFY(opened().contains(QStringLiteral(DEMO_DISC_DIR) + "/html/html/vedizir.html"));
        QVERIFY(opened().contains(TForm1::PortalAddress));

        // Games screen through the same dispatch.
        const auto gamesShown = whenShown([&] { seen = Form4 && Form4->isVisible(); });
        form.VSS1BtnClick(nullptr, "game", 'g');
        QVERIFY(seen);
    }

    // M mutes and unmutes the music from the main menu and from a screen
    // over it, and the next start remembers; in a text box it is a letter.
    void mKeyMutesTheMusicAndIsRemembered()
    {
        {
            TForm1 form;
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            QVERIFY(!form.MediaPlayer1->isMuted());
            QTest::keyClick(&form, Qt::Key_M);
            QVERIFY(form.MediaPlayer1->isMuted());
            bool unmuted = false, typed = false;
            const auto browserShown = whenShown([&] {
                QTest::keyClick(Form2, Qt::Key_M);
                unmuted = !form.MediaPlayer1->isMuted();
                QTest::keyClick(Form2->Edit1, Qt::Key_M);
                typed = Form2->Edit1->text() == QStringLiteral("m") && !form.MediaPlayer1->isMuted();
                QTest::keyClick(Form2, Qt::Key_M);
            });
            form.VSS1BtnClick(nullptr, "EBOOK", 'E');
            QVERIFY(unmuted);
            QVERIFY(typed);
            QVERIFY(form.MediaPlayer1->isMuted());
        }
        TForm1 again;
        QVERIFY(again.MediaPlayer1->isMuted());
        QTest::keyClick(&again, Qt::Key_M);
        QVERIFY(!again.MediaPlayer1->isMuted());
    }

    void exitEndsTheProgramOnlyWhenClickedEvenMidTransition()
    {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        bool stillThere = false, busy = false;
        const auto exitScreen = whenShown([&] {
            QVERIFY(Form3);
            QTest::qWait(300); // waiting does nothing; the picture is still coming
            stillThere = Form3 && Form3->isVisible() && form.isVisible();
            busy = Form3->TransView1->Busy();
            clickWindow(Form3->TransView1, QPoint(400, 300));
        });
        form.VSS1BtnClick(nullptr, "exit", 'e');
        QVERIFY(stillThere);
        QVERIFY(!Form3);
        QVERIFY(!form.isVisible());
        QVERIFY(busy);
    }

    void partnerScreenAsksForAReaderEachTimeItOpens()
    {
        setReader(false);
        for (int round = 1; round <= 2; ++round) {
            m_boxes->answers.push_back(round == 1 ? platform::BoxAnswer::No : platform::BoxAnswer::Yes);
            TForm5 screen;
            // After the second question, the installer's own message (below).
            QCOMPARE(m_boxes->shown.size(), size_t(round == 1 ? 1 : 3));
            const auto& box = m_boxes->shown[size_t(round) - 1];
            QCOMPARE(box.text, TForm5::ReaderQuestion);
            QCOMPARE(box.caption, QStringLiteral("警告"));
            QCOMPARE(box.buttons, platform::BoxButtons::YesNo);
            QCOMPARE(box.icon, platform::BoxIcon::Warning);
        }
        // Yes ran the reader installer from the disc: the demo disc's is a
        // note named .exe, which is said.
        QVERIFY(m_boxes->shown[2].text.contains(QStringLiteral(DEMO_DISC_DIR) + "/support/Acrobat.exe"));
        QVERIFY(m_boxes->shown[2].text.contains(QStringLiteral("不是 Windows 程序")));

        // The manual asks again without a reader...
        TForm5 screen;
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        const size_t asked = m_boxes->shown.size();
        screen.VSS1BtnClick(nullptr, "ULEADNO", 'U');
        QCOMPARE(m_boxes->shown.size(), asked + 1);
        // ...words are compared exactly...
        screen.VSS1BtnClick(nullptr, "home", 'h');
        QVERIFY(screen.isVisible());
        screen.VSS1BtnClick(nullptr, "IDUBASETUP", 'I');
        screen.VSS1BtnClick(nullptr, "IDUBASETUP", 'I');
        QCOMPARE(m_boxes->shown.size(), asked + 3);
        QVERIFY(m_boxes->shown.back().text.contains(QStringLiteral(DEMO_DISC_DIR) + "/oem/kingsoft/setup.exe"));
        screen.VSS1BtnClick(nullptr, "HOME", 'H');
        QVERIFY(!screen.isVisible());
    }

    void partnerScreenOpensTheManualWhenAReaderExists()
    {
        setReader(true);
        TForm5 screen;
        QVERIFY(m_boxes->shown.empty());
        screen.show();
        screen.VSS1BtnClick(nullptr, "ULEADNO", 'U');
        QVERIFY(m_boxes->shown.empty());
        QTRY_VERIFY(opened().contains(QStringLiteral(DEMO_DISC_DIR) + "/oem/VideoStudio/vstudio5.pdf"));
        setReader(false);
    }

    void screensAreCentredExactly()
    {
        // This screen is 1024 x 768: the 800 x 600 windows sit at (112, 84).
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QPoint expected((screen.width() - 800) / 2, (screen.height() - 600) / 2);
        TForm1 form;
        QCOMPARE(form.pos(), expected);
        TForm3 exit;
        QCOMPARE(exit.pos(), expected);
    }

    void escapeAndTheWindowsCloseRequestOfferTheExitScreen()
    {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        for (int way = 0; way < 2; ++way) {
            bool exitShown = false;
            const auto exitScreen = whenShown([&] { exitShown = Form3 && Form3->isVisible(); });
            if (way == 0) {
                QTest::keyClick(&form, Qt::Key_Escape);
            } else {
                form.windowHandle()->close(); // through the window system, as Alt+F4
            }
            QVERIFY2(exitShown, way == 0 ? "Escape" : "close request");
            QVERIFY(form.isVisible()); // the exit screen was closed, not clicked
        }
    }

    // With a screen open over the main menu, a close request to the main
    // window waits: no exit screen over the archive browser, even once its
    // web view has shown a page.
    void aCloseRequestWaitsWhileAScreenIsOpen()
    {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        bool exitShown = true, browserStayed = false;
        QTimer::singleShot(0, qApp, [&] {
            QTRY_VERIFY_WITH_TIMEOUT(Form2 && !Form2->WB->url().isEmpty(), 10000);
            QTest::qWait(500); // the page is shown
            exitShown = false;
            // Were the exit screen to open, it would be closed again, so a
            // fault fails the test instead of holding it.
            QTimer::singleShot(300, qApp, [&] {
                if (Form3) {
                    exitShown = true;
                    Form3->close();
                }
            });
            form.windowHandle()->close();
            QTest::qWait(500);
            browserStayed = Form2 && Form2->isVisible();
            if (Form2)
                Form2->close();
        });
        form.VSS1BtnClick(nullptr, "EBOOK", 'E');
        QVERIFY(!exitShown);
        QVERIFY(browserStayed);
    }

    void aPartnerScreenWithABadButtonMapReturnsToTheMainMenu()
    {
        QTemporaryDir disc;
        QImage picture(800, 600, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        QDir().mkpath(disc.filePath("BGPIC"));
        QVERIFY(picture.save(disc.filePath("BGPIC/oem.jpg"), "JPG"));
        QVERIFY(picture.save(disc.filePath("BGPIC/oemhover.jpg"), "JPG"));
        setApplicationFolder(disc.path());
        setReader(true);
        for (const QByteArray& brf : { QByteArray("not a map"), QByteArray("[BRF INFO]\r\n2\r\n-\r\n1\r\nx\r\n"),
                                       QByteArray() }) {
            if (brf.isEmpty())
                QFile::remove(disc.filePath("pubcd/oem.brf"));
            else
                writeFile(disc.filePath("pubcd/oem.brf"), brf);
            const size_t before = m_boxes->shown.size();
            TForm5 screen;
            bool stuck = false;
            QTimer::singleShot(5000, &screen, [&] {
                stuck = true;
                screen.close();
            });
            screen.exec();
            QVERIFY2(!stuck, brf.constData());
            QCOMPARE(m_boxes->shown.size(), before + 1); // the error, once
        }
        setReader(false);
        setApplicationFolder(QStringLiteral(DEMO_DISC_DIR));
    }

    void aMissingExitPictureShowsTheErrorThenEnds()
    {
        QTemporaryDir disc;
        setApplicationFolder(disc.path());
        TForm1 form; // nothing on this disc: errors are shown, the screen stays usable
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(m_boxes->shown.size() >= 2);
        QVERIFY(m_boxes->shown.front().text.startsWith("Cannot open file"));
        const size_t before = m_boxes->shown.size();
        form.VSS1BtnClick(nullptr, "EXIT", 'E');
        QVERIFY(!Form3);
        QVERIFY(!form.isVisible());
        QCOMPARE(m_boxes->shown.size(), before + 1);
        QVERIFY(m_boxes->shown.back().text.contains("exit.jpg"));
        setApplicationFolder(QStringLiteral(DEMO_DISC_DIR));
    }
};

QTEST_MAIN(ScreensTest)
#include "ScreensTest.moc"
