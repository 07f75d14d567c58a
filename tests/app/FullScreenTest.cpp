#include "app/AppDisc.h"
#include "app/FullScreen.h"
#include "app/TForm1.h"
#include "app/TForm2.h"
#include "app/TForm3.h"
#include "app/TForm4.h"
#include "app/browser/ArticleList.h"
#include "app/browser/ArticleView.h"
#include "controls/DesignScale.h"
#include "platform/desktop/MessageBoxes.h"
#include "platform/desktop/Settings.h"
#include "platform/pictures/QtAdapters.h"
#include "support/ScriptedMessageBoxes.h"

#include <QApplication>
#include <QCursor>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdlib>

namespace {

QRect screenArea() { return QGuiApplication::primaryScreen()->geometry(); }

// How far apart two pictures of one size are: the mean difference of their
// channels.
double difference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * x.width() * x.height());
}

} // namespace

class FullScreenTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

    // F11 as the reader presses it, in the window that has the keys.
    static void pressF11(QWidget* window)
    {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_F11);
    }

private slots:
    void initTestCase()
    {
        QCursor::setPos(0, 0);
        qputenv("XDG_CONFIG_HOME", m_home.filePath("config").toUtf8());
        setApplicationFolder(QStringLiteral(DEMO_DISC_DIR));
        platform::MessageBoxes::install(std::make_unique<ScriptedMessageBoxes>());
    }

    // F11 fills the screen with the menu scaled uniformly and centred, the
    // rest black; its buttons light and answer where they are drawn; a
    // screen opened then is full screen too and its transition ends; F11
    // again gives back the 800 x 600 window; the choice is kept.
    void f11ScalesTheMenuAndGivesItBack()
    {
        TForm1 form;
        form.show();
        QTRY_VERIFY(!form.VSS1->BgShow()->Busy());
        QTRY_VERIFY(!form.VSS1->HoverBitmap().isEmpty());
        TTransitionView* view = form.VSS1->BgShow();
        const QImage laidOut = view->PaintBuffer().copy();

        pressF11(&form);
        QVERIFY(fullscreen::isOn());
        QVERIFY(platform::settings::fullScreen()); // kept for the next start
        QCOMPARE(form.geometry(), screenArea());
        const QRect client = view->geometry();
        const qreal f = std::min(screenArea().width() / 800.0, screenArea().height() / 600.0);
        QVERIFY(std::abs(client.width() - 800 * f) <= 1 && std::abs(client.height() - 600 * f) <= 1);
        QVERIFY(std::abs(client.center().x() - form.rect().center().x()) <= 1);
        QVERIFY(std::abs(client.center().y() - form.rect().center().y()) <= 1);
        // The picture scaled, not cut or moved: brought back to 800 x 600 it
        // is the picture as laid out, but for the smoothing.
        QTRY_VERIFY(view->PaintBuffer().size() == QSize(800, 600));
        const QImage shot = form.grab().toImage();
        const QImage back = shot.copy(client).scaled(800, 600, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QVERIFY2(difference(back, laidOut) < 6, qPrintable(QString::number(difference(back, laidOut))));

        // Each button where its part of the picture is drawn, lit by the
        // pointer with its own rectangle of the hover picture.
        for (int i = 0; i < form.VSS1->ButtonCount(); ++i) {
            TImageEx* button = form.VSS1->button(i);
            const QRect place = design::geometry(button);
            const QPoint middle(client.left() + int(place.center().x() * f), client.top() + int(place.center().y() * f));
            QCOMPARE(form.childAt(middle), button);
            QTest::mouseMove(form.windowHandle(), middle);
            QTRY_VERIFY(form.VSS1->isLit(i));
            const QImage hover = platform::toQImage(form.VSS1->HoverBitmap()).copy(place);
            QCOMPARE(button->Picture().convertToFormat(QImage::Format_RGB32), hover.convertToFormat(QImage::Format_RGB32));
        }
        QTest::mouseMove(form.windowHandle(), QPoint(1, 1));

        // A screen opened now is full screen, and its transition still ends.
        {
            TForm4 games(&form);
            QSignalSpy settled(&games, &TScreen::settled);
            games.show();
            QCOMPARE(games.geometry(), screenArea());
            QVERIFY(settled.wait(10000));
            QCOMPARE(design::scale(&games), f);
            games.close();
        }
        // The exit screen's button (the keys' way to end) covers the layout,
        // not more.
        {
            TForm3 exit(&form);
            exit.show();
            QCOMPARE(exit.endButton->geometry(), design::clientArea(&exit));
            exit.hide();
        }

        pressF11(&form);
        QVERIFY(!platform::settings::fullScreen());
        QCOMPARE(form.size(), QSize(800, 600));
        QCOMPARE(view->geometry(), QRect(0, 0, 800, 600));
        for (int i = 0; i < form.VSS1->ButtonCount(); ++i)
            QCOMPARE(form.VSS1->button(i)->geometry(), design::geometry(form.VSS1->button(i)));
        QCOMPARE(form.font().pixelSize(), 12);
    }

    // The layout at other screens' shapes: scaled to the height or the
    // width, black bars only on the sides that do not fit.
    void theLayoutFillsEveryShape_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QRect>("client");
        QTest::newRow("1920x1080") << QSize(1920, 1080) << QRect(240, 0, 1440, 1080);
        QTest::newRow("1366x768") << QSize(1366, 768) << QRect(171, 0, 1024, 768);
        QTest::newRow("1280x1024") << QSize(1280, 1024) << QRect(0, 32, 1280, 960);
    }
    void theLayoutFillsEveryShape()
    {
        QFETCH(QSize, screen);
        QFETCH(QRect, client);
        if (!fullscreen::isOn())
            fullscreen::toggle();
        TForm4 games;
        QSignalSpy settled(&games, &TScreen::settled);
        games.show();
        QVERIFY(settled.wait(10000));
        games.resize(screen); // as a screen of that size would have it
        QCOMPARE(design::clientArea(&games), client);
        const QImage shot = games.grab().toImage();
        const QRect outside = client.left() > 0 ? QRect(0, 0, client.left(), screen.height())
                                                : QRect(0, 0, screen.width(), client.top());
        for (const QPoint p : { outside.topLeft(), outside.center(), outside.bottomRight() })
            QCOMPARE(shot.pixel(p), qRgb(0, 0, 0));
        // The description box and the links keep their places in the layout.
        const qreal f = design::scale(&games);
        QVERIFY(std::abs(games.Memo1->geometry().left() - (client.left() + 470 * f)) <= 1);
        QVERIFY(std::abs(games.Memo1->geometry().width() - 248 * f) <= 2);
    }

    // The archive browser's widgets grow with the layout: the list's rows
    // with its font, the page zoomed by the factor on top of the reader's
    // zoom, which stays the reader's.
    void theBrowsersListAndPageGrow()
    {
        if (!fullscreen::isOn())
            fullscreen::toggle();
        TForm2 browser;
        QSignalSpy settled(&browser, &TScreen::settled);
        browser.show();
        QVERIFY(settled.wait(20000));
        const qreal f = design::scale(&browser);
        QVERIFY(browser.ListBox1->count() > 0);
        const QRect row = browser.ListBox1->visualItemRect(browser.ListBox1->item(0));
        QVERIFY2(std::abs(row.height() - 16 * f) <= 1, qPrintable(QString::number(row.height())));
        QVERIFY(row.width() >= browser.ListBox1->fontMetrics().horizontalAdvance(browser.ListBox1->item(0)->text()));
        QCOMPARE(browser.WB->zoomFactor(), 1.0);
        const int laidOutPixels = int(browser.ListBox1->font().pixelSize() / f);

        // The reader's zoom and the screen's factor together, and the zoom
        // kept as the screen goes back to its own size.
        QTest::keyClick(browser.ListBox1, Qt::Key_Plus, Qt::ControlModifier);
        const double zoom = browser.WB->zoomFactor();
        QVERIFY(zoom > 1.0);
        const auto rowHeight = [&] { return browser.ListBox1->visualItemRect(browser.ListBox1->item(0)).height(); };
        QVERIFY2(std::abs(rowHeight() - 16 * zoom * f) <= 1, qPrintable(QString::number(rowHeight())));
        fullscreen::toggle();
        QCOMPARE(design::scale(&browser), 1.0);
        QCOMPARE(browser.WB->zoomFactor(), zoom);
        QVERIFY2(std::abs(rowHeight() - 16 * zoom) <= 1, qPrintable(QString::number(rowHeight())));
        QVERIFY(std::abs(browser.ListBox1->font().pixelSize() - laidOutPixels * zoom) <= 1);
        QTest::keyClick(browser.ListBox1, Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(rowHeight(), 16);
    }
};

QTEST_MAIN(FullScreenTest)
#include "FullScreenTest.moc"
