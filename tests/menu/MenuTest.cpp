/*
 * Drives a TVSS menu on a real top-level window. makeMenu builds a form, gives the menu a disc
 * opened on a temporary folder, and records every OnBtnClick and OnCompleted call in m_clicks and
 * m_completed. Before each test, init swaps message boxes for a scripted recorder, so their texts
 * can be compared instead of shown. Mouse input goes to the form's window, with widget points
 * mapped to form coordinates, so events arrive as the window system would send them. The tests
 * load the pictures and .brf files written once in initTestCase and check lighting, clicks,
 * transitions, naming, keys and error messages.
 */
#include "menu/TVSS.h"
#include "platform/adapters/Gbk.h"
#include "platform/desktop/MessageBoxes.h"
#include "support/ScriptedMessageBoxes.h"

#include <QApplication>
#include <QTextDocumentFragment>
#include <QCursor>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One recorded OnBtnClick: the command bytes and the head character the menu passed with them.
struct Click {
    QByteArray command;
    char head;
};

// Counts the paint events a widget receives.
struct PaintCounter : QObject {
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        // The bool adds 0 or 1, and returning false lets every event, paints included, go on to
        // the widget.
        count += e->type() == QEvent::Paint;
        return false;
    }
    int count = 0;
};

} // namespace

class MenuTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Parent of the menu, and the place where findChildren finds its buttons; cleanup resets it
    // after each test.
    std::unique_ptr<QWidget> m_form;
    // Raw pointer that is valid only until the next makeMenu or cleanup replaces or deletes the
    // form.
    TVSS* m_menu = nullptr;
    std::vector<Click> m_clicks;
    int m_completed = 0;
    // Points at the recorder handed to MessageBoxes::install in init, which takes ownership of it.
    ScriptedMessageBoxes* m_boxes = nullptr;

    QString file(const QString& name) const { return m_dir.filePath(name); }

    // Mouse input through the window, as the window system delivers it.
    QWindow* window() const { return m_form->windowHandle(); }
    // Converts a point in w to form coordinates, since every event is sent to the form's window
    // and not to w.
    QPoint at(QWidget* w, QPoint p) const { return w->mapTo(m_form.get(), p); }
    // Because events enter through the QWindow, Qt picks the target widget from the position, and
    // a mouse grab applies; so a release far from a button can still belong to the button that got
    // the press.
    void click(QWidget* w, Qt::MouseButton b, QPoint p) { QTest::mouseClick(window(), b, {}, at(w, p)); }
    void press(QWidget* w, Qt::MouseButton b, QPoint p) { QTest::mousePress(window(), b, {}, at(w, p)); }
    void release(QWidget* w, Qt::MouseButton b, QPoint p) { QTest::mouseRelease(window(), b, {}, at(w, p)); }
    void move(QWidget* w, QPoint p) { QTest::mouseMove(window(), at(w, p)); }

    void writeBrf(const QString& name, const QByteArray& bytes)
    {
        // On failure QVERIFY returns only from this helper, so the calling test goes on without
        // the file.
        QFile f(file(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Two buttons side by side, and a third with an empty command line.
    static QByteArray threeButtons()
    {
        // Buttons a and b fill the top row, at x 0 to 99 and 100 to 199, and c lies below a. The
        // hint of a is written as GBK bytes, so the tests can check that it comes back as the same
        // Chinese text.
        return "[BRF INFO]\r\n3\r\n"
               "a\r\n0\r\n0\r\n100\r\n50\r\nEBOOK\r\n" + platform::toGbk(QStringLiteral("电子期刊")) + "\r\n"
               "b\r\n100\r\n0\r\n100\r\n50\r\nGAME\r\nGames\r\n"
               "c\r\n0\r\n100\r\n100\r\n50\r\n\r\n\r\n";
    }

    TVSS* makeMenu(bool execute, int style = 74)
    {
        // Each call replaces the previous form and, with it, the previous menu.
        m_form = std::make_unique<QWidget>();
        m_form->resize(400, 300);
        m_menu = new TVSS(m_form.get());
        // Its files are those of a disc, as the program's are.
        m_menu->setDisc(disc::Disc::openFolder(QFile::encodeName(m_dir.path()).toStdString()).value());
        // The callbacks only record; each test checks what was passed and how many completions
        // arrived.
        m_menu->OnBtnClick = [this](QObject*, const QByteArray& cmd, char head) { m_clicks.push_back({ cmd, head }); };
        m_menu->OnCompleted = [this](QObject*) { ++m_completed; };
        m_menu->AttachForm(m_form.get());
        // IsExecute true runs a timed transition in ShowBackground, while false shows the picture
        // at once; the tests below rely on both.
        m_menu->IsExecute = execute;
        m_menu->ShowStyle = style;
        m_menu->BgPicture = "bg.jpg";
        m_menu->HoverPicture = "hover.jpg";
        m_form->show();
        // QVERIFY returns from the function it is in, which a function returning TVSS* cannot do,
        // so it sits in a void lambda; a failure is recorded and the menu is still returned.
        [this] { QVERIFY(QTest::qWaitForWindowExposed(m_form.get())); }();
        return m_menu;
    }

private slots:
    void initTestCase()
    {
        QCursor::setPos(0, 0);
        // The blue background and red hover let tests tell lit from unlit by the red channel.
        // makeMenu uses the JPG pair, and tests that want a lossless bitmap switch to hover.bmp.
        QImage bg(400, 300, QImage::Format_RGB32), hover(400, 300, QImage::Format_RGB32);
        bg.fill(QColor(0, 0, 200));
        hover.fill(QColor(250, 0, 0));
        QVERIFY(bg.save(file("bg.jpg"), "JPG", 95));
        QVERIFY(hover.save(file("hover.jpg"), "JPG", 95));
        QVERIFY(hover.save(file("hover.bmp"), "BMP"));
        writeBrf("three.brf", threeButtons());
        // One 50 x 50 button at 200, 200 with command EXIT and an empty hint.
        writeBrf("one.brf", "[BRF INFO]\r\n1\r\nx\r\n200\r\n200\r\n50\r\n50\r\nEXIT\r\n\r\n");
    }

    void init()
    {
        // A fresh recorder for each test, so shown starts empty.
        auto boxes = std::make_unique<ScriptedMessageBoxes>();
        m_boxes = boxes.get();
        platform::MessageBoxes::install(std::move(boxes));
        m_clicks.clear();
        m_completed = 0;
    }

    void cleanup() { m_form.reset(); }

    void buttonsLightOnlyAfterTheTransition()
    {
        TVSS* menu = makeMenu(true);
        menu->ShowBackground();
        menu->LoadButtons("three.brf");
        // Right after ShowBackground the transition is still running, and an override cursor is
        // set until it ends.
        QVERIFY(menu->BgShow()->Busy());
        QVERIFY(QApplication::overrideCursor());
        TImageEx* first = menu->button(0);
        move(first, QPoint(50, 25));
        // Hovering lights no button while the transition runs.
        QVERIFY(!menu->isLit(0));
        // A click while the picture is still coming is reported.
        click(first, Qt::LeftButton, QPoint(50, 25));
        QCOMPARE(m_clicks.size(), size_t(1));
        QCOMPARE(m_clicks[0].command, QByteArray("EBOOK"));
        // head is the first byte of the command, 'E' for EBOOK.
        QCOMPARE(m_clicks[0].head, 'E');

        QTRY_COMPARE(m_completed, 1);
        QVERIFY(!QApplication::overrideCursor());
        // Completion clears the override cursor and resets IsExecute to false.
        QVERIFY(!menu->IsExecute);
        // The pointer leaves and re-enters, so the lit state comes from a move made after
        // completion.
        move(menu->BgShow(), QPoint(300, 250));
        move(first, QPoint(51, 25));
        QVERIFY(menu->isLit(0));
        // The lit picture comes from the red hover picture (red 250); the check is > 200 because
        // JPG compression can shift the stored value.
        QCOMPARE(first->Picture().pixelColor(10, 10).red() > 200, true);
        // The tooltip is HTML, so it is reduced to plain text before it is compared with the
        // decoded GBK hint.
        QCOMPARE(QTextDocumentFragment::fromHtml(first->toolTip()).toPlainText(), QStringLiteral("电子期刊"));
        QCOMPARE(first->accessibleName(), QStringLiteral("电子期刊"));

        // Moving within a lit button draws nothing new.
        QTest::qWait(30);
        // The counter starts after the 30 ms wait, so paints still pending from lighting the
        // button are not counted.
        PaintCounter paints(first);
        move(first, QPoint(60, 30));
        QTest::qWait(30);
        QCOMPARE(paints.count, 0);

        // Straight onto the neighbour: the first goes out, the second lights.
        move(menu->button(1), QPoint(5, 25));
        QVERIFY(!menu->isLit(0));
        QVERIFY(menu->isLit(1));
        QCOMPARE(menu->CurrentButton(), 1);
        // Back onto the background: nothing is lit.
        move(menu->BgShow(), QPoint(300, 250));
        QVERIFY(!menu->isLit(1));
    }

    void everyMouseButtonReportsAndALeftPressOwnsItsRelease()
    {
        TVSS* menu = makeMenu(false);
        menu->ShowBackground();
        menu->LoadButtons("three.brf");
        TImageEx* first = menu->button(0);
        click(first, Qt::RightButton, QPoint(50, 25));
        click(first, Qt::MiddleButton, QPoint(50, 25));
        // Left pressed on the button, released far outside it: still this button.
        press(first, Qt::LeftButton, QPoint(50, 25));
        release(first, Qt::LeftButton, QPoint(350, 280));
        // The right and middle clicks each report once, and the left press that was released
        // outside is the third report.
        QCOMPARE(m_clicks.size(), size_t(3));
        // A right release outside any button reports nothing.
        press(first, Qt::RightButton, QPoint(50, 25));
        release(first, Qt::RightButton, QPoint(350, 280));
        QCOMPARE(m_clicks.size(), size_t(3));
        // The empty command line: empty text, NUL head.
        click(menu->button(2), Qt::LeftButton, QPoint(5, 5));
        // For an empty command the head is NUL.
        QCOMPARE(m_clicks.back().command, QByteArray());
        QCOMPARE(m_clicks.back().head, '\0');
    }

    void defaultsGiveStyleOneInFiveFrames()
    {
        TVSS* menu = makeMenu(true, 0);
        menu->ExecStep = 0;
        int frames = 0;
        // Set before ShowBackground so that every progress frame of the transition is counted.
        menu->BgShow()->OnProgress = [&](QObject*) { ++frames; };
        menu->ShowBackground();
        QCOMPARE(menu->BgShow()->Style(), 1);
        QCOMPARE(menu->BgShow()->Step(), 20);
        QCOMPARE(menu->ShowStyle, 1);
        // A style of 0 and a step of 0 are replaced by 1 and 20 and written back to ShowStyle and
        // ExecStep; with step 20, the transition reports five progress frames.
        QCOMPARE(menu->ExecStep, 20);
        QTRY_COMPARE(m_completed, 1);
        QCOMPARE(frames, 5);
    }

    void withoutATransitionCompletionComesBeforeReturning()
    {
        TVSS* menu = makeMenu(false);
        menu->ShowBackground();
        // With IsExecute false, OnCompleted fires inside ShowBackground, before it returns.
        QCOMPARE(m_completed, 1);
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(menu->BgShow()->BgPicture()->hasGraphic());
        // Shown directly, the picture is on the background view, and the transition's screen image
        // stays empty.
        QVERIFY(menu->BgShow()->Screen().isEmpty());
    }

    // During a transition the hover picture is read once the first frame is
    // on screen (or, when no frame reaches the screen, at the end): a bad one
    // is said once, a good one lights the buttons afterwards.
    void theHoverPictureComesAfterTheFirstFrame_data()
    {
        QTest::addColumn<QString>("hover");
        QTest::addColumn<bool>("shown");
        QTest::newRow("bad, on screen") << "missing.bmp" << true;
        QTest::newRow("bad, hidden") << "missing.bmp" << false;
        QTest::newRow("good, on screen") << "hover.bmp" << true;
        QTest::newRow("good, hidden") << "hover.bmp" << false;
    }
    void theHoverPictureComesAfterTheFirstFrame()
    {
        QFETCH(QString, hover);
        QFETCH(bool, shown);
        TVSS* menu = makeMenu(true, 2);
        // Hiding the form stops any frame from reaching the screen, so the hover picture must be
        // read at completion instead.
        if (!shown)
            m_form->hide();
        menu->HoverPicture = hover;
        menu->ExecStep = 5; // frames enough to see one before the end
        bool painted = false;
        connect(menu->BgShow(), &TCustomTransitionView::firstFramePainted, this, [&] { painted = true; });
        menu->ShowBackground();
        QVERIFY(m_boxes->shown.empty());
        // Right after ShowBackground neither the hover picture nor its error has arrived.
        QVERIFY(menu->HoverBitmap().isEmpty());
        const bool bad = hover.startsWith("missing");
        if (shown) {
            QTRY_VERIFY(painted);
            // When the form is shown, the error box for a bad picture appears while the transition
            // is still busy.
            QTRY_COMPARE(m_boxes->shown.size(), size_t(bad ? 1 : 0));
            QVERIFY(menu->BgShow()->Busy());
        }
        QTRY_COMPARE(m_completed, 1);
        QTRY_COMPARE(m_boxes->shown.size(), size_t(bad ? 1 : 0));
        QTRY_COMPARE(menu->HoverBitmap().width(), bad ? 0 : 400);
        // The extra wait shows that the error for a bad picture is not raised a second time at
        // completion.
        QTest::qWait(50);
        QCOMPARE(m_boxes->shown.size(), size_t(bad ? 1 : 0));
        if (bad)
            QCOMPARE(m_boxes->shown[0].text, QStringLiteral("Load HoverFile Error!"));
    }

    void loadingAgainReplacesTheButtons()
    {
        TVSS* menu = makeMenu(false);
        menu->ShowBackground();
        menu->LoadButtons("three.brf");
        menu->LoadButtons("one.brf");
        QCOMPARE(menu->ButtonCount(), 1);
        // The old buttons are no longer children of the form, so loading again leaves only the new
        // one.
        QCOMPARE(m_form->findChildren<TImageEx*>().size(), 1);
        QCOMPARE(menu->button(0)->geometry(), QRect(200, 200, 50, 50));
    }

    // A button whose command has a caption is named by it, its hint its
    // description; the others keep their hint (or command) as name.
    void buttonsAreNamedByTheirCaptions_data()
    {
        QTest::addColumn<QByteArray>("brf");
        QTest::addColumn<bool>("raise");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("descriptions");
        const QByteArray lower = "[BRF INFO]\r\n2\r\n"
                                 "a\r\n0\r\n0\r\n100\r\n50\r\nebook\r\nRead\r\n"
                                 "b\r\n100\r\n0\r\n100\r\n50\r\nQUIT\r\nLeave\r\n";
        QTest::newRow("as written") << threeButtons() << false
                                    << QStringList { "电子期刊", "游戏天地", "" } << QStringList { "", "Games", "" };
        QTest::newRow("raised for the main menu") << lower << true << QStringList { "电子期刊", "Leave" }
                                                  << QStringList { "Read", "" };
        QTest::newRow("compared exactly for the partner menu") << lower << false << QStringList { "Read", "Leave" }
                                                               << QStringList { "", "" };
    }

    void buttonsAreNamedByTheirCaptions()
    {
        QFETCH(QByteArray, brf);
        QFETCH(bool, raise);
        QFETCH(QStringList, names);
        QFETCH(QStringList, descriptions);
        writeBrf("captions.brf", brf);
        TVSS* menu = makeMenu(false);
        menu->Captions = disc::layout::MainCaptions;
        // With RaiseCommands set, "ebook" matches the EBOOK caption. Without it matching is exact,
        // so the lower-case commands get no caption and keep their hints as names.
        menu->RaiseCommands = raise;
        QVERIFY(menu->LoadButtons("captions.brf"));
        for (int i = 0; i < names.size(); ++i) {
            QCOMPARE(menu->button(i)->accessibleName(), names[i]);
            QCOMPARE(menu->button(i)->accessibleDescription(), descriptions[i]);
        }
    }

    void fileProblemsShowTheirMessages()
    {
        TVSS* menu = makeMenu(false);
        menu->HoverPicture = "missing.bmp";
        menu->ShowBackground();
        writeBrf("bad.brf", "[BRF INFO] \r\n0\r\n");
        menu->LoadButtons("bad.brf");
        menu->LoadButtons("none.brf");
        // The hover error comes from ShowBackground, and the other two come from the two
        // LoadButtons calls, in that order.
        QCOMPARE(m_boxes->shown.size(), size_t(3));
        QCOMPARE(m_boxes->shown[0].text, QStringLiteral("Load HoverFile Error!"));
        QCOMPARE(m_boxes->shown[1].text, QStringLiteral("Error BRF File!"));
        QCOMPARE(m_boxes->shown[2].text, QStringLiteral("Can not create buttons.Check wheather the file exits!"));
        for (const auto& box : m_boxes->shown) {
            QCOMPARE(box.caption, QStringLiteral("Error"));
            QCOMPARE(box.icon, platform::BoxIcon::Error);
        }
        // After both failed loads, no buttons exist.
        QCOMPARE(menu->ButtonCount(), 0);

        // A bitmap hover picture works; a bad number is passed on to the caller.
        menu->HoverPicture = "hover.bmp";
        menu->ShowBackground();
        QCOMPARE(menu->HoverBitmap().width(), 400);
        writeBrf("number.brf", "[BRF INFO]\r\n2\r\na\r\n1\r\n2\r\n3\r\n4\r\nA\r\n\r\nb\r\n5 \r\n");
        // A bad number gets no box: LoadButtons throws after creating the two buttons it had
        // started.
        QVERIFY_THROWS_EXCEPTION(std::exception, menu->LoadButtons("number.brf"));
        QCOMPARE(menu->ButtonCount(), 2);
        QVERIFY(menu->button(0));
    }

    void keyboardMovesThroughTheButtonsAndActivates()
    {
        TVSS* menu = makeMenu(false);
        menu->ShowBackground();
        menu->LoadButtons("three.brf");
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        // Activation gives no button the focus: nothing lights, Return and
        // Space choose nothing.
        QTest::qWait(50);
        for (int i = 0; i < 3; ++i)
            QVERIFY(!menu->isLit(i));
        QVERIFY(!qobject_cast<TImageEx*>(QApplication::focusWidget()));
        QTest::keyClick(m_form.get(), Qt::Key_Return);
        QTest::keyClick(m_form.get(), Qt::Key_Space);
        QVERIFY(m_clicks.empty());
        // Leaving the window and coming back lights nothing either, even
        // after the user had tabbed to a button.
        menu->button(0)->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(menu->isLit(0));
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QTRY_VERIFY(!menu->isLit(0));
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        QTest::qWait(50);
        QVERIFY(!menu->isLit(0));
        QTest::keyClick(m_form.get(), Qt::Key_Return);
        QVERIFY(m_clicks.empty());

        menu->button(0)->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(menu->isLit(0));
        // The right arrow moves focus, and with it the lit state, to the next button; Return there
        // reports that button's command.
        QTest::keyClick(menu->button(0), Qt::Key_Right);
        QTRY_VERIFY(menu->isLit(1));
        QVERIFY(!menu->isLit(0));
        QTest::keyClick(menu->button(1), Qt::Key_Return);
        QCOMPARE(m_clicks.back().command, QByteArray("GAME"));
    }

    void hoverShowsTheButtonsOwnRectangleOfTheHoverPicture()
    {
        // Every pixel of the hover picture says where it is, so an offset
        // shows; the button lies away from (0, 0).
        QImage coded(400, 300, QImage::Format_RGB32);
        for (int y = 0; y < coded.height(); ++y)
            for (int x = 0; x < coded.width(); ++x)
                coded.setPixel(x, y, qRgb(x / 2, y / 2, 77));
        QVERIFY(coded.save(file("coded.bmp"), "BMP"));
        TVSS* menu = makeMenu(false);
        menu->HoverPicture = "coded.bmp";
        menu->ShowBackground();
        menu->LoadButtons("one.brf"); // 200, 200, 50 x 50
        move(menu->button(0), QPoint(20, 20));
        QVERIFY(menu->isLit(0));
        const QImage lit = menu->button(0)->Picture();
        QCOMPARE(lit.size(), QSize(50, 50));
        for (const QPoint p : { QPoint(0, 0), QPoint(49, 0), QPoint(0, 49), QPoint(49, 49), QPoint(17, 33) })
            QCOMPARE(lit.pixel(p) & RGB_MASK, qRgb((200 + p.x()) / 2, (200 + p.y()) / 2, 77) & RGB_MASK);
    }

    void aRightReleaseBelongsToTheButtonUnderThePointer()
    {
        // Pressed on the background, released over a button: the background
        // holds the pointer, yet the release is the button's.
        TVSS* menu = makeMenu(false);
        menu->ShowBackground();
        menu->LoadButtons("three.brf");
        // A right or middle press on the background, released over button b, reports GAME once for
        // each mouse button.
        for (const Qt::MouseButton b : { Qt::RightButton, Qt::MiddleButton }) {
            press(menu->BgShow(), b, QPoint(350, 280));
            release(menu->BgShow(), b, at(menu->button(1), QPoint(10, 10)));
        }
        QCOMPARE(m_clicks.size(), size_t(2));
        QCOMPARE(m_clicks[0].command, QByteArray("GAME"));
        QCOMPARE(m_clicks[1].command, QByteArray("GAME"));
        // A left press on the background is no click of any button.
        press(menu->BgShow(), Qt::LeftButton, QPoint(350, 280));
        release(menu->BgShow(), Qt::LeftButton, at(menu->button(1), QPoint(10, 10)));
        QCOMPARE(m_clicks.size(), size_t(2));
    }

    void aHugeButtonMapIsCutAndSaysSo()
    {
        QByteArray brf = "[BRF INFO]\r\n30000\r\n";
        // Positions cycle through i % 780 and i % 580; the file declares 30000 buttons and holds
        // all of them.
        for (int i = 0; i < 30000; ++i)
            brf += "-\r\n" + QByteArray::number(i % 780) + "\r\n" + QByteArray::number(i % 580) + "\r\n10\r\n10\r\nEXIT\r\nx\r\n";
        writeBrf("huge.brf", brf);
        TVSS* menu = makeMenu(false);
        menu->ShowBackground();
        QVERIFY(menu->LoadButtons("huge.brf"));
        // Only 1000 buttons are created and one box says so, yet LoadButtons still reports
        // success.
        QCOMPARE(m_form->findChildren<TImageEx*>().size(), 1000);
        QCOMPARE(m_boxes->shown.size(), size_t(1));
        QVERIFY(m_boxes->shown[0].text.contains(QStringLiteral("only the first 1000")));
        m_form->repaint(); // painting a thousand siblings is fine
    }
};

// Creates the QApplication the widgets need and runs each private slot as a test, with init and
// cleanup around each.
QTEST_MAIN(MenuTest)
#include "MenuTest.moc"
