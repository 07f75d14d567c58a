/*
 * Lets disc pages load files whose names differ only in letter case, and stops pages from opening
 * windows: the interceptor redirects missing local files below the folder, and DiscWebPage hands
 * each window request a throwaway page that passes its first navigation on.
 */
#include "DiscWebPage.h"

#include "platform/DiscPath.h"
#include "platform/Launcher.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QWebEngineUrlRequestInfo>

DiscUrlInterceptor::DiscUrlInterceptor(const QString& discFolder, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent)
{
    // Backslashes become slashes and the path is made absolute and clean with a trailing slash, so
    // the prefix test in resolve matches only paths inside: folder /media/disc/ does not claim
    // /media/disc2/x.
    QString folder = discFolder;
    folder.replace('\\', '/');
    m_folder = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (!m_folder.endsWith('/'))
        m_folder += '/';
}

QUrl DiscUrlInterceptor::resolve(const QUrl& url) const
{
    if (!url.isLocalFile())
        return {};
    const QString path = QDir::cleanPath(url.toLocalFile());
    // Only missing files below the folder are looked up; an empty URL lets the request through
    // unchanged.
    if (!path.startsWith(m_folder) || QFileInfo::exists(path))
        return {};
    const QString found = platform::resolvePath(m_folder, path.mid(m_folder.size()));
    if (found == path || !QFileInfo::exists(found))
        return {};
    QUrl resolved = QUrl::fromLocalFile(found);
    // Query and fragment survive the redirect.
    resolved.setQuery(url.query());
    resolved.setFragment(url.fragment());
    return resolved;
}

void DiscUrlInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    const QUrl resolved = resolve(info.requestUrl());
    if (!resolved.isEmpty())
        info.redirect(resolved);
}

namespace {

// Stands in for the new window a page asked for: its first navigation is
// taken over by the page that asked, and then it goes away.
class NewWindowCatcher : public QWebEnginePage {
public:
    NewWindowCatcher(QWebEngineProfile* profile, QWebEnginePage* opener)
        : QWebEnginePage(profile, opener)
        , m_opener(opener)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        if (m_opener && !m_done) {
            m_done = true;
            const QString scheme = url.scheme().toLower();
            if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"))
                platform::Launcher::shellOpen(url.toString());
            else
                m_opener->load(url);
        }
        // Each navigation is refused and the page deleted; a closed opener is skipped because
        // m_opener is a QPointer.
        deleteLater();
        return false;
    }

private:
    QPointer<QWebEnginePage> m_opener;
    bool m_done = false;
};

} // namespace

DiscWebPage::DiscWebPage(QObject* parent)
    : QWebEnginePage(parent)
{
}

QWebEnginePage* DiscWebPage::createWindow(WebWindowType)
{
    return new NewWindowCatcher(profile(), this);
}
