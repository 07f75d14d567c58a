#include "TForm4.h"

#include "AppDisc.h"
#include "DiscApplication.h"
#include "ScreenFont.h"
#include "controls/ControlAccessibility.h"
#include "disc/Limits.h"
#include "disc/WholeFile.h"
#include "platform/adapters/DiscError.h"
#include "disc/Layout.h"
#include "platform/adapters/ErrorText.h"
#include "platform/adapters/Gbk.h"
#include "platform/desktop/Launcher.h"
#include "platform/pictures/PictureFile.h"
#include "platform/pictures/QtAdapters.h"

#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>

TForm4* Form4 = nullptr;

namespace {

QLabel* caption(QWidget* parent, const QString& text, QRect geometry)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(geometry);
    label->setFont(screenFont(QStringLiteral("LiSu"), 21));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, QColor(0, 255, 255)); // clAqua
    label->setPalette(p);
    label->adjustSize();
    return label;
}

TBULabel* gameLink(QWidget* parent, const QString& text, QRect geometry)
{
    auto* link = new TBULabel(text, parent);
    link->setGeometry(geometry);
    link->setFont(screenFont(QStringLiteral("SimSun"), 14));
    link->setFontColor(QColor(255, 255, 0)); // clYellow
    link->ColorOnEnter = Qt::red;
    link->adjustSize(); // labels size themselves to their text
    return link;
}

// The description box shows that it has the keys: it has no frame of its
// own, and a style draws no focus frame for a frameless text box.
class DescriptionBox : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPlainTextEdit::paintEvent(event);
        if (hasFocus()) {
            QPainter painter(viewport());
            controls::drawFocusRing(painter, viewport()->rect());
        }
    }
    void focusInEvent(QFocusEvent* event) override
    {
        QPlainTextEdit::focusInEvent(event);
        viewport()->update();
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QPlainTextEdit::focusOutEvent(event);
        viewport()->update();
    }
};

} // namespace

TForm4::TForm4(QWidget* parent)
    : TScreen(parent)
{
    // What a screen reader names the window by.
    setAccessibleName(QStringLiteral("游戏天地"));
    setClientSize(800, 600);
    TransView1 = createBackground(73);
    TransView1->OnComplete = [this](QObject* s) { TransView1Complete(s); };

    Image1 = new QLabel(this);
    Image1->setGeometry(442, 223, 228, 137);
    Image1->setScaledContents(true); // stretched, aspect ratio not kept
    Label1 = caption(this, QStringLiteral("射击"), { 100, 192, 44, 21 });
    Label3 = caption(this, QStringLiteral("格斗冒险"), { 68, 272, 88, 21 });
    Label7 = caption(this, QStringLiteral("体育"), { 100, 400, 44, 21 });
    BULabel1 = gameLink(this, QStringLiteral("宇宙巡航机"), { 172, 240, 70, 14 });
    BULabel5 = gameLink(this, QStringLiteral("蓝狗猎宝"), { 180, 320, 56, 14 });
    BULabel6 = gameLink(this, QStringLiteral("魔法小美人鱼"), { 168, 360, 84, 14 });
    BULabel13 = gameLink(this, QStringLiteral("保龄球"), { 188, 448, 42, 14 });
    BULabel14 = gameLink(this, QStringLiteral("松鼠高尔夫"), { 176, 488, 70, 14 });
    BULabel19 = gameLink(this, QStringLiteral("安装/运行"), { 702, 247, 19, 90 });
    BULabel19->setFont(screenFont(QStringLiteral("SimSun"), 16, true));
    BULabel19->setWordWrap(true);
    // One character a line: the caption is broken to fit the 19-pixel width.
    // The desktop's Chinese font sets its lines a little further apart than
    // the original face did, so the label is a few pixels taller than laid out.
    BULabel19->setText(QStringLiteral("安\n装\n/\n运\n行"));
    BULabel19->resize(19, 104);
    BULabel19->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    BULabel19->setAccessibleName(QStringLiteral("安装/运行"));
    BULabel20 = new TBULabel(QStringLiteral("返 回"), this);
    BULabel20->setGeometry(728, 568, 40, 16);
    BULabel20->setFont(screenFont(QStringLiteral("SimHei"), 16));
    BULabel20->setFontColor(Qt::white);
    BULabel20->ColorOnEnter = Qt::red;
    BULabel20->adjustSize();
    BULabel20->setAccessibleName(QStringLiteral("返回"));
    BULabel2 = gameLink(this, QStringLiteral("乒乓球"), { 192, 528, 42, 14 });

    Memo1 = new DescriptionBox(this);
    Memo1->setGeometry(470, 373, 248, 151);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setTabChangesFocus(true);
    Memo1->setAccessibleName(QStringLiteral("游戏介绍"));
    Image1->setAccessibleName(QStringLiteral("游戏画面"));

    BULabel1->OnClick = [this](QObject* s) { BULabel1Click(s); };
    BULabel5->OnClick = [this](QObject* s) { BULabel5Click(s); };
    BULabel6->OnClick = [this](QObject* s) { BULabel6Click(s); };
    BULabel13->OnClick = [this](QObject* s) { BULabel13Click(s); };
    BULabel14->OnClick = [this](QObject* s) { BULabel14Click(s); };
    BULabel2->OnClick = [this](QObject* s) { BULabel2Click(s); };
    BULabel19->OnClick = [this](QObject* s) { BULabel19Click(s); };
    BULabel20->OnClick = [this](QObject* s) { BULabel20Click(s); };
    // Tab goes down the game links, then to install/run and return.
    setTabOrder(Memo1, BULabel1);
    setTabOrder(BULabel1, BULabel5);
    setTabOrder(BULabel5, BULabel6);
    setTabOrder(BULabel6, BULabel13);
    setTabOrder(BULabel13, BULabel14);
    setTabOrder(BULabel14, BULabel2);
    setTabOrder(BULabel2, BULabel19);
    setTabOrder(BULabel19, BULabel20);
    const std::pair<TBULabel*, int> links[] = { { BULabel1, 0 }, { BULabel5, 1 }, { BULabel6, 2 },
                                                { BULabel13, 3 }, { BULabel14, 4 }, { BULabel2, 5 } };
    for (const auto& [link, game] : links) {
        m_gameOfLink.insert(link, QString::fromLatin1(disc::layout::Games[game]));
        link->installEventFilter(this);
    }
    FormCreate();
}

