// The screens as a screen reader and a keyboard user meet them: every
// control a push button (or what it is) with a name and an action, the arrow
// keys on a picture menu going where they point, and a focus ring that shows.

#include "app/AppDisc.h"
#include "app/browser/ArticleView.h"
#include "app/browser/FindBar.h"
#include "app/browser/WarmWebView.h"
#include "app/AssistiveTechnology.h"
#include "app/TForm1.h"
#include "app/TForm2.h"
#include "app/TForm3.h"
#include "app/TForm4.h"
#include "app/TForm5.h"
#include "app/TScreen.h"
#include "controls/ControlAccessibility.h"
#include "disc/Layout.h"
#include "platform/adapters/Gbk.h"
#include "platform/desktop/MessageBoxes.h"
#include "support/DiscFixture.h"
#include "support/WhenShown.h"
#include "support/RecordingOpener.h"
#include "support/ScriptedMessageBoxes.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QBuffer>
#include <QScopeGuard>
#include <QTextBrowser>
#include <QTextDocument>
#include <QWindow>
#include <QCheckBox>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

namespace {


QAccessibleInterface* accessible(QObject* object)
{
    return QAccessible::queryAccessibleInterface(object);
}

QString nameOf(QObject* object)
{
    QAccessibleInterface* iface = accessible(object);
    return iface ? iface->text(QAccessible::Name) : QStringLiteral("<none>");
}

QAccessible::Role roleOf(QObject* object)
{
    QAccessibleInterface* iface = accessible(object);
    return iface ? iface->role() : QAccessible::NoRole;
}

bool pressable(QObject* object)
{
    QAccessibleInterface* iface = accessible(object);
    QAccessibleActionInterface* actions = iface ? iface->actionInterface() : nullptr;
    return actions && actions->actionNames().contains(QAccessibleActionInterface::pressAction());
}

void press(QObject* object)
{
    accessible(object)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// A push button with this name and a Press action; the checks' failures
// name the control.
#define VERIFY_BUTTON(object, name)                                                                \
    do {                                                                                           \
        QCOMPARE(roleOf(object), QAccessible::Button);                                             \
        QCOMPARE(nameOf(object), QString(name));                                                   \
        QVERIFY2(pressable(object), qPrintable(nameOf(object)));                                   \
    } while (false)

// WCAG's relative luminance and contrast ratio.
double luminance(QRgb c)
{
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The six buttons of the demo disc's main menu, two a row:
//   0 EBOOK  1 GAME
//   2 OEM    3 BOOK
//   4 MAVRO  5 EXIT
// Each with its caption on the picture and its hint in the button map.
const std::pair<const char*, const char*> MainMenuButtons[] = { { "电子期刊", "阅读1998—2002年全部文章" },
    { "游戏天地", "六款精选小游戏" }, { "合作伙伴", "合作伙伴的软件与网站" }, { "使用说明", "光盘使用说明" },
    { "访问网站", "访问本刊网站" }, { "退出", "退出光盘" } };

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    ScriptedMessageBoxes* m_boxes = nullptr;
    std::unique_ptr<RecordingOpener> m_opener;
    std::unique_ptr<TForm1> m_arrowMenu;

    // The main menu, on screen with its opening done.
    std::unique_ptr<TForm1> openMainMenu()
    {
        auto form = std::make_unique<TForm1>();
        form->show();
        form->activateWindow();
        [&] {
            QVERIFY(QTest::qWaitForWindowActive(form.get()));
            QSignalSpy opened(form->VSS1->BgShow(), &TCustomTransitionView::completed);
            if (form->VSS1->BgShow()->Busy())
                QVERIFY(opened.wait(20000));
            QCOMPARE(form->VSS1->ButtonCount(), 6);
        }();
        return form;
    }

private slots:
    void initTestCase()
    {
        QCursor::setPos(0, 0); // no pointer over any button
        setApplicationFolder(QStringLiteral(DEMO_DISC_DIR));
        qputenv("XDG_CONFIG_HOME", m_home.filePath("config").toUtf8());
        m_opener = std::make_unique<RecordingOpener>(m_home.path());
        // A reader is installed: the partner screen asks nothing.
        writeFile(m_home.filePath("data/applications/reader.desktop"),
            "[Desktop Entry]\nType=Application\nName=Reader\nExec=reader "
            "%f\nMimeType=application/pdf;\n");
        qputenv("XDG_DATA_HOME", m_home.filePath("data").toUtf8());
        qputenv("XDG_DATA_DIRS", m_home.filePath("data").toUtf8());
        qputenv("XDG_CONFIG_DIRS", m_home.filePath("etc").toUtf8());
    }

    void init()
    {
        if (qstrcmp(QTest::currentTestFunction(), "arrowKeysGoToTheNearestButtonThatWay") != 0)
            m_arrowMenu.reset();
        auto boxes = std::make_unique<ScriptedMessageBoxes>();
        m_boxes = boxes.get();
        platform::MessageBoxes::install(std::move(boxes));
        m_opener->clear();
    }

    void cleanupTestCase() { m_arrowMenu.reset(); }

    // Named by what the picture shows on them; the disc's hint (their
    // tooltip) is what they say more, as plain text.
    void mainMenuButtonsAreNamedByTheirCaptions()
    {
        const auto form = openMainMenu();
        for (int i = 0; i < 6; ++i) {
            TImageEx* button = form->VSS1->button(i);
            VERIFY_BUTTON(button, QString::fromUtf8(MainMenuButtons[i].first));
            QVERIFY(accessible(button)->state().focusable);
            QCOMPARE(accessible(button)->text(QAccessible::Description), QString::fromUtf8(MainMenuButtons[i].second));
        }
    }

    // The disc's text is read out as plain, short text.
    void namesFromTheDiscAreBounded_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << QStringLiteral("退出光盘") << QStringLiteral("退出光盘");
        QTest::newRow("line breaks and controls")
            << QStringLiteral("阅读\r\n全部\t文章\x01") << QStringLiteral("阅读 全部 文章");
        QTest::newRow("direction override")
            << QStringLiteral("abc\u202Edef") << QStringLiteral("abcdef");
        QTest::newRow("markup stays text")
            << QStringLiteral("<b>粗</b>") << QStringLiteral("<b>粗</b>");
        QTest::newRow("long") << QString(500, QChar(0x6587))
                              << QString(controls::MaxAccessibleTextLength, QChar(0x6587))
                + QChar(0x2026);
        QTest::newRow("long, cut between a surrogate pair")
            << QString(controls::MaxAccessibleTextLength - 1, QLatin1Char('a'))
                + QString::fromUcs4(U"\U0001F600") + QStringLiteral("tail")
            << QString(controls::MaxAccessibleTextLength - 1, QLatin1Char('a')) + QChar(0x2026);
    }

    void namesFromTheDiscAreBounded()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QCOMPARE(controls::accessibleText(text), name);
    }

