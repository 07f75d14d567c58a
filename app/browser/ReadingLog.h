#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <string>

namespace disc {
class Disc;
}

// An article of the archive as the reader met it: its page, by its path on
// the disc as the browser asks for it, its year and its title.
struct ReadArticle {
    QString page;
    int year = 0;
    QString title;

    // "2001 · 标题", as the list and the window title show it.
    QString shown() const;
};

// What the reader has read on one disc, kept for the next time in
// $XDG_DATA_HOME/discfront/reading/, one file per disc (by the disc's
// identity), never on the disc: the articles read, latest first, and the
// bookmarks, in the order they were made. A file that cannot be read or
// written costs the memory of what was read, never the reading.
class ReadingLog {
public:
    // The log of the disc with this identity.
    explicit ReadingLog(const std::string& discIdentity);
    // The log of this disc, by what it holds (disc::contentIdentity), so that
    // its folder and its images share one; a log kept before by the disc's
    // place (disc::Disc::identity()) is taken over.
    explicit ReadingLog(const disc::Disc& disc);

    // The most recently read articles, the latest first, at most MostRecent.
    const QList<ReadArticle>& recent() const { return m_recent; }
    const QList<ReadArticle>& bookmarks() const { return m_bookmarks; }

    // The article was opened: it goes to the top of the recent ones.
    void read(const ReadArticle& article);
    bool isBookmarked(const QString& page) const;
    // Adds a bookmark (once per page; false when there are too many to add
    // one) or removes the page's.
    bool addBookmark(const ReadArticle& article);
    void removeBookmark(const QString& page);

    // What a disc is known by to what is kept of the reader's use of it (this
    // log, the page's zoom): its content, else its place.
    static std::string discKey(const disc::Disc& disc);

    // The file the log is kept in.
    QString file() const { return m_file; }

    // How many read articles are kept: a list one can look down.
    static constexpr qsizetype MostRecent = 50;
    // How many bookmarks are kept: far more than anyone keeps of one disc,
    // and a bound on what the file makes us hold.
    static constexpr qsizetype MostBookmarks = 2000;

private:
    static QString fileFor(const std::string& identity);
    void load();
    void save() const;

    QString m_file;
    QList<ReadArticle> m_recent;
    QList<ReadArticle> m_bookmarks;
};