bool TForm4::eventFilter(QObject* watched, QEvent* event)
{
    // Tab to a game shows it as a click would: its picture and description.
    if (event->type() == QEvent::FocusIn && reachedByKeyboard(static_cast<QFocusEvent*>(event)->reason())) {
        if (const auto game = m_gameOfLink.constFind(watched); game != m_gameOfLink.constEnd()) {
            const QString base = *game;
            DiscApplication::guarded([this, base] { chooseGame(base); });
        }
    }
    return TScreen::eventFilter(watched, event);
}

void TForm4::FormCreate()
{
    m_currentGame.clear();
}

QList<QWidget*> TForm4::shownAfterTransition() const
{
    return { Label1, Label3, Label7, BULabel1, BULabel2, BULabel5, BULabel6, BULabel13, BULabel14, BULabel19, BULabel20, Memo1 };
}

void TForm4::loadDescription()
{
    QByteArray bytes = appdisc::read(appdisc::path(m_currentGame + QStringLiteral(".txt")), disc::limits::DescriptionBytes);
    // CR LF, a lone CR and a lone LF all break the line.
    bytes.replace("\r\n", "\n").replace('\r', '\n');
    Memo1->setPlainText(platform::fromGbk(bytes));
}

void TForm4::loadPicture()
{
    const gfx::Bitmap picture = appdisc::picture(appdisc::path(m_currentGame + QStringLiteral(".jpg")));
    Image1->setPixmap(QPixmap::fromImage(platform::toQImage(picture).copy()));
}

void TForm4::FormShow()
{
    setClientSize(800, 600);
    m_currentGame = QString::fromLatin1(disc::layout::Games[0]);
    // Each step stops the rest when it fails, and the screen is shown all the
    // same: with the controls as laid out when the transition cannot start.
    const bool ok = DiscApplication::guarded([this] {
        loadDescription();
        TransView1->Picture()->setGraphic(appdisc::picture(disc::layout::GamesPicture));
        TransView1->Execute();
        for (QWidget* w : shownAfterTransition())
            w->hide();
        loadPicture();
        Image1->hide();
    });
    if (!ok && !TransView1->Busy())
        markSettled(); // no transition to wait for
}

void TForm4::TransView1Complete(QObject*)
{
    for (QWidget* w : shownAfterTransition())
        w->show();
    Image1->show();
}

void TForm4::chooseGame(const QString& basePath)
{
    // The choice stands even when its files fail to load.
    m_currentGame = basePath;
    loadDescription();
    loadPicture();
}

void TForm4::BULabel1Click(QObject*) { chooseGame(QString::fromLatin1(disc::layout::Games[0])); }
void TForm4::BULabel5Click(QObject*) { chooseGame(QString::fromLatin1(disc::layout::Games[1])); }
void TForm4::BULabel6Click(QObject*) { chooseGame(QString::fromLatin1(disc::layout::Games[2])); }
void TForm4::BULabel13Click(QObject*) { chooseGame(QString::fromLatin1(disc::layout::Games[3])); }
void TForm4::BULabel14Click(QObject*) { chooseGame(QString::fromLatin1(disc::layout::Games[4])); }
void TForm4::BULabel2Click(QObject*) { chooseGame(QString::fromLatin1(disc::layout::Games[5])); }

void TForm4::BULabel19Click(QObject*)
{
    // A game needs the files beside it.
    DiscApplication::guarded([this] { appdisc::open(appdisc::path(m_currentGame + QStringLiteral(".exe")), true); });
}

void TForm4::BULabel20Click(QObject*)
{
    close();
}
