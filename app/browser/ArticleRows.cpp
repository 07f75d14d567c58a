/*
 * Defines the rows the archive browser's list can show, and how to go from a row to its page and
 * back. YearIndex wraps one year's archive index: it turns code page 936 titles and page paths
 * into QStrings and maps a page address back to an index line. TitleRows shows a whole year or one
 * year's title search. YearTitleRows shows a title search across years, HitRows shows full-text
 * hits and SavedRows shows bookmarks or reading history. Addresses are compared through addressOf
 * and ignore letter case.
 */
#include "ArticleRows.h"

#include "disc/Text936.h"
#include "platform/adapters/Gbk.h"

#include <QFile>
#include <QUrl>

namespace browser {

// Normalises a disc-relative path into a URL path for comparison: "pages\x.htm" becomes
// "/pages/x.htm".
QString addressOf(const QString& relative)
{
    QString path = QString(relative).replace('\\', '/');
    if (!path.startsWith('/'))
        path.prepend('/');
    QUrl url;
    url.setPath(path);
    return url.path();
}

bool isPageAt(const QString& relative, const QString& address)
{
    return addressOf(relative).compare(address, Qt::CaseInsensitive) == 0;
}

YearIndex::YearIndex(const disc::layout::Year& year)
    : m_year(year)
{
}

YearIndex::YearIndex(const disc::layout::Year& year, archive::ArchiveIndex index)
    : m_year(year)
    , m_index(std::move(index))
{
}

// `line` must be a valid index line; it is not range-checked here.
QString YearIndex::titleOf(size_t line) const
{
    return platform::fromGbk(QByteArray::fromStdString(m_index.titles()[line]));
}

QString YearIndex::pageOf(size_t line) const
{
    return platform::fromGbk(QByteArray::fromStdString(archive::ArchiveIndex::pagePath(m_year, m_index.lines()[line])));
}

std::optional<size_t> YearIndex::lineAt(const QString& address) const
{
    // The folder's address is used as a prefix, so the page's name is whatever lies between it and
    // ".htm".
    const QString folder = addressOf(QString::fromLatin1(m_year.pageFolder));
    const QString extension = QStringLiteral(".htm");
    if (!address.startsWith(folder, Qt::CaseInsensitive) || !address.endsWith(extension, Qt::CaseInsensitive))
        return std::nullopt;
    const QString stem = address.mid(folder.size(), address.size() - folder.size() - extension.size());
    // An empty name or one in a subfolder is not a page of this year.
    if (stem.isEmpty() || stem.contains('/'))
        return std::nullopt;
    // Names as the index has them, in code page 936; pages are found
    // without regard to letter case.
    const QByteArray name = platform::toGbk(stem);
    const std::string_view wanted(name.constData(), size_t(name.size()));
    const std::vector<std::string>& lines = m_index.lines();
    // A linear scan; the first line whose page name matches wins.
    for (size_t i = 0; i < lines.size(); ++i)
        if (text936::equalsIgnoringAsciiCase(archive::ArchiveIndex::pageNameOf(lines[i]), wanted))
            return i;
    return std::nullopt;
}

QString ArticleRows::hint(int) const
{
    return {};
}

int ArticleRows::rowAt(const QString& address) const
{
    // Rows without a page are skipped; -1 means the address is no row here.
    for (int row = 0; row < count(); ++row)
        if (const QString page = pageOf(row); !page.isEmpty() && isPageAt(page, address))
            return row;
    return -1;
}

std::optional<ReadArticle> ArticleRows::articleOf(int, const QString&) const
{
    return std::nullopt;
}

bool ArticleRows::answers(const QString&, bool) const
{
    return false;
}

NoteRows::NoteRows(QString text, QString hint)
    : m_text(std::move(text))
    , m_hint(std::move(hint))
{
}

TitleRows::TitleRows(std::shared_ptr<const YearIndex> year)
    : m_year(std::move(year))
{
    const std::vector<std::string>& titles = m_year->index().titles();
    m_texts.reserve(qsizetype(titles.size()));
    // Rows and index lines align one to one, so row i opens line i.
    for (size_t line = 0; line < titles.size(); ++line) {
        m_lines.push_back(line);
        m_texts << m_year->titleOf(line);
    }
}

TitleRows::TitleRows(std::shared_ptr<const YearIndex> year, const archive::SearchResult& found, QString query)
    : m_year(std::move(year))
    , m_lines(found.lineIndex)
    , m_query(std::move(query))
{
    // Texts come from the search rows, and m_lines from lineIndex; pageOf guards against the two
    // differing in length.
    for (const std::string& row : found.rows)
        m_texts << platform::fromGbk(QByteArray::fromStdString(row));
}

QString TitleRows::pageOf(int row) const
{
    const archive::ArchiveIndex& index = m_year->index();
    const std::string text = platform::toGbk(m_texts[row]).toStdString();
    // A search row raised so far that its characters changed (the second
    // byte of a double-byte character in a-z) names no title: it finds no
    // line, and the row's own line is opened instead.
    std::optional<size_t> own;
    if (size_t(row) < m_lines.size() && m_lines[size_t(row)] < index.titles().size())
        own = m_lines[size_t(row)];
    const bool changed = own && !text936::equalsIgnoringAsciiCase(index.titles()[*own], text);
    // Looks the title up by its text unless it no longer matches its own line; either way, the
    // row's own line is the fallback, and an empty string means no page.
    std::optional<size_t> line = changed ? std::nullopt : index.findByTitle(text);
    if (!line)
        line = own;
    return line ? m_year->pageOf(*line) : QString();
}

int TitleRows::rowAt(const QString& address) const
{
    // Maps address to index line, then finds which row shows that line.
    const std::optional<size_t> line = m_year->lineAt(address);
    if (!line)
        return -1;
    for (size_t row = 0; row < m_lines.size(); ++row)
        if (m_lines[row] == *line)
            return int(row);
    return -1;
}

QString TitleRows::name() const
{
    // Names the list as a year's articles or as search results, by whether a query made it.
    return m_query.isEmpty() ? QStringLiteral("%1 年的文章").arg(m_year->year()) : QStringLiteral("查找结果");
}

bool TitleRows::answers(const QString& query, bool fullText) const
{
    // Only a title search with the same non-empty query counts as already shown; a full-text
    // request never does.
    return !fullText && !m_query.isEmpty() && query == m_query;
}

YearTitleRows::YearTitleRows(const std::vector<std::shared_ptr<const YearIndex>>& years, QString query)
    : m_query(std::move(query))
{
    // Each year's own search (its rule for what matches), the years in order.
    const std::string wanted = platform::toGbk(m_query).toStdString();
    for (const std::shared_ptr<const YearIndex>& year : years) {
        const archive::SearchResult found = archive::search(year->index().lines(), wanted);
        // A year's rows and line indices are paired only up to the shorter of the two. Each text
        // is the year and title, e.g. "2001 · title".
        for (size_t i = 0; i < found.rows.size() && i < found.lineIndex.size(); ++i)
            m_rows.push_back({ year, found.lineIndex[i],
                               QStringLiteral("%1 · %2").arg(year->year()).arg(platform::fromGbk(QByteArray::fromStdString(found.rows[i]))) });
    }
}

QString YearTitleRows::pageOf(int row) const
{
    const Row& r = m_rows[size_t(row)];
    return r.year->pageOf(r.line);
}

std::optional<ReadArticle> YearTitleRows::articleOf(int row, const QString& address) const
{
    const Row& r = m_rows[size_t(row)];
    // The address's leading slash is dropped, so "/a/b.htm" is stored as "a/b.htm"; the title
    // comes from the index, not from the shown text.
    return ReadArticle { address.mid(1), r.year->year(), r.year->titleOf(r.line) };
}

QStringList YearTitleRows::texts() const
{
    QStringList texts;
    texts.reserve(qsizetype(m_rows.size()));
    for (const Row& r : m_rows)
        texts << r.text;
    return texts;
}

HitRows::HitRows(std::shared_ptr<const archive::FullTextIndex> index, QString query, std::vector<archive::FullTextHit> hits)
    : m_index(std::move(index))
    , m_query(std::move(query))
    , m_hits(std::move(hits))
    , m_hints(m_hits.size())
{
    // Counts the leading hits that already carry a snippet and stops at the first without one:
    // snippets "a", "b", "", "c" give 2.
    while (size_t(m_ready) < m_hits.size() && !m_hits[size_t(m_ready)].snippet.empty())
        ++m_ready;
}

QString HitRows::text(int row) const
{
    const archive::FullTextHit& hit = m_hits[size_t(row)];
    return QStringLiteral("%1 · %2").arg(hit.year).arg(QString::fromStdString(hit.title));
}

QString HitRows::hint(int row) const
{
    // Built on first request and cached by row; an empty result is built again on the next
    // request.
    QString& hint = m_hints[size_t(row)];
    if (hint.isEmpty()) {
        const archive::FullTextHit& hit = m_hits[size_t(row)];
        hint = QString::fromStdString(hit.snippet.empty() ? m_index->snippetOf(m_query.toStdString(), hit) : hit.snippet);
    }
    return hint;
}

QString HitRows::pageOf(int row) const
{
    // Found without regard to case: a shipped index may name the pages as
    // the disc maker's copy had them.
    return QFile::decodeName(QByteArray::fromStdString(m_hits[size_t(row)].page));
}

std::optional<ReadArticle> HitRows::articleOf(int row, const QString& address) const
{
    const archive::FullTextHit& hit = m_hits[size_t(row)];
    return ReadArticle { address.mid(1), hit.year, QString::fromStdString(hit.title) };
}

SavedRows::SavedRows(QList<ReadArticle> articles, bool bookmarks)
    : m_articles(std::move(articles))
    , m_bookmarks(bookmarks)
{
}

int SavedRows::count() const
{
    // None yet: a note says so.
    return m_articles.isEmpty() ? 1 : int(m_articles.size());
}

QString SavedRows::text(int row) const
{
    if (m_articles.isEmpty())
        return m_bookmarks ? QStringLiteral("（尚无收藏）") : QStringLiteral("（尚无阅读记录）");
    return m_articles[row].shown();
}

QString SavedRows::hint(int) const
{
    // Only an empty bookmark list has a hint, which names the key that adds a bookmark.
    return m_articles.isEmpty() && m_bookmarks ? QStringLiteral("按 Ctrl+D 收藏正在阅读的文章") : QString();
}

QString SavedRows::pageOf(int row) const
{
    // The note row has no page, so the base rowAt never matches it.
    return m_articles.isEmpty() ? QString() : m_articles[row].page;
}

std::optional<ReadArticle> SavedRows::articleOf(int row, const QString&) const
{
    if (m_articles.isEmpty())
        return std::nullopt;
    return m_articles[row];
}

} // namespace browser
