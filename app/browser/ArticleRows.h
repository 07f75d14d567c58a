#pragma once

#include "ReadingLog.h"
#include "archive/ArchiveIndex.h"
#include "archive/FullText.h"
#include "disc/Layout.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// What the archive browser's list holds. Whatever the list shows (a year's
// titles or the titles a search found, the pages a full-text search found, or
// the articles read or kept), it is one kind of rows, and each kind answers
// the same questions: how many rows, their text and hint, the page a row
// opens and the row that holds a page. The screen asks; it never looks at
// which kind it holds.
//
// Pages are named by their path on the disc from its root, as the view opens
// them (DATA\2002\htm\2002rj001.htm, either slash, any letter case); a page
// shown is named by its address's path (see ArticleView::pagePath).
namespace browser {

// The path of a page's address: what the view's address for the page at
// `relative` has as its path ("/DATA/2002/htm/2002rj001.htm").
QString addressOf(const QString& relative);
// Whether the page at `relative` is the one at `address`, letter case aside.
bool isPageAt(const QString& relative, const QString& address);

// One year's index: its titles, and the page each names.
class YearIndex {
public:
    // An empty index of the year.
    explicit YearIndex(const disc::layout::Year& year);
    YearIndex(const disc::layout::Year& year, archive::ArchiveIndex index);

    int year() const { return m_year.year; }
    const archive::ArchiveIndex& index() const { return m_index; }
    // The title of a line, as shown.
    QString titleOf(size_t line) const;
    // The page a line of the index names.
    QString pageOf(size_t line) const;
    // The line that names the page at `address`; none when it is not one of
    // this year's pages.
    std::optional<size_t> lineAt(const QString& address) const;

private:
    disc::layout::Year m_year;
    archive::ArchiveIndex m_index;
};

class ArticleRows {
public:
    virtual ~ArticleRows() = default;

    virtual int count() const = 0;
    virtual QString text(int row) const = 0;
    // What the row's hint says (empty: its text is the hint). The first
    // readyHints() rows' hints cost nothing; the others' are made when asked.
    virtual QString hint(int row) const;
    virtual int readyHints() const { return count(); }
    // The page a row opens; empty for a row that opens none (a note).
    virtual QString pageOf(int row) const = 0;
    // The row that holds the page at `address` (see addressOf); -1 for none.
    virtual int rowAt(const QString& address) const;
    // The article the row names, shown at `address`; none when the row says
    // nothing more of it than the year's index does.
    virtual std::optional<ReadArticle> articleOf(int row, const QString& address) const;
    // What the list is, for a screen reader (empty: nothing to say).
    virtual QString name() const = 0;
    // The words marked on a page the list opens (what a search found in it).
    virtual QStringList marks() const { return {}; }
    // Whether the list answers `query`, asked by title or through the text:
    // Enter on the same query opens the chosen row rather than searching again.
    virtual bool answers(const QString& query, bool fullText) const;
    // Whether the list is the bookmarks, which the reader may let go of.
    virtual bool holdsBookmarks() const { return false; }
};

// A note in place of rows ("正在准备全文索引……"): a row that opens nothing.
class NoteRows : public ArticleRows {
public:
    explicit NoteRows(QString text, QString hint = {});
    int count() const override { return 1; }
    QString text(int) const override { return m_text; }
    QString hint(int) const override { return m_hint; }
    QString pageOf(int) const override { return {}; }
    QString name() const override { return {}; }

private:
    QString m_text, m_hint;
};

// A year's titles, all of them or those a title search found (raised, as the
// search shows them).
class TitleRows : public ArticleRows {
public:
    // All the year's titles.
    explicit TitleRows(std::shared_ptr<const YearIndex> year);
    // The rows the search for `query` found.
    TitleRows(std::shared_ptr<const YearIndex> year, const archive::SearchResult& found, QString query);

    int count() const override { return int(m_lines.size()); }
    QString text(int row) const override { return m_texts[row]; }
    QString pageOf(int row) const override;
    int rowAt(const QString& address) const override;
    QString name() const override;
    bool answers(const QString& query, bool fullText) const override;

    // The texts of the rows, to measure them.
    const QStringList& texts() const { return m_texts; }

private:
    std::shared_ptr<const YearIndex> m_year;
    std::vector<size_t> m_lines;     // the line of the index each row came from
    std::vector<std::string> m_rows; // as the rows read, in code page 936
    QStringList m_texts;
    QString m_query; // empty: all the titles
};

// The titles a title search found in every year's index, year by year, each
// row with its year ("2001 · 标题") and opening that year's page.
class YearTitleRows : public ArticleRows {
public:
    YearTitleRows(const std::vector<std::shared_ptr<const YearIndex>>& years, QString query);

    int count() const override { return int(m_rows.size()); }
    QString text(int row) const override { return m_rows[size_t(row)].text; }
    QString pageOf(int row) const override;
    std::optional<ReadArticle> articleOf(int row, const QString& address) const override;
    QString name() const override { return QStringLiteral("所有年份的查找结果"); }
    bool answers(const QString& query, bool fullText) const override { return !fullText && query == m_query; }

    // The texts of the rows, to measure them.
    QStringList texts() const;

private:
    struct Row {
        std::shared_ptr<const YearIndex> year;
        size_t line;
        QString text;
    };
    std::vector<Row> m_rows;
    QString m_query;
};

// The pages a full-text search found in all five years, best first.
class HitRows : public ArticleRows {
public:
    HitRows(std::shared_ptr<const archive::FullTextIndex> index, QString query, std::vector<archive::FullTextHit> hits);

    int count() const override { return int(m_hits.size()); }
    QString text(int row) const override;
    // The text around what was found.
    QString hint(int row) const override;
    int readyHints() const override { return m_ready; }
    QString pageOf(int row) const override;
    std::optional<ReadArticle> articleOf(int row, const QString& address) const override;
    QString name() const override { return QStringLiteral("全文查找结果"); }
    QStringList marks() const override { return m_query.split(' ', Qt::SkipEmptyParts); }
    bool answers(const QString& query, bool fullText) const override { return fullText && query == m_query; }

private:
    std::shared_ptr<const archive::FullTextIndex> m_index;
    QString m_query;
    std::vector<archive::FullTextHit> m_hits;
    mutable std::vector<QString> m_hints;
    int m_ready = 0;
};

// The articles read lately, or those kept.
class SavedRows : public ArticleRows {
public:
    SavedRows(QList<ReadArticle> articles, bool bookmarks);

    int count() const override;
    QString text(int row) const override;
    QString hint(int row) const override;
    QString pageOf(int row) const override;
    std::optional<ReadArticle> articleOf(int row, const QString& address) const override;
    QString name() const override { return m_bookmarks ? QStringLiteral("收藏") : QStringLiteral("最近阅读"); }
    bool holdsBookmarks() const override { return m_bookmarks; }

    const QList<ReadArticle>& articles() const { return m_articles; }

private:
    QList<ReadArticle> m_articles;
    bool m_bookmarks;
};

} // namespace browser
