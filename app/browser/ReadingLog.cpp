#include "ReadingLog.h"

#include "disc/Identity.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

// The log is ours, but a file someone else may have written all the same:
// it is read only up to a size that holds the lists many times over, and
// only so many bookmarks and so long a text are taken from it.
constexpr qint64 MostLogBytes = 4 << 20;
constexpr qsizetype MostTextLength = 1000;

bool samePage(const QString& a, const QString& b)
{
    // The disc finds its names without regard to the case of their letters.
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QJsonArray toJson(const QList<ReadArticle>& articles)
{
    QJsonArray list;
    for (const ReadArticle& a : articles)
        list.append(QJsonObject { { "page", a.page }, { "year", a.year }, { "title", a.title } });
    return list;
}

QList<ReadArticle> fromJson(const QJsonArray& list, qsizetype most)
{
    QList<ReadArticle> articles;
    for (const QJsonValue& v : list) {
        if (articles.size() >= most)
            break;
        const QJsonObject o = v.toObject();
        ReadArticle a { o.value("page").toString(), o.value("year").toInt(), o.value("title").toString() };
        if (a.page.isEmpty() || a.page.size() > MostTextLength)
            continue;
        a.title.truncate(MostTextLength);
        articles.append(a);
    }
    return articles;
}

} // namespace

QString ReadArticle::shown() const
{
    return year > 0 ? QStringLiteral("%1 · %2").arg(year).arg(title) : title;
}

QString ReadingLog::fileFor(const std::string& identity)
{
    // The identity's hash names the file.
    const QByteArray key
        = QCryptographicHash::hash(QByteArray::fromStdString(identity), QCryptographicHash::Sha256).toHex().left(32);
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/discfront/reading/")
        + QString::fromLatin1(key) + QStringLiteral(".json");
}

ReadingLog::ReadingLog(const std::string& discIdentity)
    : m_file(fileFor(discIdentity))
{
    load();
}

std::string ReadingLog::discKey(const disc::Disc& disc)
{
    std::string content = disc::contentIdentity(disc);
    return content.empty() ? disc.identity() : content;
}

ReadingLog::ReadingLog(const disc::Disc& disc)
{
    const std::string key = discKey(disc);
    m_file = fileFor(key);
    if (key != disc.identity() && !QFile::exists(m_file)) {
        // What was read before the log went by the disc's content: read from
        // the old file, kept in the new one from the next change on.
        const QString kept = std::exchange(m_file, fileFor(disc.identity()));
        load();
        m_file = kept;
        return;
    }
    load();
}

void ReadingLog::load()
{
    QFile file(m_file);
    if (!file.open(QIODevice::ReadOnly))
        return; // nothing read yet
    if (file.size() > MostLogBytes) {
        std::fprintf(stderr, "discfront: %s is too large to be what was read; it is left alone\n",
                     qPrintable(m_file));
        return;
    }
    const QJsonObject log = QJsonDocument::fromJson(file.read(MostLogBytes)).object();
    m_recent = fromJson(log.value("recent").toArray(), MostRecent);
    m_bookmarks = fromJson(log.value("bookmarks").toArray(), MostBookmarks);
}

void ReadingLog::save() const
{
    QDir().mkpath(QFileInfo(m_file).path());
    QSaveFile file(m_file);
    const QByteArray bytes
        = QJsonDocument(QJsonObject { { "recent", toJson(m_recent) }, { "bookmarks", toJson(m_bookmarks) } }).toJson();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        // Said once a run: the reading goes on, only not remembered.
        static bool said = false;
        if (!std::exchange(said, true))
            std::fprintf(stderr, "discfront: what was read cannot be kept in %s: %s\n", qPrintable(m_file),
                         qPrintable(file.errorString()));
    }
}

void ReadingLog::read(const ReadArticle& article)
{
    if (article.page.isEmpty())
        return;
    m_recent.removeIf([&](const ReadArticle& a) { return samePage(a.page, article.page); });
    m_recent.prepend(article);
    if (m_recent.size() > MostRecent)
        m_recent.resize(MostRecent);
    save();
}

bool ReadingLog::isBookmarked(const QString& page) const
{
    return std::any_of(m_bookmarks.begin(), m_bookmarks.end(), [&](const ReadArticle& a) { return samePage(a.page, page); });
}

bool ReadingLog::addBookmark(const ReadArticle& article)
{
    if (article.page.isEmpty() || isBookmarked(article.page))
        return !article.page.isEmpty();
    if (m_bookmarks.size() >= MostBookmarks)
        return false;
    m_bookmarks.append(article);
    save();
    return true;
}

void ReadingLog::removeBookmark(const QString& page)
{
    if (m_bookmarks.removeIf([&](const ReadArticle& a) { return samePage(a.page, page); }) > 0)
        save();
}
