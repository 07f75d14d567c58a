// makedisc: writes the demo disc, a small but complete disc for discfront.
//
// usage: makedisc OUTDIR

#include "DiscWriter.h"
#include "Pictures.h"
#include "disc/Layout.h"

#include <QGuiApplication>
#include <QStringList>

#include <cstdio>

namespace {

namespace layout = disc::layout;

// A path of the disc's table as the file is written: with '/' between names.
QString onDisc(const char* relative)
{
    // Every backslash in a layout path becomes '/', and the path is read as Latin-1, so a layout
    // entry must use only bytes that encoding covers.
    return QString::fromLatin1(relative).replace('\\', '/');
}

// The caption the program names a command's button by, drawn on the picture.
template<size_t N>
QString captionOf(const layout::Caption (&captions)[N], const char* command)
{
    // Entries are compared as exact byte strings and the first match wins, so a command listed
    // twice takes its first caption.
    for (const layout::Caption& c : captions)
        if (qstrcmp(c.command, command) == 0)
            return QString::fromUtf8(c.caption);
    // With no match the command's own text becomes the caption, so a command missing from the
    // table still gets a labelled button.
    return QString::fromLatin1(command);
}

// The rectangle is in picture pixels; the caption is drawn on the picture, and the hint goes into
// the button map.
MenuButton mainButton(QRect rect, const char* command, const QString& hint)
{
    return { rect, command, captionOf(layout::MainCaptions, command), hint };
}

// Same as mainButton, with the caption looked up in PartnerCaptions.
MenuButton partnerButton(QRect rect, const char* command, const QString& hint)
{
    return { rect, command, captionOf(layout::PartnerCaptions, command), hint };
}

// Six buttons in a two-column grid: x 100 and 440, rows at y 220, 320 and 420, each 260 by 70. The
// same vector both draws the menu pictures and writes the button map, so the clickable areas match
// what is drawn.
const QVector<MenuButton> MainButtons = {
    mainButton({ 100, 220, 260, 70 }, layout::mainmenu::Archive, QStringLiteral("阅读1998—2002年全部文章")),
    mainButton({ 440, 220, 260, 70 }, layout::mainmenu::Games, QStringLiteral("六款精选小游戏")),
    mainButton({ 100, 320, 260, 70 }, layout::mainmenu::Partners, QStringLiteral("合作伙伴的软件与网站")),
    mainButton({ 440, 320, 260, 70 }, layout::mainmenu::Guide, QStringLiteral("光盘使用说明")),
    mainButton({ 100, 420, 260, 70 }, layout::mainmenu::Portal, QStringLiteral("访问本刊网站")),
    mainButton({ 440, 420, 260, 70 }, layout::mainmenu::Exit, QStringLiteral("退出光盘")),
};

// The same grid as MainButtons, so both menus place their buttons alike.
const QVector<MenuButton> PartnerButtons = {
    partnerButton({ 100, 220, 260, 70 }, layout::partnermenu::KingsoftSite, QStringLiteral("访问金山公司网站")),
    partnerButton({ 440, 220, 260, 70 }, layout::partnermenu::KingsoftSetup, QStringLiteral("从光盘安装金山毒霸")),
    partnerButton({ 100, 320, 260, 70 }, layout::partnermenu::UleadSite, QStringLiteral("访问友立公司网站")),
    partnerButton({ 440, 320, 260, 70 }, layout::partnermenu::UleadSetup, QStringLiteral("从光盘安装会声会影试用版")),
    partnerButton({ 100, 420, 260, 70 }, layout::partnermenu::UleadManual, QStringLiteral("打开会声会影使用手册（PDF）")),
    partnerButton({ 440, 420, 260, 70 }, layout::partnermenu::Home, QStringLiteral("回到主菜单")),
};

// One "[BRF INFO]" section holding the count, then for each button a "[ButtonN]" section with x,
// y, width, height, command and hint, one per line. With two buttons the text begins "[BRF
// INFO]\n2\n[Button1]\n100\n220\n260\n70\n". The caption is not written; it exists only on the
// picture.
QString buttonMap(const QVector<MenuButton>& buttons)
{
    QString text = QStringLiteral("[BRF INFO]\n%1\n").arg(buttons.size());
    // Pre-incremented below, so sections are numbered from 1.
    int i = 0;
    for (const MenuButton& b : buttons)
        text += QStringLiteral("[Button%1]\n%2\n%3\n%4\n%5\n%6\n%7\n")
                    .arg(++i)
                    .arg(b.rect.x())
                    .arg(b.rect.y())
                    .arg(b.rect.width())
                    .arg(b.rect.height())
                    .arg(QString::fromLatin1(b.command))
                    .arg(b.hint);
    return text;
}

struct Year {
    int year;
    // Every year has its own pattern; pageName fills %1 with the article number.
    QString page; // printf-style page name with one number
};
const Year Years[] = { { 1998, "1998rj%1" }, { 1999, "99rj%1" }, { 2000, "2000rj%1" }, { 2001, "rj%1" }, { 2002, "2002rj%1" } };

const QStringList Columns = { QStringLiteral("软件指南"), QStringLiteral("硬件评测"), QStringLiteral("网络时代"),
                              QStringLiteral("编程天地"), QStringLiteral("游戏世界"), QStringLiteral("读者来信") };
// There are 36 topics; writeArchive picks one by (n + year) % 36, so the same article number gets
// a different topic in each year.
const QStringList Topics = {
    QStringLiteral("Windows 98 安装全攻略"), QStringLiteral("让你的 Modem 跑得更快"), QStringLiteral("Linux 初体验"),
    QStringLiteral("用 Delphi 编写屏幕保护程序"), QStringLiteral("主板 BIOS 设置详解"), QStringLiteral("打造家庭局域网"),
    QStringLiteral("电子邮件使用技巧"), QStringLiteral("Office 2000 新功能一览"), QStringLiteral("显卡选购指南"),
    QStringLiteral("千年虫问题答疑"), QStringLiteral("网页制作入门：HTML 基础"), QStringLiteral("数码相机与图像处理"),
    QStringLiteral("硬盘分区与格式化"), QStringLiteral("杀毒软件横向评测"), QStringLiteral("C 语言学习笔记"),
    QStringLiteral("光驱刻录机大比拼"), QStringLiteral("注册表修改技巧"), QStringLiteral("MP3 音乐随身听"),
    QStringLiteral("上网费用省钱秘诀"), QStringLiteral("系统优化十招"), QStringLiteral("打印机常见故障排除"),
    QStringLiteral("Java 编程初步"), QStringLiteral("即时通信软件 OICQ"), QStringLiteral("笔记本电脑选购"),
    QStringLiteral("键盘快捷键大全"), QStringLiteral("数据备份与恢复"), QStringLiteral("声卡与音箱搭配"),
    QStringLiteral("FTP 下载工具使用"), QStringLiteral("电脑游戏的历史"), QStringLiteral("Visual Basic 小程序"),
    QStringLiteral("网上购物须知"), QStringLiteral("电源管理与节能"), QStringLiteral("中文输入法比较"),
    QStringLiteral("扫描仪使用心得"), QStringLiteral("个人主页制作实例"), QStringLiteral("读者问答精选"),
};

QString pageName(const Year& y, int n)
{
    // Pads the number to three digits with zeros: for 1999 and n = 7 this gives "99rj007".
    return y.page.arg(n, 3, 10, QLatin1Char('0'));
}

QString article(const Year& y, int n, int count, const QString& title)
{
    // The page declares gb2312, matching the GBK text the disc writer is given.
    QString html = QStringLiteral(
        "<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">\n"
        "<title>%1</title>\n<style>body{font-family:'WenQuanYi Zen Hei',sans-serif;margin:18px;line-height:1.7;"
        "color:#223;background:#fdfcf7} h1{font-size:20px;color:#1b3f7a} .nav{font-size:12px;border-top:1px solid #ccd;"
        "padding-top:8px} .col{color:#a33;font-size:12px}</style>\n</head>\n<body>\n")
                       .arg(title);
    html += QStringLiteral("<p class=\"col\">%1年 第%2期 · %3</p>\n<h1>%4</h1>\n")
                .arg(y.year)
                .arg((n - 1) % 12 + 1)
                .arg(Columns[n % Columns.size()])
                .arg(title);
    for (int k = 0; k < 4; ++k)
        html += QStringLiteral("<p>本文是%1年合订本中的第%2篇文章。这里介绍“%3”的要点：先了解基本概念，再动手实践，"
                               "遇到问题时查阅本刊以往的文章，往往能找到答案。第%4段。</p>\n")
                    .arg(y.year)
                    .arg(n)
                    .arg(title)
                    .arg(k + 1);
    html += QStringLiteral("<p class=\"nav\">");
    // The first article gets no previous link and the last no next link; the link to article 1 is
    // always written.
    if (n > 1)
        html += QStringLiteral("<a href=\"%1.htm\">上一篇</a> ").arg(pageName(y, n - 1));
    if (n < count)
        html += QStringLiteral("<a href=\"%1.htm\">下一篇</a> ").arg(pageName(y, n + 1));
    html += QStringLiteral("<a href=\"%1.htm\">本年第一篇</a></p>\n</body>\n</html>\n").arg(pageName(y, 1));
    return html;
}

void writeArchive(DiscWriter& disc)
{
    for (const Year& y : Years) {
        // Gives 30 to 36 articles a year: 1998 % 7 is 3, so 33 articles; 2002 % 7 is 0, so 30.
        const int count = 30 + (y.year % 7);
        QString index;
        for (int n = 1; n <= count; ++n) {
            const QString title = QStringLiteral("%1：%2").arg(Columns[n % Columns.size()], Topics[(n + y.year) % Topics.size()]);
            // Each index line is "page;title" with the page named without ".htm", e.g. "99rj001;"
            // followed by that article's title.
            index += pageName(y, n) + ';' + title + '\n';
            disc.gbkText(QStringLiteral("DATA/%1/htm/%2.htm").arg(y.year).arg(pageName(y, n)), article(y, n, count, title));
        }
        // The index for a year is written once, after all of its articles.
        disc.gbkText(QStringLiteral("DATA/%1/%1.znt").arg(y.year), index);
    }
}

struct Game {
    // base is the path without extension; the .txt, .jpg and .exe of a game all share it.
    QString base, name, text;
};

void writeGames(DiscWriter& disc)
{
    const Game games[] = {
        { onDisc(layout::Games[0]), QStringLiteral("宇宙巡航机"),
          QStringLiteral("宇宙巡航机\n\n驾驶战机穿越七个星系，击退入侵的敌舰。方向键移动，空格键射击，收集能量块可以升级武器。") },
        { onDisc(layout::Games[1]), QStringLiteral("蓝狗猎宝"),
          QStringLiteral("蓝狗猎宝\n\n小蓝狗要在古堡里找到所有宝石。跳跃、躲避机关，注意时间限制。") },
        { onDisc(layout::Games[2]), QStringLiteral("魔法小美人鱼"),
          QStringLiteral("魔法小美人鱼\n\n帮助小美人鱼用魔法泡泡救出被困的海洋朋友，共三十关。") },
        { onDisc(layout::Games[3]), QStringLiteral("保龄球"),
          QStringLiteral("保龄球\n\n圣诞小精灵来打保龄球！用鼠标控制方向和力度，看你能否打出全中。") },
        { onDisc(layout::Games[4]), QStringLiteral("松鼠高尔夫"),
          QStringLiteral("松鼠高尔夫\n\n和松鼠一起在森林里打高尔夫，十八个洞，每个洞都有不同的障碍。") },
        { onDisc(layout::Games[5]), QStringLiteral("乒乓球"),
          QStringLiteral("乒乓球\n\n经典的乒乓球对战，可以与电脑或朋友比赛。鼠标控制球拍，左键发球。") },
    };
    // Seeds run 1 to 6 in table order, one per game, and are handed to pictures::game together
    // with the name.
    int seed = 1;
    for (const Game& g : games) {
        disc.gbkText(g.base + ".txt", g.text);
        disc.jpeg(g.base + ".jpg", pictures::game(g.name, seed++));
        // The .exe holds only a short line of text.
        disc.bytes(g.base + ".exe", QByteArray("MZ placeholder: this demo disc carries no real games.\r\n"));
    }
}

// Builds a one-page PDF of five numbered objects: catalog, page tree, page, content stream and a
// Helvetica font, showing the text at 18 points from (72, 720).
QByteArray tinyPdf(const QString& text)
{
    // The text is taken as Latin-1 and placed inside the parentheses of the show operator.
    const QByteArray body = "BT /F1 18 Tf 72 720 Td (" + text.toLatin1() + ") Tj ET";
    QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(body.size()) + " >>\nstream\n" + body + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<int> offsets;
    // Each offset is recorded before its object is appended, so it points at "N 0 obj"; the first
    // object always sits at 9, the length of "%PDF-1.4\n".
    for (int i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const int xref = pdf.size();
    // The table counts objects plus one (6 here) because entry 0 is the fixed free entry.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (int o : offsets)
        pdf += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    // startxref gives the byte position where "xref" starts, taken before the table was appended.
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

void writeExtras(DiscWriter& disc)
{
    // The same bytes serve all three installers.
    const QByteArray placeholder("MZ placeholder installer of the demo disc.\r\n");
    disc.bytes(onDisc(layout::KingsoftInstaller), placeholder);
    disc.bytes(onDisc(layout::UleadInstaller), placeholder);
    disc.bytes(onDisc(layout::UleadManualFile), tinyPdf("VideoStudio 5 manual (demo disc)"));
    disc.bytes(onDisc(layout::ReaderInstaller), placeholder);
    disc.gbkText(onDisc(layout::GuidePage),
                 QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">"
                                "<title>光盘使用说明</title></head><body style=\"font-family:sans-serif;margin:24px\">"
                                "<h1>光盘使用说明</h1><p>主菜单上的按钮在鼠标经过时会亮起，点击即可进入：</p><ul>"
                                "<li>电子期刊：按年份浏览和搜索1998—2002年的全部文章；</li>"
                                "<li>游戏天地：六款小游戏的介绍与运行；</li>"
                                "<li>合作伙伴：合作伙伴的网站、安装程序和手册；</li>"
                                "<li>退出：显示告别画面，点击后退出。</li></ul></body></html>\n"));
}

} // namespace

int main(int argc, char** argv)
{
    // Only set when unset, so a platform the user chose stays; it must be set before
    // QGuiApplication is built, which picks the platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: makedisc OUTDIR\n");
        return 2;
    }
    // The output folder comes from argv as local 8-bit text.
    DiscWriter disc(QString::fromLocal8Bit(argv[1]));
    const QString title = QStringLiteral("电脑爱好者 · 五年合订本");
    // Each menu is drawn twice from the same buttons: lit false for the normal picture, true for
    // the hover picture.
    disc.jpeg(onDisc(layout::MainPicture), pictures::menu(title, QStringLiteral("1998—2002 全部文章 · 游戏 · 软件"), MainButtons, false));
    disc.jpeg(onDisc(layout::MainHoverPicture), pictures::menu(title, QStringLiteral("1998—2002 全部文章 · 游戏 · 软件"), MainButtons, true));
    disc.jpeg(onDisc(layout::PartnerPicture), pictures::menu(QStringLiteral("合作伙伴"), QStringLiteral("网站 · 安装程序 · 手册"), PartnerButtons, false));
    disc.jpeg(onDisc(layout::PartnerHoverPicture), pictures::menu(QStringLiteral("合作伙伴"), QStringLiteral("网站 · 安装程序 · 手册"), PartnerButtons, true));
    disc.jpeg(onDisc(layout::ExitPicture), pictures::farewell());
    disc.jpeg(onDisc(layout::ArchivePicture), pictures::archive());
    disc.jpeg(onDisc(layout::GamesPicture), pictures::games());
    // Written from the same vectors that drew the menus, so map and pictures agree.
    disc.gbkText(onDisc(layout::MainButtonMap), buttonMap(MainButtons));
    disc.gbkText(onDisc(layout::PartnerButtonMap), buttonMap(PartnerButtons));
    writeArchive(disc);
    writeGames(disc);
    writeExtras(disc);
    // Exit status 1 when disc.ok() reports false, after all writes have been attempted.
    return disc.ok() ? 0 : 1;
}
