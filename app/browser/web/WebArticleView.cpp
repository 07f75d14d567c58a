// The web engine module: the archive browser's page view on Qt WebEngine.
//
// A disc is untrusted. Its pages are served by the program under the disc
// scheme and run none of their own scripts; nothing but the disc is ever
// requested, and the only way off it is a link the reader clicks to a web
// page, which goes to the desktop's browser.

#include "ArticleViewBackend.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QPageLayout>
#include <QPageRanges>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QWebEngineFindTextResult>
#include <QHash>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <algorithm>
#include <memory>
#include <cerrno>
#include <unistd.h>

namespace {

// The discs the views show, by the host part of their addresses.
QHash<QString, std::function<QIODevice*(const QByteArray&, int&)>>& discs()
{
    static QHash<QString, std::function<QIODevice*(const QByteArray&, int&)>> open;
    return open;
}

QByteArray contentTypeOf(const QByteArray& path)
{
    const QByteArray name = path.toLower();
    const qsizetype dot = name.lastIndexOf('.');
    const QByteArray ext = dot < 0 || name.indexOf('/', dot) >= 0 ? QByteArray() : name.mid(dot + 1);
    // No charset: the page's own meta tag decides, else GBK (the view's
    // default), as the disc's pages were written for.
    static const QHash<QByteArray, QByteArray> types {
        { "htm", "text/html" },   { "html", "text/html" },  { "css", "text/css" },     { "txt", "text/plain" },
        { "jpg", "image/jpeg" },  { "jpeg", "image/jpeg" }, { "gif", "image/gif" },    { "png", "image/png" },
        { "bmp", "image/bmp" },   { "ico", "image/x-icon" }, { "svg", "image/svg+xml" }, { "js", "text/javascript" },
        { "pdf", "application/pdf" },
    };
    return types.value(ext, QByteArrayLiteral("application/octet-stream"));
}

// Serves a view's disc: the file the address names on it, or nothing.
class DiscSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        const QUrl url = job->requestUrl();
        const auto disc = discs().constFind(url.host());
        if (disc == discs().constEnd()) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        // The bytes the page named: a disc's names need not be UTF-8.
        const QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        int error = 0;
        QIODevice* file = (*disc)(path, error);
        if (!file) {
            job->fail(error == ENOENT ? QWebEngineUrlRequestJob::UrlNotFound : QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        file->setParent(job);
        job->reply(contentTypeOf(path), file);
    }
};

// Whatever a page asks for that is not on its disc: the web, other
// programs' schemes, local files.
class OnlyTheDisc : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
       
        if (info.requestUrl().scheme() != QLatin1String(DiscScheme))
            info.block(true);
    }
};

// Registered before the first web engine object of the run exists, as the
// engine requires. (It is loaded with the first view, after the application
// object: loading it before would put a tenth of a second before the main
// menu's first frame.)
void registerDiscScheme()
{
    static const bool done = [] {
        QWebEngineUrlScheme scheme(DiscScheme);
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
        // No local-access flags: those would let a page read file:// again.
        scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
        QWebEngineUrlScheme::registerScheme(scheme);
        return true;
    }();
    Q_UNUSED(done);
}

// The one profile of the disc views: kept off the record (nothing a page
// does is stored) and made once, for the rest of the run.
QWebEngineProfile* discProfile()
{
    static QWebEngineProfile* const profile = [] {
        auto* p = new QWebEngineProfile;
        p->installUrlSchemeHandler(DiscScheme, new DiscSchemeHandler(p));
        p->setUrlRequestInterceptor(new OnlyTheDisc(p));
        QWebEngineSettings* s = p->settings();
        // The disc's pages are in GBK.
        s->setDefaultTextEncoding(QStringLiteral("GBK"));
        // A page's own scripts never run; the program's run in a world of
        // their own (see runJavaScript).
        s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        s->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
        s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        s->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
        s->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
        s->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
        s->setAttribute(QWebEngineSettings::AllowGeolocationOnInsecureOrigins, false);
        s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
        s->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
        s->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
        return p;
    }();
    return profile;
}

bool isDiscAddress(const QUrl& url) { return url.scheme() == QLatin1String(DiscScheme); }

