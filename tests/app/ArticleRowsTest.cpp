#include "app/browser/ArticleRows.h"
#include "platform/adapters/Gbk.h"

#include <QTest>

using namespace browser;

Q_DECLARE_METATYPE(std::shared_ptr<browser::ArticleRows>)

namespace {

const disc::layout::Year& Year2002 = disc::layout::Years[4];

std::shared_ptr<const YearIndex> year(const std::string& bytes, const disc::layout::Year& which = Year2002)
{
    archive::ArchiveIndex index;
    index.loadBytes({ bytes.data(), bytes.size() });
    return std::make_shared<const YearIndex>(which, std::move(index));
}

ReadArticle article(const char* page, const char* title) { return { QString::fromUtf8(page), 2002, QString::fromUtf8(title) }; }

} // namespace

class ArticleRowsTest : public QObject {
    Q_OBJECT
private slots:
    // Whatever the list holds, the page a row opens is the page whose row it
    // is, whatever letter case or slashes the address has it in; a row that
    // opens nothing (a note) is no page's row.
    void aRowsPageLeadsBackToTheRow_data()
    {
        QTest::addColumn<std::shared_ptr<ArticleRows>>("rows");
        const auto titles = year("2002rj001;Linux tips\r\n2002rj002;\xB2\xE2\xCA\xD4\r\nrj003;x\r\n");
        QTest::newRow("a year's titles") << std::shared_ptr<ArticleRows>(new TitleRows(titles));
        QTest::newRow("titles found") << std::shared_ptr<ArticleRows>(
            new TitleRows(titles, archive::search(titles->index().lines(), "X"), QStringLiteral("x")));
        std::vector<archive::FullTextHit> hits(2);
        hits[0] = { 1999, "DATA/1999/htm/99rj001.htm", "a", "【a】", 1 };
        hits[1] = { 2002, "DATA/2002/htm/2002RJ002.htm", "b", "", 2 };
        const auto y1999 = year("99rj001;Linux 1999\r\n99rj002;x\r\n", disc::layout::Years[1]);
        QTest::newRow("titles of all years")
            << std::shared_ptr<ArticleRows>(new YearTitleRows({ y1999, titles }, QStringLiteral("x")));
        QTest::newRow("pages found") << std::shared_ptr<ArticleRows>(new HitRows(nullptr, QStringLiteral("a b"), hits));
        QTest::newRow("kept") << std::shared_ptr<ArticleRows>(new SavedRows(
            { article("DATA/2001/htm/rj001.htm", "a"), article("DATA/2002/htm/2002rj003.htm", "b") }, true));
        QTest::newRow("none kept") << std::shared_ptr<ArticleRows>(new SavedRows({}, true));
    }
    void aRowsPageLeadsBackToTheRow()
    {
        QFETCH(std::shared_ptr<ArticleRows>, rows);
        QVERIFY(rows->count() > 0);
        for (int row = 0; row < rows->count(); ++row) {
            const QString page = rows->pageOf(row);
            QVERIFY(!rows->text(row).isEmpty());
            if (page.isEmpty()) {
                QCOMPARE(rows->rowAt(QStringLiteral("/")), -1);
                continue;
            }
            QCOMPARE(rows->rowAt(addressOf(page)), row);
            QCOMPARE(rows->rowAt(addressOf(page.toUpper().replace('/', '\\'))), row);
        }
        QCOMPARE(rows->rowAt(QStringLiteral("/DATA/2002/htm/elsewhere.htm")), -1);
    }

