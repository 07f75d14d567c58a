/*
 * Qt Test cases that drive a hover label, a bitmap button, an image control and two list types
 * through real mouse, keyboard and focus events, then check their colours, sizes, masks and
 * pixels. Each test builds a fresh 300×200 form with form(), parents its controls to it, shows it
 * when events are needed, and cleanup() deletes it after every test. Pointer moves go through
 * moveTo(), which maps widget-local points into the form's window. The list tests need no window
 * and check change counts, bounds errors and the round trip through FormStorage.
 */
#include "controls/FormStorage.h"
#include "controls/TBULabel.h"
#include "controls/TCoolBitmapButton.h"
#include "controls/TImageEx.h"
#include "controls/TRectList.h"

#include <QCursor>
#include <QTest>
#include <QToolTip>

// Fixture whose private slots run as separate tests, all sharing the one m_form slot.
class ControlsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> m_form;
    // windowHandle() is null until the form has a native window, so this and moveTo() are usable
    // only after show().
    QWindow* window() const { return m_form->windowHandle(); }
    // Maps a point local to w into form coordinates, because QTest::mouseMove on a QWindow expects
    // window coordinates.
    void moveTo(QWidget* w, QPoint p) { QTest::mouseMove(window(), w->mapTo(m_form.get(), p)); }

    QWidget* form()
    {
        // Replacing the pointer deletes any earlier form and, with it, every child widget parented
        // to it.
        m_form = std::make_unique<QWidget>();
        m_form->resize(300, 200);
        return m_form.get();
    }