// A link the reader clicked, to a web page, goes to the desktop's browser:
// only http and https, and only as the address parsed here, written anew.
void handToBrowser(const QUrl& url, const std::function<void(const QUrl&)>& openInBrowser)
{
    const QString scheme = url.scheme();
    if (!openInBrowser || !url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return;
    const QUrl parsed(url.toString(QUrl::FullyEncoded), QUrl::StrictMode);
    if (parsed.isValid())
        openInBrowser(parsed);
}

// Stands in for the new window a page asked for (a link with
// target="_blank"): its first navigation is taken over by the page that
// asked, or handed to the browser when it is a web page the reader clicked,
// and then it goes away.
class NewWindowCatcher : public QWebEnginePage {
public:
    NewWindowCatcher(QWebEnginePage* opener, std::function<void(const QUrl&)> openInBrowser)
        : QWebEnginePage(discProfile(), opener)
        , m_opener(opener)
        , m_openInBrowser(std::move(openInBrowser))
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool) override
    {
        if (m_opener && !m_done) {
            m_done = true;
            if (isDiscAddress(url))
                m_opener->load(url);
            else if (type == NavigationTypeLinkClicked)
                handToBrowser(url, m_openInBrowser);
        }
        deleteLater();
        return false;
    }

private:
    QPointer<QWebEnginePage> m_opener;
    std::function<void(const QUrl&)> m_openInBrowser;
    bool m_done = false;
};

class DiscWebPage : public QWebEnginePage {
public:
    DiscWebPage(std::function<void(const QUrl&)> openInBrowser, QObject* parent)
        : QWebEnginePage(discProfile(), parent)
        , m_openInBrowser(std::move(openInBrowser))
    {
    }

protected:
    // Pages of the disc load here; a web page never does. A click by the
    // reader (not a redirect, a refresh or a form) on a link to one in the
    // page itself hands it to the browser.
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (isDiscAddress(url))
            return true;
        if (type == NavigationTypeLinkClicked && isMainFrame)
            handToBrowser(url, m_openInBrowser);
        return false;
    }
    QWebEnginePage* createWindow(WebWindowType) override { return new NewWindowCatcher(this, m_openInBrowser); }
    // What the engine says about a page (a resource it refused, say) is
    // the disc's business, not the terminal's.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override { }

private:
    std::function<void(const QUrl&)> m_openInBrowser;
};

// The page's context menu holds what works on a disc's page: copying,
// back and forward, and the program's own commands. Saving the page, its
// source and new tabs or windows are left out: there is nothing to take them.
class DiscWebView : public QWebEngineView {
public:
    DiscWebView(std::function<QList<QAction*>()> pageActions, QWidget* parent)
        : QWebEngineView(parent)
        , m_pageActions(std::move(pageActions))
    {
    }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        static constexpr QWebEnginePage::WebAction Kept[] = {
            QWebEnginePage::Back,      QWebEnginePage::Forward,
            QWebEnginePage::Copy,      QWebEnginePage::CopyLinkToClipboard,
            QWebEnginePage::CopyImageToClipboard, QWebEnginePage::SelectAll,
        };
        QMenu* menu = createStandardContextMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        bool lastWasSeparator = true; // no separator at the top, nor two in a row
        for (QAction* action : menu->actions()) {
            const bool kept = action->isSeparator()
                ? !lastWasSeparator
                : std::any_of(std::begin(Kept), std::end(Kept),
                              [&](QWebEnginePage::WebAction a) { return page()->action(a) == action; });
            if (!kept)
                menu->removeAction(action);
            else
                lastWasSeparator = action->isSeparator();
        }
        // The engine offers Select All only in text fields; a reader wants it
        // on the article too.
        if (QAction* selectAll = page()->action(QWebEnginePage::SelectAll); !menu->actions().contains(selectAll)) {
            menu->addAction(selectAll);
            lastWasSeparator = false;
        }
        if (!lastWasSeparator)
            menu->addSeparator();
        menu->addActions(m_pageActions ? m_pageActions() : QList<QAction*>());
        if (!menu->actions().isEmpty() && menu->actions().constLast()->isSeparator())
            menu->removeAction(menu->actions().constLast());
        menu->popup(event->globalPos());
    }

private:
    std::function<QList<QAction*>()> m_pageActions;
};

// A link reached by Tab shows a ring of two tones, black inside white,
// which one of stands out on any page; a page's own style cannot take it
// away (its scripts never run, and this rule comes last and weighs more).
QWebEngineScript focusRingStyle()
{
    QWebEngineScript script;
    script.setName(QStringLiteral("discfront-focus-ring"));
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setRunsOnSubFrames(true);
    script.setSourceCode(QStringLiteral(R"((function () {
  const style = document.createElement('style');
  style.textContent = 'html body a:focus, html body area:focus, html body [tabindex]:focus {'
    + ' outline: 2px solid #000 !important; outline-offset: 0 !important;'
    + ' box-shadow: 0 0 0 4px #fff !important; }';
  (document.head || document.documentElement).appendChild(style);
})();)"));
    return script;
}