    // A screen reader's Press does what a click does, with no pointer and
    // no key; back on the main menu, the button that opened the browser has
    // the keyboard, unlit until a key moves on.
    void pressingAMenuButtonOpensTheBrowserWhoseControlsAreNamed()
    {
        const auto form = openMainMenu();
        TImageEx* ebook = form->VSS1->button(0);
        bool shown = false, settled = false;
        QString failures;
        auto expect = [&failures](bool ok, const QString& what) {
            if (!ok)
                failures += what + QLatin1Char(';');
        };
        const auto browser = whenShown([&] {
            shown = Form2 && Form2->isVisible();
            if (!shown)
                return;
            QSignalSpy opened(Form2, &TScreen::settled);
            settled = opened.wait(30000);
            expect(roleOf(Form2->CB1) == QAccessible::Button
                    && nameOf(Form2->CB1) == QStringLiteral("返回") && pressable(Form2->CB1),
                "close");
            expect(roleOf(Form2->BULabel1) == QAccessible::Button
                    && nameOf(Form2->BULabel1) == QStringLiteral("GO")
                    && pressable(Form2->BULabel1),
                "GO");
            expect(nameOf(Form2->Edit1) == QStringLiteral("查找"), "search box");
            expect(roleOf(Form2->FullText) == QAccessible::CheckBox
                    && nameOf(Form2->FullText) == QStringLiteral("全文"),
                "full text");
            const std::pair<TBULabel*, QString> years[] = { { Form2->BULabel3, "1998" },
                { Form2->BULabel4, "1999" }, { Form2->BULabel5, "2000" },
                { Form2->BULabel6, "2001" }, { Form2->BULabel7, "2002" } };
            for (const auto& [link, year] : years) {
                const QAccessible::State state = accessible(link)->state();
                expect(
                    roleOf(link) == QAccessible::Button && nameOf(link) == year && pressable(link),
                    year);
                expect(state.checkable && state.checked == (year == QLatin1String("2002")),
                    year + " checked");
            }
            // Another year through the screen reader: it is the one checked.
            press(Form2->BULabel3);
            QSignalSpy loaded(Form2->WB, &ArticleView::loadFinished);
            expect(loaded.wait(20000), "1998 loaded");
            expect(accessible(Form2->BULabel3)->state().checked
                    && !accessible(Form2->BULabel7)->state().checked,
                "1998 checked");
            expect(Form2->WB->url().path().contains(QStringLiteral("1998"), Qt::CaseInsensitive),
                "1998 page");
        });
        QVERIFY(pressable(ebook));
        press(ebook); // the browser opens (modally) from the event loop, once the answer is back
        QVERIFY(!Form2);
        QTRY_VERIFY_WITH_TIMEOUT(shown, 30000);
        QVERIFY(!Form2); // closed again
        QVERIFY(settled);
        QVERIFY2(failures.isEmpty(), qPrintable(failures));

        // The keyboard is back on EBOOK, with nothing lit.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(ebook));
        for (int i = 0; i < 6; ++i)
            QVERIFY(!form->VSS1->isLit(i));
        QVERIFY(accessible(ebook)->state().focused);
        // The next key moves on from there, and lights what it reaches.
        QTest::keyClick(ebook, Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form->VSS1->button(2)));
        QVERIFY(form->VSS1->isLit(2));
    }

    void arrowKeysGoToTheNearestButtonThatWay_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("to");
        QTest::newRow("down from EBOOK: OEM below, not GAME next in the file")
            << 0 << int(Qt::Key_Down) << 2;
        QTest::newRow("right from EBOOK") << 0 << int(Qt::Key_Right) << 1;
        QTest::newRow("down from GAME") << 1 << int(Qt::Key_Down) << 3;
        QTest::newRow("left from BOOK") << 3 << int(Qt::Key_Left) << 2;
        QTest::newRow("up from BOOK") << 3 << int(Qt::Key_Up) << 1;
        QTest::newRow("up from MAVRO") << 4 << int(Qt::Key_Up) << 2;
        QTest::newRow("left from EXIT") << 5 << int(Qt::Key_Left) << 4;
        QTest::newRow("up from EBOOK: nothing there, it stays") << 0 << int(Qt::Key_Up) << 0;
        QTest::newRow("right from GAME: it stays") << 1 << int(Qt::Key_Right) << 1;
        QTest::newRow("down from EXIT: it stays") << 5 << int(Qt::Key_Down) << 5;
    }

    void arrowKeysGoToTheNearestButtonThatWay()
    {
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(int, to);
        if (!m_arrowMenu)
            m_arrowMenu = openMainMenu(); // one menu for every row
        TVSS* menu = m_arrowMenu->VSS1;
        menu->button(from)->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(menu->button(from)));
        QTest::keyClick(menu->button(from), Qt::Key(key));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(menu->button(to)));
        QVERIFY(menu->isLit(to));
        for (int i = 0; i < 6; ++i)
            QCOMPARE(menu->isLit(i), i == to);
    }

    // The ring round a button reached from the keyboard stands out from the
    // picture round it; the picture itself is not drawn over otherwise.
    void theFocusRingStandsOutFromThePicture()
    {
        const auto form = openMainMenu();
        TImageEx* button = form->VSS1->button(3);
        const QRect r = button->geometry();
        form->setFocus(Qt::OtherFocusReason);
        const QImage before = form->grab().toImage().convertToFormat(QImage::Format_RGB32);
        button->setFocus(Qt::TabFocusReason);
        QVERIFY(form->VSS1->isLit(3));
        const QImage after = form->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Around the ring: its dark outer line against the picture outside,
        // its light inner line against the lit button inside; the ring shows
        // where either does.
        // And the change: each point of the ring against the same point
        // before it had the focus.
        double worst = 1e9, worstOuter = 1e9, worstInner = 1e9, worstChange = 1e9;
        auto along = [&](QPoint outer, QPoint inner, QPoint outside, QPoint inside) {
            const double o = contrast(after.pixel(outer), before.pixel(outside));
            const double i = contrast(after.pixel(inner), after.pixel(inside));
            worstOuter = std::min(worstOuter, o);
            worstInner = std::min(worstInner, i);
            worst = std::min(worst, std::max(o, i));
            worstChange = std::min(worstChange,
                std::max(contrast(after.pixel(outer), before.pixel(outer)),
                    contrast(after.pixel(inner), before.pixel(inner))));
        };
        for (int x = r.left() + 2; x <= r.right() - 2; ++x) {
            along({ x, r.top() }, { x, r.top() + 1 }, { x, r.top() - 1 }, { x, r.top() + 2 });
            along({ x, r.bottom() }, { x, r.bottom() - 1 }, { x, r.bottom() + 1 },
                { x, r.bottom() - 2 });
        }
        for (int y = r.top() + 2; y <= r.bottom() - 2; ++y) {
            along({ r.left(), y }, { r.left() + 1, y }, { r.left() - 1, y }, { r.left() + 2, y });
            along(
                { r.right(), y }, { r.right() - 1, y }, { r.right() + 1, y }, { r.right() - 2, y });
        }
        qInfo("focus ring contrast: worst %.2f:1 against the pixels around it (outer line against "
              "the picture "
              "outside, worst %.2f:1; inner line against the lit button, worst %.2f:1); worst "
              "change %.2f:1",
            worst, worstOuter, worstInner, worstChange);
        QVERIFY2(worst >= 3.0, qPrintable(QString::number(worst)));
        QVERIFY2(worstChange >= 3.0, qPrintable(QString::number(worstChange)));
        // Inside the ring the button is the hover picture, as under the pointer.
        form->setFocus(Qt::OtherFocusReason);
        QVERIFY(!form->VSS1->isLit(3));
        QTest::mouseMove(form->windowHandle(), r.center());
        QTRY_VERIFY(form->VSS1->isLit(3));
        const QImage hovered = form->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(hovered.copy(r.adjusted(2, 2, -2, -2)), after.copy(r.adjusted(2, 2, -2, -2)));
        QCursor::setPos(0, 0);
    }

    void enterAndSpaceOnTheExitScreenEndTheProgram_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("repeated");
        QTest::addColumn<bool>("ends");
        QTest::newRow("Return") << int(Qt::Key_Return) << false << true;
        QTest::newRow("Enter") << int(Qt::Key_Enter) << false << true;
        QTest::newRow("Space") << int(Qt::Key_Space) << false << true;
        QTest::newRow("Return held down since the menu") << int(Qt::Key_Return) << true << false;
        QTest::newRow("a letter") << int(Qt::Key_A) << false << false;
    }

    void enterAndSpaceOnTheExitScreenEndTheProgram()
    {
        QFETCH(int, key);
        QFETCH(bool, repeated);
        QFETCH(bool, ends);
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        bool named = false, focused = false;
        const auto exitScreen = whenShown([&] {
            if (!Form3)
                return;
            named = roleOf(Form3->endButton) == QAccessible::Button
                && nameOf(Form3->endButton) == QStringLiteral("退出")
                && pressable(Form3->endButton);
            focused = Form3->focusWidget() == Form3->endButton;
            QWidget* target = Form3->focusWidget() ? Form3->focusWidget() : Form3;
            const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r");
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text, repeated);
            QApplication::sendEvent(target, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text, repeated);
            QApplication::sendEvent(target, &release);
        });
        form.VSS1BtnClick(nullptr, "EXIT", 'E');
        QVERIFY(named);
        QVERIFY(focused);
        QVERIFY(!Form3);
        QCOMPARE(!form.isVisible(), ends);
    }

    void pressOnTheExitScreensButtonEndsTheProgram()
    {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const auto exitScreen = whenShown([&] {
            if (!Form3)
                return;
            press(Form3->endButton);
            QTRY_VERIFY(!Form3 || !Form3->isVisible());
        });
        form.VSS1BtnClick(nullptr, "EXIT", 'E');
        QVERIFY(!form.isVisible());
    }

    // The archive browser's white 返回 caption stands out from the demo
    // disc's art beneath it (4.5:1 at least, against its lightest pixels).
    void theReturnCaptionStandsOutOnTheDemoArt()
    {
        const QImage art(QStringLiteral(DEMO_DISC_DIR) + "/" + QString::fromLatin1(disc::layout::ArchivePicture).replace('\\', '/'));
        QVERIFY(!art.isNull());
        const auto luminance = [](QRgb c) {
            const auto channel = [](int v) {
                const double s = v / 255.0;
                return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
        };
        double lightest = 0;
        const QRect caption(725, 577, 28, 14); // where TForm2 puts it
        for (int y = caption.top(); y <= caption.bottom(); ++y)
            for (int x = caption.left(); x <= caption.right(); ++x)
                lightest = std::max(lightest, luminance(art.pixel(x, y)));
        const double contrast = 1.05 / (lightest + 0.05);
        QVERIFY2(contrast >= 4.5, qPrintable(QString::number(contrast)));
    }

    // Each window is named after its screen, not left an unnamed dialog.
    void windowsAreNamedAfterTheirScreens()
    {
        TForm3 exit;
        TForm4 games;
        TForm5 partners;
        const std::pair<QWidget*, QString> windows[] = { { &exit, QStringLiteral("退出") },
                                                         { &games, QStringLiteral("游戏天地") },
                                                         { &partners, QStringLiteral("合作伙伴") } };
        for (const auto& [window, name] : windows)
            QCOMPARE(accessible(window)->text(QAccessible::Name), name);
        // The archive browser, then the article it shows.
        TForm2 browser;
        QSignalSpy settled(&browser, &TScreen::settled);
        browser.show();
        QVERIFY(settled.wait(20000));
        const QString named = nameOf(&browser), screen = QStringLiteral("电子期刊：");
        QVERIFY2(named.startsWith(screen) && named.size() > screen.size()
                     && browser.windowTitle() == named.mid(screen.size()) + QStringLiteral(" — discfront"),
                 qPrintable(named));
        // The main menu is the main window.
        TForm1 menu;
        QCOMPARE(nameOf(&menu), QStringLiteral("主菜单"));
        QCOMPARE(roleOf(&menu), QAccessible::Window);
    }

    void gamesScreenControlsAreNamed()
    {
        TForm4 screen;
        QSignalSpy settled(&screen, &TScreen::settled);
        screen.show();
        QVERIFY(settled.wait(20000));
        VERIFY_BUTTON(screen.BULabel19, QStringLiteral("安装/运行"));
        VERIFY_BUTTON(screen.BULabel20, QStringLiteral("返回"));
        VERIFY_BUTTON(screen.BULabel14, QStringLiteral("松鼠高尔夫"));
        QAccessibleInterface* memo = accessible(screen.Memo1);
        QCOMPARE(memo->text(QAccessible::Name), QStringLiteral("游戏介绍"));
        QVERIFY(memo->state().readOnly);
        QVERIFY(
            memo->role() == QAccessible::EditableText || memo->role() == QAccessible::StaticText);
        QVERIFY(memo->textInterface());
        QVERIFY(!memo->textInterface()->text(0, memo->textInterface()->characterCount()).isEmpty());
        // Choosing a game by Press, then going back by Press.
        const QString before = screen.Memo1->toPlainText();
        press(screen.BULabel14);
        QTRY_COMPARE(screen.currentGame(), QString::fromLatin1(disc::layout::Games[4]));
        QVERIFY(screen.Memo1->toPlainText() != before);
        press(screen.BULabel20);
        QTRY_VERIFY(!screen.isVisible());
    }

    void partnerScreensHomeIsItsWayBack()
    {
        TForm5 screen;
        QSignalSpy settled(&screen, &TScreen::settled);
        screen.show();
        QVERIFY(settled.wait(20000));
        int homes = 0;
        for (int i = 0; i < screen.VSS1->ButtonCount(); ++i) {
            TImageEx* button = screen.VSS1->button(i);
            QCOMPARE(roleOf(button), QAccessible::Button);
            QVERIFY(pressable(button));
            if (nameOf(button) == QStringLiteral("返回主菜单")) {
                ++homes;
                QCOMPARE(accessible(button)->text(QAccessible::Description),
                    QStringLiteral("回到主菜单"));
                press(button);
            }
        }
        QCOMPARE(homes, 1);
        QTRY_VERIFY(!screen.isVisible());
    }

    // The web view made ahead of time waits out of sight of screen readers.
    void theWaitingWebViewIsOutOfTheTree()
    {
        const auto form = openMainMenu();
        QTRY_VERIFY_WITH_TIMEOUT(form->findChild<ArticleView*>(), 20000);
        ArticleView* waiting = form->findChild<ArticleView*>();
        // Walks everything the application shows a screen reader.
        std::function<bool(QAccessibleInterface*, int)> reaches
            = [&](QAccessibleInterface* iface, int depth) {
                  if (!iface || depth > 12)
                      return false;
                  if (QObject* o = iface->object()) {
                      for (QObject* p = waiting; p; p = p->parent())
                          if (p == o && p != form.get())
                              return true;
                  }
                  for (int i = 0; i < iface->childCount(); ++i)
                      if (reaches(iface->child(i), depth + 1))
                          return true;
                  return false;
              };
        QVERIFY(!reaches(accessible(qApp), 0));
    }

    // While a screen reader listens the article is shown in a plain text
    // view: its text, with a caret, is what the Text interface offers, read
    // from the disc's GBK; what a page shows comes from its own disc only.
    void theReadingViewOffersTheArticlesText()
    {
        const bool alwaysOn = qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
        const QByteArray savedAlwaysOn = qgetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
        const auto restore = qScopeGuard([&] {
            if (alwaysOn)
                qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", savedAlwaysOn);
            else
                qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
            qunsetenv("DISCFRONT_READING_VIEW");
        });
        qunsetenv("DISCFRONT_READING_VIEW");
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        QVERIFY(ArticleView::usesReadingView());
        qputenv("DISCFRONT_READING_VIEW", "0"); // the reader's choice
        QVERIFY(!ArticleView::usesReadingView());
        qputenv("DISCFRONT_READING_VIEW", "1");

        QTemporaryDir root;
        const QString disc = root.filePath("disc");
        const auto pngOf = [](QColor colour) {
            QImage picture(40, 30, QImage::Format_RGB32);
            picture.fill(colour);
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "PNG");
            return png;
        };
        const QByteArray png = pngOf(Qt::red);
        // Outside the disc: a colour nothing else has, so that it shows if
        // it is ever drawn.
        const QRgb outsideColour = qRgb(0x12, 0xab, 0x34);
        writeFile(root.filePath("outside.png"), pngOf(QColor(outsideColour)));
        writeFile(disc + "/PIC/Logo.PNG", png);
        QVERIFY(QFile::link(root.filePath("outside.png"), disc + "/PIC/escape.png"));
        // A bitmap's header that asks for 100000 x 100000 pixels.
        QByteArray huge("BM");
        auto le32 = [&huge](quint32 v) { for (int i = 0; i < 4; ++i) huge += char((v >> (8 * i)) & 0xff); };
        le32(54 + 4); le32(0); le32(54); le32(40); le32(100000); le32(100000);
        huge += QByteArray("\x01\x00\x18\x00", 4);
        for (int i = 0; i < 6; ++i) le32(0);
        huge += QByteArray(4, '\0');
        writeFile(disc + "/PIC/huge.bmp", huge);
        // 丂 is GBK only (bytes 81 40): GB2312 would turn it into other text.
        writeFile(disc + "/DATA/2002/HTM/First.htm",
            "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">"
            "<title>" + platform::toGbk(QStringLiteral("第一篇")) + "</title></head><body><p>"
            + platform::toGbk(QStringLiteral("先了解基本概念，再动手实践。")) + QByteArray("\x81\x40", 2)
            + platform::toGbk(QStringLiteral("字也在此。")) + "</p><img src=\"../../../pic/logo.png\">"
            "<img src=\"" + QFile::encodeName(root.filePath("outside.png")) + "\"><img src=\"../../../../outside.png\">"
            "<img src=\"" + QUrl::fromLocalFile(root.filePath("outside.png")).toEncoded() + "\">"
            "<a href=\"SECOND.HTM\">" + platform::toGbk(QStringLiteral("下一篇")) + "</a></body></html>");
        writeFile(disc + "/DATA/2002/HTM/second.htm",
            "<html><body><p>" + platform::toGbk(QStringLiteral("第二篇的句子。")) + "</p></body></html>");
        auto opened = disc::Disc::openFolder(disc.toStdString());
        QVERIFY(opened);

        ArticleView view(*opened);
        view.resize(500, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(!view.hasWebEngine());
        QSignalSpy loaded(&view, &ArticleView::loadFinished);
        view.open(QStringLiteral("data\\2002\\htm\\FIRST.HTM"));
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(loaded.constFirst().constFirst().toBool(), true);
        auto* text = view.findChild<QTextBrowser*>();
        QVERIFY(text);
        QVERIFY(text->textInteractionFlags() & Qt::TextSelectableByKeyboard);
        QVERIFY(text->textInteractionFlags() & Qt::LinksAccessibleByKeyboard);
        QAccessibleInterface* iface = accessible(text);
        QVERIFY(iface && iface->textInterface());
        // A text to move through, not a label to read once.
        QCOMPARE(iface->role(), QAccessible::EditableText);
        QVERIFY(iface->state().readOnly);
        QVERIFY(iface->state().multiLine);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("第一篇"));
        QAccessibleTextInterface* words = iface->textInterface();
        const QString all = words->text(0, words->characterCount());
        QVERIFY2(all.contains(QStringLiteral("先了解基本概念，再动手实践。丂字也在此。")), qPrintable(all));
        // The caret moves through the text, as caret reading has it, and the
        // text is read by its lines and words.
        words->setCursorPosition(3);
        QCOMPARE(words->cursorPosition(), 3);
        QCOMPARE(text->textCursor().position(), 3);
        const int sentence = int(all.indexOf(QStringLiteral("先了解")));
        int start = 0, end = 0;
        const QString line = words->textAtOffset(sentence + 2, QAccessible::LineBoundary, &start, &end);
        QVERIFY2(line.startsWith(QStringLiteral("先了解基本概念，再动手实践。丂字也在此。")), qPrintable(line));
        QCOMPARE(start, sentence);
        QVERIFY(words->characterRect(sentence).isValid());
        QCOMPARE(words->offsetAtPoint(words->characterRect(sentence).center()), sentence);

        // The page's picture is drawn, read from the disc.
        const QImage shown = text->viewport()->grab().toImage();
        bool red = false;
        for (int y = 0; y < shown.height() && !red; ++y)
            for (int x = 0; x < shown.width() && !red; ++x)
                red = shown.pixel(x, y) == qRgb(255, 0, 0);
        QVERIFY(red);
        // Pictures the page names outside the disc (by path, by file: address,
        // by climbing out of it) are neither drawn nor read.
        bool outside = false;
        for (int y = 0; y < shown.height() && !outside; ++y)
            for (int x = 0; x < shown.width() && !outside; ++x)
                outside = shown.pixel(x, y) == outsideColour;
        QVERIFY(!outside);
        // The picture from the disc, found whatever its letter case; nothing
        // from outside the disc, the file system or the network.
        const std::pair<QString, bool> pictures[] = {
            { QStringLiteral("../../../pic/logo.png"), true },
            { QStringLiteral("/PIC/LOGO.png"), true },
            { QStringLiteral("../../../../outside.png"), false },
            { QStringLiteral("../../../pic/escape.png"), false },
            { QUrl::fromLocalFile(root.filePath("outside.png")).toString(), false },
            { QStringLiteral("http://127.0.0.1/logo.png"), false },
            { QStringLiteral("../../../pic/huge.bmp"), false },
        };
        for (const auto& [name, shown] : pictures) {
            const QVariant got = text->loadResource(QTextDocument::ImageResource, QUrl(name));
            QVERIFY2((got.value<QImage>().size() == QSize(40, 30)) == shown, qPrintable(name));
        }

        // What a full-text search found is marked, whatever its case.
        view.markWords({ QStringLiteral("基本概念"), QStringLiteral("字也") });
        QCOMPARE(text->extraSelections().size(), 2);
        QCOMPARE(text->extraSelections().constFirst().cursor.selectedText(), QStringLiteral("基本概念"));

        // A link goes to the other page of the disc, unmarked.
        emit text->anchorClicked(QUrl(QStringLiteral("SECOND.HTM")));
        QTRY_VERIFY(words->text(0, words->characterCount()).contains(QStringLiteral("第二篇的句子。")));
        QVERIFY(text->extraSelections().isEmpty());

        // Its text follows the zoom exactly, out as well as in, and the
        // screen's factor on top of it (full screen).
        const qreal laidOut = QFontInfo(text->font()).pointSizeF();
        const auto shownAt = [&](double zoom, qreal screen) {
            view.setDesignScale(screen);
            view.setZoomFactor(zoom);
            return QFontInfo(text->font()).pointSizeF() / laidOut;
        };
        QVERIFY(std::abs(shownAt(0.9, 1.0) - 0.9) < 0.06);
        QVERIFY(std::abs(shownAt(1.5, 1.0) - 1.5) < 0.06);
        QVERIFY(std::abs(shownAt(1.5, 1.8) - 2.7) < 0.1);
        QCOMPARE(view.zoomFactor(), 1.5);
        QCOMPARE(shownAt(1.0, 1.0), 1.0);
    }

    // A screen reader hears the find count as it changes, and Ctrl+D's word:
    // each a notification of the window that appears named by the words (a
    // screen reader speaks a notification as it appears).
    void theFindCountIsSaidAsItChanges()
    {
        QWidget window;
        window.resize(400, 100);
        FindBar bar(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // What appears, as it appears.
        struct Listener : QObject {
            QStringList said;
            bool eventFilter(QObject* watched, QEvent* event) override
            {
                if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("discfront-announcer")) {
                    auto* notice = static_cast<QWidget*>(watched);
                    if (roleOf(notice) == QAccessible::Notification && notice->focusPolicy() == Qt::NoFocus)
                        said.append(nameOf(watched));
                }
                return false;
            }
        } listener;
        qApp->installEventFilter(&listener);

        controls::announce(&bar, QStringLiteral("已收藏：文章"));
        QCOMPARE(listener.said, QStringList { QStringLiteral("已收藏：文章") });
        listener.said.clear();
        bar.open();
        bar.Text->setText(QStringLiteral("期"));
        struct Step {
            int active, matches;
            QString shown, spoken;
        };
        const Step steps[] = {
            { 1, 4, "1/4", "第 1 个，共 4 个匹配" },
            { 1, 4, "1/4", QString() }, // the same again: nothing new to say
            { 2, 4, "2/4", "第 2 个，共 4 个匹配" },
            { 0, 0, "无匹配", "无匹配" },
        };
        for (const Step& step : steps) {
            bar.showCount(step.active, step.matches);
            QCOMPARE(bar.Count->text(), step.shown);
            QCOMPARE(nameOf(bar.Count), QStringLiteral("匹配数 ") + step.shown);
            QCOMPARE(listener.said, step.spoken.isEmpty() ? QStringList() : QStringList { step.spoken });
            listener.said.clear();
        }
        bar.clearCount();
        QCOMPARE(nameOf(bar.Count), QStringLiteral("匹配数"));
        // The same words again are said again; the window holds one notice.
        controls::announce(&bar, QStringLiteral("无匹配"));
        QCOMPARE(listener.said, QStringList { QStringLiteral("无匹配") });
        QCOMPARE(window.findChildren<QWidget*>(QStringLiteral("discfront-announcer")).size(), 1);
    }

    // The reading view needs no web engine: none is warmed on the main menu,
    // and no hidden window of the engine's is left for a screen reader.
    void noWebViewWaitsForAReader()
    {
        qputenv("DISCFRONT_READING_VIEW", "1");
        const auto restore = qScopeGuard([] { qunsetenv("DISCFRONT_READING_VIEW"); });
        const auto form = openMainMenu();
        // The view would be made just after the opening's first frame: long
        // before its end, which openMainMenu waits for.
        QCoreApplication::processEvents();
        QVERIFY(!form->findChild<ArticleView*>());
        for (QWindow* window : QGuiApplication::topLevelWindows())
            QVERIFY2(window->title() != QLatin1String("Offscreen"), qPrintable(window->objectName()));
    }

    // A screen reader that starts while the web view waits on the main menu
    // gets the reading view: the waiting web view goes at once.
    void aScreenReaderStartingLaterGetsTheReadingView()
    {
        const auto form = openMainMenu();
        QTRY_VERIFY_WITH_TIMEOUT(form->findChild<ArticleView*>(), 20000);
        QPointer<ArticleView> waiting = form->findChild<ArticleView*>();
        QVERIFY(waiting->hasWebEngine());
        qputenv("DISCFRONT_READING_VIEW", "1"); // as a screen reader's start makes it
        const auto restore = qScopeGuard([] {
            qunsetenv("DISCFRONT_READING_VIEW");
            QAccessible::setActive(false);
        });
        QAccessible::setActive(true); // what Qt's bridge says as the bus enables
        QTRY_VERIFY(!waiting);
        QWidget parent;
        std::unique_ptr<ArticleView> taken(warmweb::take(&parent, applicationDisc()));
        QVERIFY(!taken->hasWebEngine());
    }

    // Someone listening has the web engine build the pages' accessibility;
    // with no one listening, the engine's flags stay as they were.
    void theWebEngineIsToldOnlyWhenSomeoneListens()
    {
        if (assistive::listening())
            QSKIP("an assistive technology listens on this desktop");
        const QByteArray saved = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
        assistive::prepareWebEngine();
        QCOMPARE(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), QByteArray("--no-sandbox"));
        // Qt's own switch for accessibility stands for someone listening.
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        QVERIFY(assistive::listening());
        assistive::prepareWebEngine();
        assistive::prepareWebEngine();
        qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
        QCOMPARE(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"),
            QByteArray("--no-sandbox --force-renderer-accessibility"));
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", saved);
    }
};

QTEST_MAIN(AccessibilityTest)
#include "AccessibilityTest.moc"