private slots:
    // Parks the cursor at the screen origin once, before any test moves it over the form.
    void initTestCase() { QCursor::setPos(0, 0); }
    // Runs after each test, so widgets created with form() as parent never outlive their test.
    void cleanup() { m_form.reset(); }

    void hoverLabelSwapsColoursAndRestoresThem()
    {
        auto* label = new TBULabel(QStringLiteral("2001"), form());
        label->setGeometry(10, 10, 60, 20);
        label->setFontColor(QColor(0, 0, 128));
        label->ColorOnEnter = QColor(0xED, 0xBF, 0x45);
        label->HintColor = QColor(1, 2, 3);
        int enters = 0, leaves = 0;
        label->OnMouseEnter = [&](QObject*) { ++enters; };
        label->OnMouseLeave = [&](QObject*) { ++leaves; };
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        // Kept so the later checks can prove leaving puts the application's hint colour back.
        const QColor hint = TBULabel::applicationHintColor();

        moveTo(label, QPoint(5, 5));
        // Enter and leave arrive through the event loop, so the state is polled instead of checked
        // at once.
        QTRY_VERIFY(label->pointerInside());
        QCOMPARE(label->fontColor(), QColor(0xED, 0xBF, 0x45));
        QCOMPARE(TBULabel::applicationHintColor(), QColor(1, 2, 3));
        moveTo(m_form.get(), QPoint(250, 150));
        QTRY_VERIFY(!label->pointerInside());
        QCOMPARE(label->fontColor(), QColor(0, 0, 128));
        QCOMPARE(TBULabel::applicationHintColor(), hint);
        // Exactly one notification each way, so neither handler fires twice per crossing.
        QCOMPARE(enters, 1);
        QCOMPARE(leaves, 1);

        // Marking: colour change switched off while inside keeps the hover colour.
        moveTo(label, QPoint(5, 5));
        QTRY_VERIFY(label->pointerInside());
        // Turned off while the pointer is still inside, after the hover colour has already been
        // applied.
        label->ColorChange = false;
        moveTo(m_form.get(), QPoint(250, 150));
        QTRY_VERIFY(!label->pointerInside());
        QCOMPARE(label->fontColor(), QColor(0xED, 0xBF, 0x45));
        QCOMPARE(TBULabel::applicationHintColor(), hint); // the hint colour always returns

        // With colour change off, arrival and departure leave the colour alone.
        label->setFontColor(Qt::green);
        // This arrival happens with colour change off, so it saves nothing and the green stays.
        moveTo(label, QPoint(5, 5));
        QTRY_VERIFY(label->pointerInside());
        QCOMPARE(label->fontColor(), QColor(Qt::green));
        QCOMPARE(TBULabel::applicationHintColor(), QColor(1, 2, 3));
        // Switched on again while inside: leaving restores the colour saved at
        // the last arrival that had it on.
        label->ColorChange = true;
        moveTo(m_form.get(), QPoint(250, 150));
        QTRY_VERIFY(!label->pointerInside());
        // The last arrival with colour change on was the second one, when the font was (0,0,128).
        // That saved value wins over the green set later, which no arrival ever saved.
        QCOMPARE(label->fontColor(), QColor(0, 0, 128));
    }

    void bitmapButtonTakesItsSizeAndShapeFromTheBitmap()
    {
        auto* button = new TCoolBitmapButton(form());
        // Before any bitmap the button keeps a 100×100 default size.
        QCOMPARE(button->size(), QSize(100, 100));
        QImage picture(25, 22, QImage::Format_RGB888);
        picture.fill(Qt::black);
        for (int y = 5; y < 15; ++y)
            for (int x = 5; x < 20; ++x)
                picture.setPixelColor(x, y, QColor(200, 100, 50));
        // Added before setBitmap so the next checks show that loading a bitmap empties the list.
        button->Colors().Add(TColorList::fromRgb(qRgb(1, 1, 1)));
        button->setBitmap(picture);
        QCOMPARE(button->size(), QSize(25, 22));
        QCOMPARE(button->Colors().Count(), 0); // a new bitmap starts without transparent colours
        // With no transparent colour nothing is cut away, so the mask stays empty.
        QVERIFY(button->mask().isEmpty());

        button->Colors().Add(TColorList::fromRgb(qRgb(0, 0, 0)));
        // Black becomes transparent, leaving the orange block: x 5..19 and y 5..14, i.e. origin
        // (5,5), width 15, height 10.
        QCOMPARE(button->mask(), QRegion(5, 5, 15, 10));
    }

    void bitmapButtonPressesByMouseAndKeyboard()
    {
        auto* button = new TCoolBitmapButton(form());
        QImage picture(25, 22, QImage::Format_RGB888);
        // A uniform fill makes every pixel predictable, whichever way pressing shifts or darkens
        // the picture.
        picture.fill(QColor(200, 101, 50));
        button->setBitmap(picture);
        int clicks = 0;
        button->OnClick = [&](QObject*) { ++clicks; };
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));

        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(button->Down());
        // 200 * 0.88 = 176, 101 * 0.88 = 88.88 -> 89, 50 * 0.88 = 44
        QCOMPARE(button->Bitmap().pixelColor(3, 3), QColor(176, 89, 44));
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!button->Down());
        QCOMPARE(clicks, 1);
        const QColor back = button->Bitmap().pixelColor(3, 3);
        // The check allows a difference of one per channel after the press and release, not exact
        // equality.
        QVERIFY(std::abs(back.red() - 200) <= 1 && std::abs(back.green() - 101) <= 1 && std::abs(back.blue() - 50) <= 1);

        // Space held down darkens once; only the release clicks.
        button->setFocus();
        QTest::keyPress(button, Qt::Key_Space);
        QTest::keyPress(button, Qt::Key_Space);
        // The second press must not darken again: about 200 becomes 176 once, not the 155 two
        // rounds would give.
        QCOMPARE(button->Bitmap().pixelColor(3, 3).red(), std::lround(back.red() * 0.88));
        QCOMPARE(clicks, 1);
        QTest::keyRelease(button, Qt::Key_Space);
        QCOMPARE(clicks, 2);
        // A release while up does nothing.
        QTest::keyRelease(button, Qt::Key_Return);
        QCOMPARE(clicks, 2);

        // Without the shadow, pressing only shifts the picture.
        button->ShadowEffect = false;
        const QColor before = button->Bitmap().pixelColor(3, 3);
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
        // The fill is uniform, so a shift leaves (3,3) unchanged, and this sees only that no
        // darkening happened.
        QCOMPARE(button->Bitmap().pixelColor(3, 3), before);
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(5, 5));
        // The press and release without the shadow still count as a click.
        QCOMPARE(clicks, 3);
    }

    void listsCountTheirChangesAndKeepTheirStoredForm()
    {
        TColorList colors;
        int changes = 0;
        colors.OnChange = [&](QObject*) { ++changes; };
        colors.Add(0x000000);
        colors.Add(0x00123456);
        colors.Add(0x8000000F);
        // Each Add fires OnChange once.
        QCOMPARE(changes, 3);
        QCOMPARE(colors.IndexOf(0x00123456), 1);
        QCOMPARE(colors.IndexOf(0x654321), -1);
        colors.Exchange(0, 2);
        colors.Move(0, 1);
        // Exchange(0,2) gives [8000000F, 123456, 0] and Move(0,1) gives [123456, 8000000F, 0]: one
        // change for each call, five in all.
        QCOMPARE(colors.Items(1), TColor(0x8000000F));
        QCOMPARE(changes, 5);

        TColorList copy;
        int copyChanges = 0;
        copy.OnChange = [&](QObject*) { ++copyChanges; };
        copy.Assign(colors);
        QCOMPARE(copyChanges, 1 + 3 + 1); // clear, one per item, the end
        // Named colours are stored by name and the other one as $ with eight hex digits, in list
        // order.
        QCOMPARE(colors.storedPoints(), (QStringList { "$00123456", "clBtnFace", "clBlack" }));

        const QString stored = FormStorage::store(colors);
        TColorList loaded;
        QVERIFY(FormStorage::load(stored, loaded));
        QCOMPARE(loaded.storedPoints(), colors.storedPoints());
        // An empty list stores as an empty string.
        QVERIFY(FormStorage::store(TColorList()).isEmpty());

        TRectList rects;
        rects.Add({ 1, 2, 3, 4 });
        rects.Add({ -5, 6, 70, 80 });
        QCOMPARE(rects.IndexOf({ -5, 6, 70, 80 }), 1);
        TRectList rectsBack;
        QVERIFY(FormStorage::load(FormStorage::store(rects), rectsBack));
        // Each rectangle flattens to its four numbers in insertion order, and negative values
        // survive.
        QCOMPARE(rectsBack.storedPoints(), (QList<int32_t> { 1, 2, 3, 4, -5, 6, 70, 80 }));
        // Load refuses a Points list with only two numbers, fewer than one rectangle needs.
        QVERIFY(!FormStorage::load(QStringLiteral("Points = (\n  1\n  2)"), rectsBack));
        // The list holds two rectangles, so index 5 is out of bounds and throws instead of being
        // ignored.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, rects.Delete(5));
    }

    void listsSurviveTheirOwnEdges()
    {
        TColorList colors;
        colors.Add(1);
        colors.Add(2);
        int changes = 0;
        colors.OnChange = [&](QObject*) { ++changes; };
        // Adding a list to itself doubles it.
        colors.AddList(colors);
        QCOMPARE(colors.Count(), 4);
        QCOMPARE(colors.Items(2), TColor(1));
        QCOMPARE(colors.Items(3), TColor(2));
        QCOMPARE(changes, 3);
        // A refused move changes nothing.
        for (const auto [from, to] : { std::pair { 0, 4 }, std::pair { -1, 0 }, std::pair { 9, 1 } }) {
            QVERIFY_THROWS_EXCEPTION(std::out_of_range, colors.Move(from, to));
            QCOMPARE(colors.Count(), 4);
            QCOMPARE(colors.Items(0), TColor(1));
        }
        // No refused move sent a change notification.
        QCOMPARE(changes, 3);
        // Index 3, the last valid position, is accepted as a target.
        colors.Move(0, 3);
        QCOMPARE(colors.Items(3), TColor(1));
    }

    void everyNamedColourReadsBackByName()
    {
        const char* names[] = { "clBlack", "clWhite", "clNavy", "clBtnFace", "clInfoBk", "clScrollBar",
                                "clInactiveCaptionText", "clBtnHighlight", "cl3DDkShadow", "cl3DLight",
                                "clInfoText", "clHotLight", "clGradientActiveCaption",
                                "clGradientInactiveCaption", "clMenuHighlight", "clMenuBar", "clMoneyGreen",
                                "clSkyBlue", "clCream", "clMedGray", "clNone", "clDefault" };
        for (const char* name : names) {
            TColor c = 0;
            // Parse and print must round-trip, so each name maps to a value that prints back as
            // that same name.
            QVERIFY2(TColorList::stringToColor(QString::fromLatin1(name), c), name);
            QCOMPARE(TColorList::colorToString(c), QString::fromLatin1(name));
        }
        // A value with no name prints as $ and eight hex digits.
        QCOMPARE(TColorList::colorToString(0x80000019), QStringLiteral("$80000019"));
    }

    void aWhollyTransparentButtonIsNeitherDrawnNorClickable()
    {
        auto* under = new QWidget(form());
        under->setGeometry(0, 0, 100, 100);
        int underPresses = 0;
        // Counts presses that reach the widget under the button. Returning false lets each event
        // go on as usual.
        struct PressCounter : QObject {
            int& n;
            explicit PressCounter(int& count) : n(count) { }
            bool eventFilter(QObject*, QEvent* e) override
            {
                // The bool comparison adds 1 for a press and 0 for anything else.
                n += e->type() == QEvent::MouseButtonPress;
                return false;
            }
        } counter(underPresses);
        under->installEventFilter(&counter);
        // Created after under, so it sits on top at (0,0) and covers the click point (10,10) once
        // sized to 25×22.
        auto* button = new TCoolBitmapButton(m_form.get());
        QImage picture(25, 22, QImage::Format_RGB888);
        picture.fill(Qt::black);
        button->setBitmap(picture);
        button->Colors().Add(TColorList::fromRgb(qRgb(0, 0, 0)));
        // Every pixel is black and black is transparent, so the button has no visible shape.
        QVERIFY(!button->hasShape());
        int clicks = 0;
        button->OnClick = [&](QObject*) { ++clicks; };
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        // Sent to the window, so Qt's own hit-testing decides which widget gets the click.
        QTest::mouseClick(window(), Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(clicks, 0);
        QCOMPARE(underPresses, 1); // the click fell through
        // With one visible colour again, it is a button.
        button->Colors().Clear();
        QVERIFY(button->hasShape());
        QTest::mouseClick(window(), Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(clicks, 1);
    }

    void theFocusMarkShowsOnlyWhenReachedByTab()
    {
        auto* label = new TBULabel(QStringLiteral("GO"), form());
        label->setGeometry(10, 10, 40, 20);
        auto* button = new TCoolBitmapButton(m_form.get());
        QImage picture(25, 22, QImage::Format_RGB888);
        picture.fill(QColor(0, 200, 0));
        button->setBitmap(picture);
        button->move(100, 10);
        m_form->show();
        m_form->activateWindow();
        // Focus events depend on an active window, so the test waits for activation before
        // grabbing images.
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        // Activation handed the label the focus: no mark for that.
        const QImage plainButton = button->grab().toImage();
        const QImage plainLabel = label->grab().toImage();
        label->clearFocus();
        // Losing focus that had no tab reason must not change the drawing.
        QCOMPARE(label->grab().toImage(), plainLabel);
        label->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(label->hasFocus());
        QVERIFY(label->grab().toImage() != plainLabel);
        button->setFocus(Qt::TabFocusReason);
        QVERIFY(button->grab().toImage() != plainButton);
        button->clearFocus();
        // Clearing first makes this a real focus change, so the mouse reason is the one the button
        // sees.
        button->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(button->hasFocus());
        QCOMPARE(button->grab().toImage(), plainButton);
    }

    void parentColourChangesReachTheLabel()
    {
        auto* label = new TBULabel(QStringLiteral("2001"), form());
        label->setFontColor(Qt::blue); // a palette of its own
        int changes = 0;
        label->OnParentColorChange = [&](QObject*) { ++changes; };
        QPalette p = m_form->palette();
        p.setColor(QPalette::Window, Qt::darkRed);
        m_form->setPalette(p);
        // Changing the parent's palette notifies once, even though the label carries its own
        // palette.
        QCOMPARE(changes, 1);
        // Moving to another parent is no colour change; that parent's is.
        QWidget other;
        label->setParent(&other);
        QCOMPARE(changes, 1);
        other.setPalette(p);
        QCOMPARE(changes, 2);
        m_form->setPalette(QPalette(Qt::green));
        // After reparenting, the old parent's palette change no longer reaches the label.
        QCOMPARE(changes, 2);
        // Back under the form, the label is deleted by cleanup rather than left under other, a
        // local.
        label->setParent(m_form.get());
    }

    void theImageDrawsAsItsPropertiesSay()
    {
        QImage picture(10, 6, QImage::Format_RGB32);
        picture.fill(Qt::red);
        picture.setPixel(0, 5, qRgb(0, 0, 255)); // bottom-left: the transparent colour
        picture.setPixel(5, 2, qRgb(0, 0, 255));
        auto* image = new TImageEx(form());
        image->setGeometry(0, 0, 40, 30);
        auto render = [image] {
            QImage out(image->size(), QImage::Format_RGB32);
            out.fill(Qt::white);
            image->render(&out, {}, {}, QWidget::DrawChildren); // no background: only what the image draws
            return out;
        };
        image->setPicture(picture);
        QImage out = render();
        // By default the picture is drawn unscaled at the top-left, so (20,20), outside the 10×6
        // area, stays white.
        QCOMPARE(out.pixel(1, 1), qRgb(255, 0, 0));
        QCOMPARE(out.pixel(20, 20), qRgb(255, 255, 255));
        image->setCenter(true);
        out = render();
        QCOMPARE(out.pixel(1, 1), qRgb(255, 255, 255));
        // Centred in 40×30 the picture starts at ((40-10)/2, (30-6)/2) = (15,12), so (16,13) is
        // its red pixel (1,1).
        QCOMPARE(out.pixel(15 + 1, 12 + 1), qRgb(255, 0, 0));
        image->setCenter(false);
        image->setStretch(true);
        out = render();
        // Stretched to fill the widget, the bottom-right corner is still red. The alpha byte is
        // masked off before comparing.
        QCOMPARE(out.pixel(38, 28) & RGB_MASK, qRgb(255, 0, 0) & RGB_MASK);
        image->setStretch(false);
        image->setTransparent(true);
        out = render();
        // The bottom-left pixel is blue, so blue is the transparent colour, and the blue pixel at
        // (5,2) is not drawn.
        QCOMPARE(out.pixel(5, 2), qRgb(255, 255, 255)); // left out
        QCOMPARE(out.pixel(4, 2), qRgb(255, 0, 0));
        image->setAutoSize(true);
        // Auto size shrinks the widget from 40×30 to the picture's own 10×6.
        QCOMPARE(image->size(), QSize(10, 6));
    }
};

// Generates main(), which builds the application object and runs every private slot as a test. The
// moc include is needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(ControlsTest)
#include "ControlsTest.moc"