class WebArticleView : public ArticleViewBackend {
public:
    WebArticleView(QWidget* parent, ArticleViewHost host)
        : m_view(new DiscWebView(host.pageActions, parent))
        , m_host(host.discHost)
    {
        discs().insert(m_host, host.openOnDisc);
        auto* page = new DiscWebPage(host.openInBrowser, m_view);
        m_view->setPage(page);
        page->scripts().insert(focusRingStyle());
        if (host.loadFinished)
            QObject::connect(m_view, &QWebEngineView::loadFinished, m_view, host.loadFinished);
    }
    ~WebArticleView() override
    {
        discs().remove(m_host);
        // The engine crashes when a page goes while it is being printed (the
        // screen closed just after "save as PDF"): the view lives on, hidden
        // and on its own, until the last job is done.
        if (m_jobs->running > 0) {
            m_view->hide();
            m_view->setParent(nullptr);
            m_jobs->orphaned = true;
        }
    }

    QWidget* widget() override { return m_view; }
    void load(const QUrl& url) override { m_view->load(url); }
    QUrl url() const override { return m_view->url(); }
    void back() override { m_view->back(); }
    void forward() override { m_view->forward(); }
    double zoomFactor() const override { return m_view->zoomFactor(); }
    void setZoomFactor(double factor) override { m_view->setZoomFactor(factor); }
    void runJavaScript(const QString& script, std::function<void(const QVariant&)> done) override
    {
        if (done)
            m_view->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, done);
        else
            m_view->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld);
    }
    void findText(const QString& text, bool backward, std::function<void(int, int)> done) override
    {
        // The engine's own find: no script of any world runs for it, and it
        // reads the page's text as drawn (Chinese and English alike).
        QWebEnginePage::FindFlags flags;
        if (backward)
            flags |= QWebEnginePage::FindBackward;
        m_view->page()->findText(text, flags, [done = std::move(done)](const QWebEngineFindTextResult& result) {
            if (done)
                done(result.activeMatch(), result.numberOfMatches());
        });
    }

    void print(QWidget* dialogParent, std::function<void(bool, const QString&)> done) override
    {
        // The printer lives until the page has been printed on it, whichever
        // of the dialog and the view goes first.
        auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
        auto* dialog = new QPrintDialog(printer.get(), dialogParent);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(dialog, &QDialog::finished, dialogParent, [dialogParent] { dialogParent->window()->activateWindow(); });
        QObject::connect(dialog, &QDialog::accepted, m_view, [view = m_view, jobs = m_jobs, printer, done = std::move(done)] {
            // Printed to a PDF file, the page is laid out by the engine as
            // for "save as PDF", its text kept as text; the engine's printing
            // on a QPrinter draws each page as one picture.
            const QString file = printer->outputFileName();
            if (printer->outputFormat() == QPrinter::PdfFormat && !file.isEmpty()) {
                writePdf(view, jobs, file, printer->pageLayout(), printer->pageRanges(), [file, done](bool ok) {
                    if (done)
                        done(ok, file);
                });
                return;
            }
            ++jobs->running;
            QObject::connect(
                view, &QWebEngineView::printFinished, view,
                [view, jobs, printer, done](bool ok) {
                    jobDone(view, *jobs);
                    if (done)
                        done(ok, QString());
                },
                Qt::SingleShotConnection);
            view->print(printer.get());
        });
        dialog->open();
    }
    void printToPdf(const QString& file, std::function<void(bool)> done) override
    {
        writePdf(m_view, m_jobs, file,
                 QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter),
                 QPageRanges(), std::move(done));
    }

private:
    // Print and PDF jobs under way, and whether the view has outlived its
    // backend meanwhile.
    struct Jobs {
        int running = 0;
        bool orphaned = false;
    };
    static void jobDone(QWebEngineView* view, Jobs& jobs)
    {
        if (--jobs.running == 0 && jobs.orphaned)
            view->deleteLater();
    }
    static void writePdf(QWebEngineView* view, const std::shared_ptr<Jobs>& jobs, const QString& file, const QPageLayout& layout,
                         const QPageRanges& pages, std::function<void(bool)> done)
    {
        ++jobs->running;
        QObject::connect(
            view->page(), &QWebEnginePage::pdfPrintingFinished, view,
            [view, jobs, done = std::move(done)](const QString&, bool ok) {
                jobDone(view, *jobs);
                if (done)
                    done(ok);
            },
            Qt::SingleShotConnection);
        view->page()->printToPdf(file, layout, pages);
    }

    QWebEngineView* m_view; // owned by its parent, or by itself once orphaned
    QString m_host;
    std::shared_ptr<Jobs> m_jobs = std::make_shared<Jobs>();
};

} // namespace

extern "C" Q_DECL_EXPORT ArticleViewBackend* discfront_createArticleView(int version, QWidget* parent,
                                                                         ArticleViewHost host)
{
    if (version != ArticleViewBackend::Version)
        return nullptr;
    registerDiscScheme();
    return new WebArticleView(parent, std::move(host));
}
