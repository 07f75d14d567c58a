#include "TForm2.h"
#include "platform/desktop/Timing.h"

#include "AppDisc.h"
#include "browser/ArticleList.h"
#include "browser/ArticleView.h"
#include "browser/WarmWebView.h"
#include "disc/Limits.h"
#include "DiscApplication.h"
#include "browser/FindBar.h"
#include "controls/ControlAccessibility.h"
#include "browser/FullTextOpening.h"
#include "ScreenFont.h"
#include "platform/adapters/DiscError.h"
#include "disc/Layout.h"
#include "platform/adapters/ErrorText.h"
#include "platform/adapters/Gbk.h"
#include "platform/desktop/MessageBoxes.h"
#include "platform/desktop/Settings.h"
#include "platform/adapters/PlainText.h"

#include <QAction>
#include <algorithm>
#include <cmath>
#include <QApplication>
#include <QFileDialog>
#include <QCheckBox>
#include <QPointer>
#include <QTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QShortcut>
#include <QStandardPaths>
#include <QToolTip>

TForm2* Form2 = nullptr;

const QColor TForm2::Mark = QColor(0xED, 0xBF, 0x45);

namespace {

QFont songFont(int px, bool bold = false)
{
    return screenFont(QStringLiteral("SimSun"), px, bold);
}

// The close button's picture: a grey disc on black with a yellow arrow that
// comes down on the right and turns to point left.
QImage closeButtonPicture()
{
    QImage image(25, 22, QImage::Format_RGB888);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(150, 150, 150));
    p.setPen(QColor(200, 200, 200));
    p.drawEllipse(QRectF(2, 1, 20, 20));
    p.setPen(QPen(QColor(250, 220, 0), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({ QPointF(16, 5), QPointF(16, 14), QPointF(8, 14) }));
    p.setBrush(QColor(250, 220, 0));
    p.drawPolygon(QPolygonF({ QPointF(6, 14), QPointF(10, 10.5), QPointF(10, 17.5) }));
    return image;
}

// The window's title: what the screen shows, then the program. A title
// from the disc may be of any length; a task bar shows the first words.
QString titled(const QString& what)
{
    constexpr qsizetype MostCharacters = 120;
    const QString shown = what.size() > MostCharacters ? what.left(MostCharacters) + QChar(0x2026) : what;
    return shown + QStringLiteral(" — discfront");
}

TBULabel* link(QWidget* parent, const QString& text, QRect geometry, QFont font, QColor color, QColor hover)
{
    auto* label = new TBULabel(text, parent);
    label->setGeometry(geometry);
    label->setFont(font);
    label->setFontColor(color);
    label->ColorOnEnter = hover;
    label->adjustSize(); // labels size themselves to their text
    return label;
}

} // namespace

