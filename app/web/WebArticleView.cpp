// The web engine module: the archive browser's page view on Qt WebEngine.

#include "ArticleViewBackend.h"

#include <QFileInfo>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

namespace {

// Finds the disc's files for the page as the rest of the program does:
// without regard to letter case.
class DiscUrlInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    DiscUrlInterceptor(std::function<QString(const QString&)> resolve, QObject* parent)
        : QWebEngineUrlRequestInterceptor(parent)
        , m_resolve(std::move(resolve))
    {
    }
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QUrl url = info.requestUrl();
        if (!url.isLocalFile() || !m_resolve)
            return;
        const QString found = m_resolve(url.toLocalFile());
        if (found.isEmpty())
            return;
        QUrl resolved = QUrl::fromLocalFile(found);
        resolved.setQuery(url.query());
        resolved.setFragment(url.fragment());
        info.redirect(resolved);
    }

private:
    std::function<QString(const QString&)> m_resolve;
};

// Stands in for the new window a page asked for (target="_blank",
// window.open): its first navigation is taken over by the page that asked,
// web addresses go to the desktop's browser, and then it goes away.
class NewWindowCatcher : public QWebEnginePage {
public:
    NewWindowCatcher(QWebEngineProfile* profile, QWebEnginePage* opener,
                     std::function<bool(const QUrl&)> openIfWeb)
        : QWebEnginePage(profile, opener)
        , m_opener(opener)
        , m_openIfWeb(std::move(openIfWeb))
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        if (m_opener && !m_done) {
            m_done = true;
            if (!m_openIfWeb || !m_openIfWeb(url))
                m_opener->load(url);
        }
        deleteLater();
        return false;
    }

private:
    QPointer<QWebEnginePage> m_opener;
    std::function<bool(const QUrl&)> m_openIfWeb;
    bool m_done = false;
};

class DiscWebPage : public QWebEnginePage {
public:
    DiscWebPage(std::function<bool(const QUrl&)> openIfWeb, QObject* parent)
        : QWebEnginePage(parent)
        , m_openIfWeb(std::move(openIfWeb))
    {
    }

protected:
    QWebEnginePage* createWindow(WebWindowType) override
    {
        return new NewWindowCatcher(profile(), this, m_openIfWeb);
    }

private:
    std::function<bool(const QUrl&)> m_openIfWeb;
};

class WebArticleView : public ArticleViewBackend {
public:
    WebArticleView(QWidget* parent, ArticleViewHost host)
        : m_view(new QWebEngineView(parent))
    {
        auto* page = new DiscWebPage(host.openIfWeb, m_view);
        m_view->setPage(page);
        page->setUrlRequestInterceptor(new DiscUrlInterceptor(host.resolveOnDisc, page));
        // The disc's pages are in GBK, and a local page may not reach out
        // to the web.
        m_view->settings()->setDefaultTextEncoding(QStringLiteral("GBK"));
        m_view->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        if (host.loadFinished)
            QObject::connect(m_view, &QWebEngineView::loadFinished, m_view, host.loadFinished);
    }

    QWidget* widget() override { return m_view; }
    void load(const QUrl& url) override { m_view->load(url); }
    QUrl url() const override { return m_view->url(); }
    void back() override { m_view->back(); }
    void forward() override { m_view->forward(); }
    double zoomFactor() const override { return m_view->zoomFactor(); }
    void setZoomFactor(double factor) override { m_view->setZoomFactor(factor); }
    void runJavaScript(const QString& script, bool isolated, std::function<void(const QVariant&)> done) override
    {
        const quint32 world = isolated ? QWebEngineScript::ApplicationWorld : QWebEngineScript::MainWorld;
        if (done)
            m_view->page()->runJavaScript(script, world, done);
        else
            m_view->page()->runJavaScript(script, world);
    }

private:
    QWebEngineView* m_view; // owned by its parent
};

} // namespace

extern "C" Q_DECL_EXPORT ArticleViewBackend* discfront_createArticleView(int version, QWidget* parent,
                                                                         ArticleViewHost host)
{
    if (version != ArticleViewBackend::Version)
        return nullptr;
    return new WebArticleView(parent, std::move(host));
}