    // A title row opens the first line of that title (the disc's own rule);
    // a search row whose characters the raising changed opens its own line.
    void aTitleRowOpensItsLine()
    {
        const auto titles = year("a1;Linux tips\r\na2;LINUX TIPS\r\na3;\xB0\x61x\r\n");
        const TitleRows all(titles);
        QCOMPARE(all.pageOf(1), QStringLiteral("DATA\\2002\\htm\\a1.htm"));
        QCOMPARE(all.name(), QStringLiteral("2002 年的文章"));
        const TitleRows found(titles, archive::search(titles->index().lines(), "a3;"), QStringLiteral("a3;"));
        QCOMPARE(found.count(), 1);
        QCOMPARE(found.text(0), platform::fromGbk("\xB0\x41X"));
        QCOMPARE(found.pageOf(0), QStringLiteral("DATA\\2002\\htm\\a3.htm"));
        QVERIFY(found.answers(QStringLiteral("a3;"), false));
        QVERIFY(!found.answers(QStringLiteral("a3;"), true));
        QVERIFY(!all.answers(QString(), false));
        // The year's index names its pages wherever the list is.
        QCOMPARE(titles->lineAt(QStringLiteral("/data/2002/HTM/A2.HTM")), std::optional<size_t>(1));
        QCOMPARE(titles->lineAt(QStringLiteral("/DATA/2001/htm/a2.htm")), std::nullopt);
    }

    // A title search of every year lists the years in order, each row with
    // its year, opening that year's page and naming the article by its
    // title as the index has it (not as the search raised it).
    void titlesOfAllYearsOpenTheirYearsPages()
    {
        const auto y1999 = year("99rj001;Linux 1999\r\n99rj002;Other\r\n", disc::layout::Years[1]);
        const auto y2001 = year("", disc::layout::Years[3]); // an index that could not be read
        const auto y2002 = year("2002rj001;linux tips\r\n2002rj002;\xB2\xE2\xCA\xD4\r\n");
        const YearTitleRows found({ y1999, y2001, y2002 }, QStringLiteral("linux"));
        QCOMPARE(found.count(), 2);
        QCOMPARE(found.texts(), QStringList({ QStringLiteral("1999 · LINUX 1999"), QStringLiteral("2002 · LINUX TIPS") }));
        QCOMPARE(found.pageOf(0), QStringLiteral("DATA\\1999\\htm\\99rj001.htm"));
        QCOMPARE(found.pageOf(1), QStringLiteral("DATA\\2002\\htm\\2002rj001.htm"));
        const std::optional<ReadArticle> article = found.articleOf(1, QStringLiteral("/DATA/2002/htm/2002rj001.htm"));
        QVERIFY(article);
        QCOMPARE(article->shown(), QStringLiteral("2002 · linux tips"));
        QVERIFY(found.answers(QStringLiteral("linux"), false) && !found.answers(QStringLiteral("linux"), true));
        QCOMPARE(YearTitleRows({ y1999, y2002 }, QStringLiteral("测试")).texts(), QStringList({ QStringLiteral("2002 · 测试") }));
        QCOMPARE(YearTitleRows({ y1999, y2002 }, QStringLiteral("none")).count(), 0);
    }

    // The list of kept articles names each by what was kept, says so when
    // there is none, and is the one list the reader may take rows from.
    void savedRowsAreWhatWasKept()
    {
        const SavedRows none({}, true), noneRead({}, false);
        QCOMPARE(none.count(), 1);
        QVERIFY(none.pageOf(0).isEmpty() && !none.articleOf(0, QStringLiteral("/x")));
        QVERIFY(!none.hint(0).isEmpty() && noneRead.hint(0).isEmpty());
        QVERIFY(none.holdsBookmarks() && !noneRead.holdsBookmarks());
        const SavedRows read({ article("DATA/2002/htm/2002rj003.htm", "标题") }, false);
        QCOMPARE(read.text(0), QStringLiteral("2002 · 标题"));
        QCOMPARE(read.articleOf(0, QStringLiteral("/elsewhere"))->page, QStringLiteral("DATA/2002/htm/2002rj003.htm"));
    }
};

QTEST_GUILESS_MAIN(ArticleRowsTest)
#include "ArticleRowsTest.moc"