TForm2::TForm2(QWidget* parent)
    : TScreen(parent)
{
    setClientSize(800, 600);
    TransView1 = createBackground(51, false); // settled by its first page
    TransView1->OnComplete = [this](QObject* s) { TransView1Complete(s); };

    BULabel1 = link(this, QStringLiteral("GO"), { 318, 576, 18, 16 }, songFont(16, true), Qt::black, Qt::red);
    const QFont yearFont = songFont(19, true);
    BULabel3 = link(this, QStringLiteral("1998"), { 448, 30, 44, 19 }, yearFont, QColor(0, 0, 128), Mark);
    BULabel4 = link(this, QStringLiteral("1999"), { 521, 30, 44, 19 }, yearFont, QColor(0, 0, 128), Mark);
    BULabel5 = link(this, QStringLiteral("2000"), { 599, 30, 44, 19 }, yearFont, QColor(0, 0, 128), Mark);
    BULabel6 = link(this, QStringLiteral("2001"), { 673, 30, 44, 19 }, yearFont, QColor(0, 0, 128), Mark);
    BULabel7 = link(this, QStringLiteral("2002"), { 745, 29, 44, 19 }, yearFont, QColor(0, 0, 128), Mark);
    // A screen reader hears which year is shown, as the mark colour says.
    for (TBULabel* year : { BULabel3, BULabel4, BULabel5, BULabel6, BULabel7 })
        year->setCheckable(true);
    BULabel1->setAccessibleDescription(QStringLiteral("查找"));
    Label1 = new QLabel(QStringLiteral("返回"), this);
    Label1->setGeometry(725, 577, 28, 14);
    Label1->setFont(songFont(14));
    {
        QPalette p = Label1->palette();
        p.setColor(QPalette::WindowText, Qt::white);
        Label1->setPalette(p);
    }

    ListBox1 = new ArticleList(this);
    ListBox1->setGeometry(9, 65, 152, 502);
    ListBox1->setFont(songFont(12));
    connect(ListBox1, &QListWidget::itemSelectionChanged, this, &TForm2::ListBox1Click);

    // Usually made while the main menu was on screen (see WarmWebView).
    WB = warmweb::take(this, applicationDisc());
    WB->setGeometry(159, 65, 644, 502);

    Edit1 = new QLineEdit(this);
    Edit1->setGeometry(147, 574, 162, 20);
    Edit1->setAccessibleName(QStringLiteral("查找"));

    FullText = new QCheckBox(QStringLiteral("全文"), this);
    FullText->setGeometry(342, 575, 56, 18);
    FullText->setFont(songFont(12));
    FullText->setToolTip(QStringLiteral("在五年全部文章的正文中查找"));
    FullText->setAccessibleName(QStringLiteral("全文"));
    FullText->setAccessibleDescription(FullText->toolTip());
    {
        // Dark as GO beside it, so it reads on the light bar of the picture.
        QPalette p = FullText->palette();
        p.setColor(QPalette::WindowText, Qt::black);
        FullText->setPalette(p);
    }
    connect(FullText, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            leaveFullText();
    });

    AllYears = new QCheckBox(QStringLiteral("所有年份"), this);
    AllYears->setGeometry(360, 31, 84, 18);
    AllYears->setFont(songFont(12));
    AllYears->setToolTip(QStringLiteral("在五年全部文章的标题中查找"));
    AllYears->setAccessibleName(AllYears->text());
    AllYears->setAccessibleDescription(AllYears->toolTip());
    {
        QPalette p = AllYears->palette();
        p.setColor(QPalette::WindowText, QColor(0, 0, 128)); // as the years beside it
        AllYears->setPalette(p);
    }
    connect(AllYears, &QCheckBox::toggled, this, [this] {
        // A title search shown is run again over the years now asked for.
        if (!FullText->isChecked() && !Edit1->text().isEmpty() && ListBox1->rows().answers(Edit1->text(), false))
            BULabel1Click(AllYears);
    });

    // On the light bar by the full-text box, in its size and colour: the
    // picture around them stays as it is.
    Recent = link(this, QStringLiteral("最近阅读"), { 410, 577, 50, 14 }, songFont(12), Qt::black, Qt::red);
    Recent->setToolTip(QStringLiteral("最近读过的文章"));
    Recent->OnClick = [this](QObject*) { showSaved(false); };
    Bookmarks = link(this, QStringLiteral("收藏"), { 472, 577, 26, 14 }, songFont(12), Qt::black, Qt::red);
    Bookmarks->setToolTip(QStringLiteral("收藏的文章（Ctrl+D 收藏正在阅读的文章）"));
    Bookmarks->OnClick = [this](QObject*) { showSaved(true); };
    for (TBULabel* l : { Recent, Bookmarks })
        l->setAccessibleDescription(l->toolTip());

    // The page's own commands: in its context menu, and their keys wherever
    // the focus is in the screen.
    auto command = [this](const QString& text, QKeySequence keys, auto action) {
        auto* a = new QAction(text, this);
        a->setShortcut(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, action);
        addAction(a);
        return a;
    };
    BookmarkAction = command(QStringLiteral("加入收藏"), QKeySequence(Qt::CTRL | Qt::Key_D), [this] { toggleBookmark(); });
    PdfAction = command(QStringLiteral("另存为 PDF…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), [this] { saveAsPdf(); });
    PrintAction = command(QStringLiteral("打印…"), QKeySequence::Print, [this] { printPage(); });
    WB->setPageActions({ BookmarkAction, PdfAction, PrintAction });
    // Printing comes with the web engine; the plain view only saves PDFs.
    PrintAction->setEnabled(WB->hasWebEngine());

    CB1 = new TCoolBitmapButton(this);
    CB1->move(763, 573);
    CB1->setBitmap(closeButtonPicture());
    CB1->setCursor(Qt::PointingHandCursor);
    CB1->setAccessibleName(QStringLiteral("返回"));
    CB1->OnClick = [this](QObject* s) { CB1Click(s); };

    // Back, forward and zoom in the web view, wherever the focus is.
    auto shortcut = [this](QKeySequence keys, auto action) {
        auto* s = new QShortcut(keys, this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, action);
    };
    shortcut(QKeySequence(Qt::ALT | Qt::Key_Left), [this] { WB->back(); });
    shortcut(QKeySequence(Qt::ALT | Qt::Key_Right), [this] { WB->forward(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Plus), [this] { zoom(m_zoom * 1.1); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Equal), [this] { zoom(m_zoom * 1.1); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus), [this] { zoom(m_zoom / 1.1); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_0), [this] { zoom(1.0); });
    shortcut(QKeySequence(QKeySequence::Find), [this] { openFind(); });
    connect(WB, &ArticleView::zoomWheeled, this, &TForm2::wheelZoom);

    // Over the page's bottom right corner, clear of its scroll bar: the
    // picture's own controls below the page stay as they are.
    Find = new FindBar(this);
    Find->move(800 - 18 - Find->width(), WB->geometry().bottom() - 3 - Find->height());
    connect(Find, &FindBar::findRequested, this, &TForm2::findInPage);
    connect(Find, &FindBar::closeRequested, this, &TForm2::closeFind);

    Notice = new QLabel(this);
    Notice->setFont(songFont(12));
    Notice->setStyleSheet(QStringLiteral("QLabel { background: #ffffe1; color: black; border: 1px solid #767676; padding: 3px 6px; }"));
    Notice->hide();
    m_noticeTime = new QTimer(this);
    m_noticeTime->setSingleShot(true);
    m_noticeTime->setInterval(6000);
    connect(m_noticeTime, &QTimer::timeout, Notice, &QWidget::hide);

    // Every page shown, however it came (a row, a link, back and forward),
    // chooses its row and names itself in the title.
    connect(WB, &ArticleView::loadFinished, this, [this, alive = m_alive](bool ok) {
        if (*alive) // not while the screen is going, its view with it
            pageLoaded(ok);
    });
    setWindowTitle(titled(QStringLiteral("电子期刊")));
    // To a screen reader the window is the screen, then its article.
    setAccessibleName(QStringLiteral("电子期刊"));

    // The list's and the search box's keys and pointer (the page's are the
    // view's own: see ArticleView::eventFilter).
    for (QObject* watched : std::initializer_list<QObject*> { ListBox1, ListBox1->viewport(), Edit1 })
        watched->installEventFilter(this);

    applyTabOrder();

    BULabel1->OnClick = [this](QObject* s) { BULabel1Click(s); };
    BULabel3->OnClick = [this](QObject* s) { BULabel3Click(s); };
    BULabel4->OnClick = [this](QObject* s) { BULabel4Click(s); };
    BULabel5->OnClick = [this](QObject* s) { BULabel5Click(s); };
    BULabel6->OnClick = [this](QObject* s) { BULabel6Click(s); };
    BULabel7->OnClick = [this](QObject* s) { BULabel7Click(s); };

    m_yearLinks = { BULabel3, BULabel4, BULabel5, BULabel6, BULabel7 };
    FormCreate();
}

TForm2::~TForm2()
{
    *m_alive = false;
    FormDestroy();
}

std::vector<QWidget*> TForm2::tabStops() const
{
    // The list, the page, the search box and the close button in their
    // order; the links that the keys reach as well come where they sit: GO
    // and the full-text box after the search box, the years (and the box
    // that widens the title search to all of them) last.
    return { ListBox1, WB, Edit1, BULabel1, FullText, Recent, Bookmarks, CB1, AllYears, BULabel3, BULabel4, BULabel5, BULabel6, BULabel7 };
}

void TForm2::applyTabOrder()
{
    const std::vector<QWidget*> stops = tabStops();
    for (size_t i = 0; i + 1 < stops.size(); ++i)
        setTabOrder(stops[i], stops[i + 1]);
}

bool TForm2::focusNextPrevChild(bool next)
{
    // The web engine makes the widget that takes the page's keys when it
    // needs one, at a time of its own, and Qt puts it at the end of the
    // window's focus chain: Tab from the page's last link would then go round
    // to the list. The order is kept here instead, whatever the chain holds.
    const std::vector<QWidget*> stops = tabStops();
    const QWidget* focused = QApplication::focusWidget();
    const auto holds = [focused](const QWidget* stop) { return stop == focused || stop->isAncestorOf(focused); };
    const auto at = std::find_if(stops.begin(), stops.end(), holds);
    if (!focused || at == stops.end()) // the find bar, or nothing yet
        return TScreen::focusNextPrevChild(next);
    const int count = int(stops.size());
    const int from = int(at - stops.begin());
    for (int step = 1; step < count; ++step) {
        QWidget* stop = stops[size_t((from + (next ? step : count - step)) % count)];
        if (stop->isVisibleTo(this) && stop->isEnabled() && (stop->focusProxy() || stop->focusPolicy() & Qt::TabFocus)) {
            stop->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return true;
}

void TForm2::FormCreate()
{
    setClientSize(800, 600);
    m_yearIndex = std::make_shared<const browser::YearIndex>(disc::layout::OpeningYear);
    ListBox1->setRows(std::make_unique<browser::TitleRows>(m_yearIndex));
}

void TForm2::FormDestroy()
{
    m_yearIndex = std::make_shared<const browser::YearIndex>(disc::layout::OpeningYear);
}

void TForm2::setControlsVisible(bool visible)
{
    for (QWidget* w : std::initializer_list<QWidget*> { ListBox1, Edit1, BULabel1, FullText, AllYears, Recent, Bookmarks, CB1, Label1,
                                                         BULabel3, BULabel4, BULabel5, BULabel6, BULabel7, WB })
        w->setVisible(visible);
    // The keys go to the list, the first in the tab order, as soon as there
    // is one to browse.
    if (visible)
        ListBox1->setFocus(Qt::OtherFocusReason);
}

void TForm2::loadYear(int which)
{
    const disc::layout::Year& year = disc::layout::Years[which];
    // Emptied first: should the file be unreadable, no other year's titles stay.
    m_yearIndex = std::make_shared<const browser::YearIndex>(year);
    showYearList();
    const QByteArray bytes = appdisc::read(appdisc::path(QString::fromLatin1(year.index)), disc::limits::IndexFileBytes);
    archive::ArchiveIndex index;
    index.loadBytes({ bytes.constData(), static_cast<size_t>(bytes.size()) });
    m_yearIndex = std::make_shared<const browser::YearIndex>(year, std::move(index));
    showYearList();
}

void TForm2::showYearList()
{
    auto rows = std::make_unique<browser::TitleRows>(m_yearIndex);
    ListBox1->fitWidthTo(rows->texts());
    ListBox1->setRows(std::move(rows));
}

void TForm2::FormShow()
{
    setControlsVisible(false);
    // Should the first year or the picture be unreadable, the error is shown
    // and the controls come up at once, so the screen can be used and closed.
    const bool ok = DiscApplication::guarded([this] {
        // The browser opens where the reader left it: the last article read,
        // in its year, unless it is no longer on the disc.
        m_reading = std::make_unique<ReadingLog>(applicationDisc());
        // The page and the list as large as the reader left them on this disc.
        m_discKey = ReadingLog::discKey(applicationDisc());
        applyZoom(platform::settings::zoom(m_discKey));
        m_openingYear = disc::layout::YearCount - 1;
        m_openingPage = QString::fromLatin1(disc::layout::OpeningYear.firstPage);
        if (!m_reading->recent().isEmpty()) {
            const QString last = m_reading->recent().constFirst().page;
            const std::optional<int> year = yearOfPage(last);
            if (year && ArticleView::hasPage(applicationDisc(), last)) {
                m_openingYear = *year;
                m_openingPage = last;
            }
        }
        loadYear(m_openingYear);
        TransView1->Picture()->setGraphic(appdisc::picture(disc::layout::ArchivePicture));
        TransView1->Execute();
    });
    if (!ok) {
        setControlsVisible(true);
        markSettled();
    }
}

void TForm2::TransView1Complete(QObject*)
{
    platform::markOnNextPaint(ListBox1->viewport(), QStringLiteral("archive controls shown"));
    // The screen has opened once its first page is on screen (a page that
    // cannot be read ends its loading too, showing why).
    connect(
        WB, &ArticleView::loadFinished, this,
        [this](bool) {
            platform::markTime(QStringLiteral("first page loaded"));
            platform::markOnNextPaint(WB->pageWidget(), QStringLiteral("first page shown"));
            settleOnceDrawn(0);
        },
        Qt::SingleShotConnection);
    setControlsVisible(true);
    navigate(m_openingPage);
    markYear(m_openingYear);
}

void TForm2::zoom(double factor)
{
    applyZoom(std::clamp(factor, platform::settings::MinZoom, platform::settings::MaxZoom));
    if (!m_discKey.empty())
        platform::settings::setZoom(m_discKey, m_zoom);
}

void TForm2::applyZoom(double factor)
{
    // Steps of a tenth, taken and undone, come back to where they began.
    m_zoom = std::abs(factor - 1.0) < 0.01 ? 1.0 : factor;
    WB->setZoomFactor(m_zoom);
    ListBox1->setZoom(m_zoom);
}

void TForm2::wheelZoom(int delta)
{
    // A wheel's notch is 120; a touchpad's scrolls come in smaller parts.
    constexpr int Notch = 120;
    m_wheelDelta += delta;
    const int steps = m_wheelDelta / Notch;
    m_wheelDelta %= Notch;
    if (steps != 0)
        zoom(m_zoom * std::pow(1.1, steps));
}

void TForm2::markYear(int which)
{
    for (size_t i = 0; i < m_yearLinks.size(); ++i) {
        TBULabel* link = m_yearLinks[i];
        const bool shown = int(i) == which;
        link->ColorChange = !shown;
        // Chosen with the pointer, the link already shows the mark as its
        // hover colour; chosen from the keyboard, it takes the mark here.
        link->setFontColor(shown ? Mark : QColor(0, 0, 128));
        link->setChecked(shown);
    }
}

std::optional<int> TForm2::yearOfPage(const QString& page) const
{
    const QString path = QString(page).replace('\\', '/');
    for (int i = 0; i < disc::layout::YearCount; ++i)
        if (path.startsWith(QString::fromLatin1(disc::layout::Years[i].pageFolder).replace('\\', '/'), Qt::CaseInsensitive))
            return i;
    return std::nullopt;
}

void TForm2::settleOnceDrawn(int asked)
{
    // The web engine draws a page after its loading ends, and the paints of
    // its widget that come first may still show the page before. The browser
    // records the first drawing of the page's content once it is on screen;
    // from then on a paint of the widget shows it. It is asked now and then
    // until it says so; a page with nothing to draw never does, and is taken
    // as drawn after a while.
    constexpr int AskEveryMs = 25, MostAsked = 120;
    QWidget* page = WB->pageWidget();
    auto settleOnNextPaint = [this, page] {
        platform::onNextPaint(page, [this] {
            QMetaObject::invokeMethod(this, [this] { markSettled(); }, Qt::QueuedConnection);
        });
        page->update();
    };
    if (!WB->hasWebEngine() || asked >= MostAsked) {
        settleOnNextPaint();
        return;
    }
    WB->runJavaScript(QStringLiteral("performance.getEntriesByName('first-contentful-paint').length"),
                      [this, alive = m_alive, asked, settleOnNextPaint](const QVariant& drawn) {
                          if (!*alive)
                              return;
                          if (drawn.toInt() > 0)
                              settleOnNextPaint();
                          else
                              QTimer::singleShot(AskEveryMs, this, [this, asked] { settleOnceDrawn(asked + 1); });
                      });
}

void TForm2::navigate(const QString& relative)
{
    WB->open(relative);
}

void TForm2::yearClicked(int which)
{
    FullText->setChecked(false);
    loadYear(which);
    navigate(QString::fromLatin1(disc::layout::Years[which].firstPage));
    markYear(which);
}

void TForm2::BULabel3Click(QObject*) { yearClicked(0); }
void TForm2::BULabel4Click(QObject*) { yearClicked(1); }
void TForm2::BULabel5Click(QObject*) { yearClicked(2); }
void TForm2::BULabel6Click(QObject*) { yearClicked(3); }
void TForm2::BULabel7Click(QObject*) { yearClicked(4); }

void TForm2::ListBox1Click()
{
    const int row = ListBox1->currentRow();
    if (row < 0 || row >= ListBox1->rows().count() || !ListBox1->currentItem() || !ListBox1->currentItem()->isSelected())
        return;
    const QString page = ListBox1->rows().pageOf(row);
    if (page.isEmpty())
        return;
    // A list of found pages opens each with what was found marked, scrolled
    // to the first place.
    const QStringList marks = ListBox1->rows().marks();
    if (WB->shows(page)) {
        // The page shown already is not loaded again: the reader keeps the
        // place reached in it (its words marked again: twice over is once).
        if (!marks.isEmpty())
            WB->markWords(marks);
        return;
    }
    if (!marks.isEmpty())
        WB->openMarked(page, marks);
    else
        navigate(page);
}

int TForm2::rowOfPage(const QUrl& url) const
{
    const QString address = WB->pagePath(url);
    const int row = address.isEmpty() ? -1 : ListBox1->rows().rowAt(address);
    return row < ListBox1->count() ? row : -1;
}

void TForm2::pageLoaded(bool ok)
{
    const QUrl url = WB->url();
    const int row = rowOfPage(url);
    if (row >= 0) {
        if (ListBox1->currentRow() != row || !ListBox1->currentItem()->isSelected())
            ListBox1->chooseQuietly(row);
    } else if (!ListBox1->selectedItems().isEmpty()) {
        // A link led to an article the list does not hold: no row claims it.
        const QSignalBlocker quiet(ListBox1);
        ListBox1->clearSelection();
    }

    // A page opened from a list of several years (what the full text
    // search found, what was read or kept) marks its own year.
    if (!dynamic_cast<const browser::TitleRows*>(&ListBox1->rows()))
        if (const std::optional<int> year = yearOfPage(WB->pagePath(url).mid(1)))
            markYear(*year);
    const std::optional<ReadArticle> article = articleAt(url, row);
    setWindowTitle(titled(article ? article->shown() : QStringLiteral("电子期刊")));
    setAccessibleName(article ? QStringLiteral("电子期刊：%1").arg(controls::accessibleText(article->shown()))
                              : QStringLiteral("电子期刊"));
    // The page as a stop of the keys is named by its article (the web
    // engine paints and takes the keys in a widget of its own).
    for (QWidget* page = WB->pageWidget(); page && page != this; page = page->parentWidget())
        page->setAccessibleName(article ? article->shown() : QStringLiteral("文章"));
    // (A list of what was read, if shown, stays as it is: its rows do not
    // move under the reader.)
    if (article && ok && m_reading)
        m_reading->read(*article);
    nameBookmarkAction(article);

    // The find bar counts in the page now shown.
    if (Find->isVisible() && !Find->Text->text().isEmpty())
        findInPage(Find->Text->text(), false);
}

std::optional<ReadArticle> TForm2::shownArticle() const
{
    const QUrl url = WB->url();
    return articleAt(url, rowOfPage(url));
}

std::optional<ReadArticle> TForm2::articleAt(const QUrl& url, int row) const
{
    const QString address = WB->pagePath(url);
    if (address.size() <= 1) // the path on the disc, from its root
        return std::nullopt;
    if (row >= 0)
        if (std::optional<ReadArticle> article = ListBox1->rows().articleOf(row, address))
            return article;
    ReadArticle article;
    article.page = address.mid(1);
    if (const std::optional<size_t> line = m_yearIndex->lineAt(address)) {
        article.year = m_yearIndex->year();
        article.title = m_yearIndex->titleOf(*line);
    } else {
        // A page the list does not hold, reached by a link: named by its
        // year's index, else by its file, in the year its folder says.
        article.title = article.page.section('/', -1);
        if (const std::optional<int> year = yearOfPage(article.page)) {
            article.year = disc::layout::Years[*year].year;
            if (const auto index = otherYearIndex(*year))
                if (const std::optional<size_t> line = index->lineAt(address))
                    article.title = index->titleOf(*line);
        }
    }
    return article;
}

std::shared_ptr<const browser::YearIndex> TForm2::otherYearIndex(int which) const
{
    if (m_yearIndex && m_yearIndex->year() == disc::layout::Years[which].year)
        return m_yearIndex;
    auto& kept = m_otherYears[which];
    if (!kept) {
        const disc::layout::Year& year = disc::layout::Years[which];
        // An index that cannot be read names nothing: the file's name stays.
        archive::ArchiveIndex index;
        if (const auto bytes = applicationDisc().readWhole(appdisc::path(QString::fromLatin1(year.index)),
                                                           disc::limits::IndexFileBytes))
            index.loadBytes({ bytes->data(), bytes->size() });
        kept = std::make_shared<const browser::YearIndex>(year, std::move(index));
    }
    return kept;
}

void TForm2::nameBookmarkAction(const std::optional<ReadArticle>& article)
{
    const bool kept = article && m_reading && m_reading->isBookmarked(article->page);
    BookmarkAction->setText(kept ? QStringLiteral("移出收藏") : QStringLiteral("加入收藏"));
}

void TForm2::showSaved(bool bookmarks)
{
    if (!m_reading || !ListBox1->isVisible())
        return;
    if (FullText->isChecked())
        FullText->setChecked(false);
    auto rows = std::make_unique<browser::SavedRows>(bookmarks ? m_reading->bookmarks() : m_reading->recent(), bookmarks);
    QStringList texts;
    for (const ReadArticle& a : rows->articles())
        texts << a.shown();
    ListBox1->fitWidthTo(texts);
    const bool none = rows->articles().isEmpty();
    ListBox1->setRows(std::move(rows));
    if (none)
        ListBox1->chooseQuietly(-1); // a note, not a row to open
    const int row = rowOfPage(WB->url());
    if (row >= 0)
        ListBox1->chooseQuietly(row);
}

void TForm2::toggleBookmark()
{
    const std::optional<ReadArticle> article = shownArticle();
    if (!article || !m_reading || !WB->isVisible())
        return;
    QString said;
    if (m_reading->isBookmarked(article->page)) {
        m_reading->removeBookmark(article->page);
        said = QStringLiteral("已移出收藏：%1").arg(article->shown());
    } else if (m_reading->addBookmark(*article)) {
        said = QStringLiteral("已收藏：%1").arg(article->shown());
    } else {
        showMessage(QStringLiteral("收藏已满（%1 篇），请先移出一些。").arg(ReadingLog::MostBookmarks));
        return;
    }
    nameBookmarkAction(article);
    if (ListBox1->rows().holdsBookmarks())
        showSaved(true);
    QToolTip::showText(Bookmarks->mapToGlobal(QPoint(0, -Bookmarks->height() - 8)), platform::plainHint(said), Bookmarks);
    controls::announce(this, said);
}

void TForm2::removeChosenBookmark()
{
    const int row = ListBox1->currentRow();
    if (!ListBox1->rows().holdsBookmarks() || row < 0 || row >= ListBox1->rows().count())
        return;
    const QString page = ListBox1->rows().pageOf(row);
    if (page.isEmpty())
        return;
    m_reading->removeBookmark(page);
    showSaved(true);
    // The row that took its place is the chosen one, for the next Delete.
    if (const int left = int(m_reading->bookmarks().size()); left > 0)
        ListBox1->chooseQuietly(std::min(row, left - 1));
}

namespace {

// A file name made of an article's title: what a file system refuses or a
// shell misreads is replaced, and a title of any length gives a name of a
// length that every file system takes.
QString fileNameOf(const QString& title)
{
    constexpr qsizetype MostCharacters = 80;
    QString name;
    for (const QChar c : title) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format || c == '/' || c == '\\'
            || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|')
            name += '_';
        else
            name += c;
    }
    name = name.simplified().left(MostCharacters);
    while (name.startsWith('.'))
        name.remove(0, 1);
    return name.isEmpty() ? QStringLiteral("文章") : name;
}

// Where the last PDF was saved in this run, for the next one.
QString& pdfFolder()
{
    static QString folder;
    return folder;
}

} // namespace

void TForm2::saveAsPdf()
{
    const std::optional<ReadArticle> article = shownArticle();
    if (!article || !WB->isVisible())
        return;
    if (pdfFolder().isEmpty()) {
        pdfFolder() = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (pdfFolder().isEmpty() || !QFileInfo(pdfFolder()).isDir())
            pdfFolder() = QDir::homePath();
    }
    auto* dialog = new QFileDialog(this, QStringLiteral("另存为 PDF"), pdfFolder() + '/' + fileNameOf(article->title) + QStringLiteral(".pdf"),
                                   QStringLiteral("PDF 文件 (*.pdf)"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(QStringLiteral("pdf"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The screen's window is the active one again once the dialog has gone,
    // with or without a window manager to give it back: its keys (Ctrl+P and
    // the like) work only in the active window.
    connect(dialog, &QDialog::finished, this, [this] { activateWindow(); });
    connect(dialog, &QFileDialog::fileSelected, this, [this, alive = m_alive](const QString& file) {
        pdfFolder() = QFileInfo(file).absolutePath();
        WB->printToPdf(file, [this, alive, file](bool ok) {
            if (*alive)
                pdfWritten(ok, file);
        });
    });
    dialog->open();
}

void TForm2::printPage()
{
    if (!shownArticle() || !WB->isVisible())
        return;
    WB->print(this, [this, alive = m_alive](bool ok, const QString& file) {
        if (!*alive)
            return;
        if (!file.isEmpty())
            pdfWritten(ok, file); // printed to a file
        else if (!ok)
            showMessage(QStringLiteral("无法打印这篇文章。"));
    });
}

void TForm2::pdfWritten(bool ok, const QString& file)
{
    const QString path = QDir::toNativeSeparators(file);
    if (!ok) {
        showMessage(QStringLiteral("无法保存 PDF 文件：%1").arg(path));
        return;
    }
    showNotice(QStringLiteral("已保存到 %1").arg(QFileInfo(file).fileName()), path);
}

void TForm2::showNotice(const QString& text, const QString& detail)
{
    // A name of any length stays within the page's width.
    const int widest = WB->width() - 16;
    Notice->setText(Notice->fontMetrics().elidedText(text, Qt::ElideMiddle, widest - 16));
    Notice->setToolTip(detail);
    Notice->adjustSize();
    Notice->move(WB->x() + 8, WB->geometry().bottom() - 3 - Notice->height());
    Notice->show();
    Notice->raise();
    Notice->setAccessibleName(text);
    Notice->setAccessibleDescription(detail);
    controls::announce(this, text);
    m_noticeTime->start();
}

void TForm2::openFind()
{
    if (!WB->isVisible())
        return;
    if (!Find->isVisible()) {
        // The keys go back where they were when the bar closes.
        QWidget* focus = QApplication::focusWidget();
        m_focusBeforeFind = focus && isAncestorOf(focus) ? focus : nullptr;
        Find->open();
        if (!Find->Text->text().isEmpty())
            findInPage(Find->Text->text(), false);
        return;
    }
    Find->open();
}

void TForm2::closeFind()
{
    ++m_findsAsked; // an answer still on its way is for the closed bar
    // The keys go back before the bar hides: hiding it with them would
    // hand them to the next control first, and a screen reader would hear
    // both.
    if (Find->isAncestorOf(QApplication::focusWidget())) {
        QWidget* back = m_focusBeforeFind && m_focusBeforeFind->isVisible() ? m_focusBeforeFind.data() : ListBox1;
        back->setFocus(Qt::OtherFocusReason);
    }
    Find->hide();
    Find->clearCount();
    WB->findText(QString(), false);
}

void TForm2::findInPage(const QString& text, bool backward)
{
    const int asked = ++m_findsAsked;
    // The web engine answers later, perhaps as the screen goes.
    WB->findText(text, backward, [this, alive = m_alive, asked](int active, int matches) {
        if (*alive && asked == m_findsAsked)
            Find->showCount(active, matches);
    });
}

void TForm2::keyPressEvent(QKeyEvent* event)
{
    // Esc closes the find bar first; the next one is the screen's own.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && Find->isVisible()) {
        closeFind();
        return;
    }
    TScreen::keyPressEvent(event);
}

void TForm2::ListBox1MouseMove(const QPoint& pos)
{
    ListBox1->showHintAt(pos);
}

void TForm2::showMessage(const QString& text)
{
    platform::MessageBoxes::current().show(this, text, QString(), platform::BoxIcon::None, platform::BoxButtons::Ok);
}

void TForm2::BULabel1Click(QObject*)
{
    if (Edit1->text().isEmpty()) {
        showMessage(QString::fromUtf8(archive::EmptyQueryMessage));
        return;
    }
    if (FullText->isChecked()) {
        fullTextSearch();
        return;
    }
    if (AllYears->isChecked()) {
        searchAllYears();
        return;
    }
    const archive::SearchResult result = archive::search(m_yearIndex->index().lines(), platform::toGbk(Edit1->text()).toStdString());
    ListBox1->setRows(std::make_unique<browser::TitleRows>(m_yearIndex, result, Edit1->text()));
    if (ListBox1->rows().count() == 0)
        showMessage(QString::fromUtf8(archive::NoMatchMessage));
    else
        sayHowManyFound();
}

void TForm2::sayHowManyFound()
{
    // The keys stay in the search box (Down goes on to the list): a screen
    // reader hears what came of the search.
    controls::announce(this, QStringLiteral("%1：%2 篇").arg(ListBox1->rows().name()).arg(ListBox1->rows().count()));
}

void TForm2::searchAllYears()
{
    std::vector<std::shared_ptr<const browser::YearIndex>> years;
    for (int i = 0; i < disc::layout::YearCount; ++i)
        years.push_back(otherYearIndex(i));
    auto rows = std::make_unique<browser::YearTitleRows>(years, Edit1->text());
    ListBox1->fitWidthTo(rows->texts());
    ListBox1->setRows(std::move(rows));
    if (ListBox1->rows().count() == 0)
        showMessage(QString::fromUtf8(archive::NoMatchMessage));
}

void TForm2::fullTextSearch()
{
    m_fullTextQuery = Edit1->text();
    if (m_fullText) {
        showFullTextHits();
        return;
    }
    if (m_opening)
        return; // the query runs when the index is ready
    // The first full-text search opens the disc's index, or builds it in the
    // background while the list shows how far.
    ListBox1->setRows(std::make_unique<browser::NoteRows>(QStringLiteral("正在准备全文索引……")));
    ListBox1->chooseQuietly(-1); // a note, not a row to open
    m_opening = new FullTextOpening(applicationDisc(), this);
    connect(m_opening, &FullTextOpening::progress, this, [this](size_t done, size_t total) {
        if (ListBox1->count() == 1)
            ListBox1->item(0)->setText(QStringLiteral("正在建立全文索引：%1/%2").arg(done).arg(total));
    });
    connect(m_opening, &FullTextOpening::finished, this, [this](const FullTextOpening::Opened& opened) {
        m_opening->deleteLater();
        m_opening = nullptr;
        if (!opened) {
            showMessage(QStringLiteral("无法建立全文索引：%1").arg(platform::errorText(opened)));
            // Not an empty list to stare at: the box is cleared and the
            // year's titles come back (ticking it again tries once more).
            if (FullText->isChecked())
                FullText->setChecked(false);
            else
                showYearList();
            return;
        }
        m_fullText = *opened;
        if (FullText->isChecked())
            showFullTextHits();
    });
}

void TForm2::showFullTextHits()
{
    // The best 200 of all years, best first; the hints of the rows in view
    // now, the others' when the pointer reaches them.
    auto rows = std::make_unique<browser::HitRows>(m_fullText, m_fullTextQuery, m_fullText->search(m_fullTextQuery.toStdString(), 200, 32).hits);
    QStringList texts;
    for (int row = 0; row < rows->count(); ++row)
        texts << rows->text(row);
    ListBox1->fitWidthTo(texts);
    ListBox1->setRows(std::move(rows));
    if (ListBox1->rows().count() == 0)
        showMessage(QString::fromUtf8(archive::NoMatchMessage));
    else
        sayHowManyFound();
}

void TForm2::leaveFullText()
{
    showYearList(); // as it was before the full-text search
}

void TForm2::Edit1KeyUp(int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return;
    // Enter again on the query the list shows: the chosen row (the first,
    // unless another was chosen since) opens, as Enter in the list does.
    const QListWidgetItem* chosen = ListBox1->currentItem();
    if (ListBox1->rows().answers(Edit1->text(), FullText->isChecked()) && chosen && chosen->isSelected()) {
        ListBox1Click();
        return;
    }
    BULabel1Click(Edit1);
}

void TForm2::CB1Click(QObject*)
{
    close();
}

bool TForm2::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ListBox1->viewport() && event->type() == QEvent::MouseButtonPress) {
        // A click on the chosen row chooses it again: its page comes back if
        // a link has left it. (A click on another row changes the choice,
        // which opens that one.)
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QListWidgetItem* item = ListBox1->itemAt(mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton && mouse->modifiers() == Qt::NoModifier && item
            && item == ListBox1->currentItem() && item->isSelected())
            ListBox1Click();
    }
    if (watched == ListBox1->viewport() && event->type() == QEvent::Wheel) {
        // Ctrl and the wheel zoom over the list as over the page.
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            wheelZoom(wheel->angleDelta().y());
            return true;
        }
    }
    if (watched == Edit1 && event->type() == QEvent::KeyPress) {
        // Down from the search box goes on to what it found, as in a
        // browser's address bar; nothing is opened by it.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier && ListBox1->count() > 0) {
            if (ListBox1->currentRow() < 0)
                ListBox1->chooseQuietly(0);
            ListBox1->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    if (watched == Edit1 && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        // A search runs on the release of an Enter whose press the box itself
        // received: the release of the Enter that closed a message box, or an
        // auto-repeated one, is not a new search.
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (event->type() == QEvent::KeyPress && enter && !key->isAutoRepeat())
            m_enterPressed = true;
        if (event->type() == QEvent::KeyRelease && !key->isAutoRepeat()) {
            const bool ours = !enter || std::exchange(m_enterPressed, false);
            if (ours)
                Edit1KeyUp(key->key());
        }
    }
    if (watched == ListBox1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ListBox1Click();
            return true;
        }
        if (key == Qt::Key_Delete && ListBox1->rows().holdsBookmarks()) {
            removeChosenBookmark();
            return true;
        }
    }
    if (watched == ListBox1->viewport() && event->type() == QEvent::ContextMenu && ListBox1->rows().holdsBookmarks()) {
        // A kept article's row can be let go of with the pointer too.
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        if (QListWidgetItem* item = ListBox1->itemAt(menuEvent->pos()); item && !ListBox1->rows().pageOf(ListBox1->row(item)).isEmpty()) {
            ListBox1->chooseQuietly(ListBox1->row(item));
            auto* menu = new QMenu(this);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->addAction(QStringLiteral("移出收藏"), this, [this] { removeChosenBookmark(); });
            menu->popup(menuEvent->globalPos());
            return true;
        }
    }
    return TScreen::eventFilter(watched, event);
}
