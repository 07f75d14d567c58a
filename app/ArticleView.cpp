#include "ArticleView.h"

#include "web/ArticleViewBackend.h"
#include "platform/DiscPath.h"
#include "platform/Launcher.h"
#include "platform/Module.h"

#include <QCoreApplication>
#include <QAbstractScrollArea>
#include <QDir>
#include <QFileInfo>
#include <QOpenGLContext>
#include <QTextBrowser>

#include <cstdio>
#include <utility>

// Qt's own (since 5.4): the context every OpenGL context of the program
// shares with. Qt makes it at start when the web engine is linked in; with
// the engine loaded later, the program makes it just before.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace {

CreateArticleViewBackend loadModule()
{
    static CreateArticleViewBackend entry = [] () -> CreateArticleViewBackend {
        if (!QOpenGLContext::globalShareContext()) {
            auto* shared = new QOpenGLContext(qApp);
            shared->create();
            qt_gl_set_global_share_context(shared);
        }
        QString why;
        auto create = reinterpret_cast<CreateArticleViewBackend>(
            platform::resolveModuleEntry(QStringLiteral("discfront-web.so"), DISCFRONT_ARTICLE_VIEW_ENTRY, &why));
        if (!create)
            std::fprintf(stderr, "discfront: the web view module cannot be loaded (%s); pages are shown plainly\n",
                         qPrintable(why));
        return create;
    }();
    return entry;
}

// The stand-in: Qt's rich text view, which reads the pages' GBK through
// their meta tags, follows links and keeps a history.
class PlainArticleView : public ArticleViewBackend {
public:
    PlainArticleView(QWidget* parent, ArticleViewHost host)
        : m_view(new QTextBrowser(parent))
        , m_host(std::move(host))
    {
        m_view->setOpenLinks(false);
        QObject::connect(m_view, &QTextBrowser::anchorClicked, m_view, [this](const QUrl& link) {
            const QUrl url = m_view->source().resolved(link);
            if (!m_host.openIfWeb || !m_host.openIfWeb(url))
                load(url);
        });
    }
    QWidget* widget() override { return m_view; }
    void load(const QUrl& url) override
    {
        QUrl found = url;
        if (url.isLocalFile() && m_host.resolveOnDisc) {
            const QString path = m_host.resolveOnDisc(url.toLocalFile());
            if (!path.isEmpty())
                found = QUrl::fromLocalFile(path);
        }
        const bool ok = !found.isLocalFile() || QFileInfo(found.toLocalFile()).isFile();
        m_view->setSource(found);
        if (m_host.loadFinished)
            m_host.loadFinished(ok);
    }
    QUrl url() const override { return m_view->source(); }
    void back() override { m_view->backward(); }
    void forward() override { m_view->forward(); }
    double zoomFactor() const override { return m_zoom; }
    void setZoomFactor(double factor) override
    {
        m_view->zoomIn(static_cast<int>((factor - m_zoom) * 10));
        m_zoom = factor;
    }
    void runJavaScript(const QString&, bool, std::function<void(const QVariant&)> done) override
    {
        if (done)
            done(QVariant());
    }

private:
    QTextBrowser* m_view;
    ArticleViewHost m_host;
    double m_zoom = 1.0;
};

} // namespace

ArticleView::ArticleView(const QString& discFolder, QWidget* parent)
    : QWidget(parent)
{
    QString folder = QDir::cleanPath(QFileInfo(QString(discFolder).replace('\\', '/')).absoluteFilePath());
    if (!folder.endsWith('/'))
        folder += '/';
    ArticleViewHost host;
    host.loadFinished = [this](bool ok) { emit loadFinished(ok); };
    host.openIfWeb = [](const QUrl& url) {
        const QString scheme = url.scheme().toLower();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto"))
            return false;
        platform::Launcher::shellOpen(url.toString());
        return true;
    };
    // A request for a file below the disc folder that does not exist as
    // written goes to the file whose name differs only in case; nothing
    // outside the disc folder is touched.
    host.resolveOnDisc = [folder](const QString& file) -> QString {
        const QString path = QDir::cleanPath(file);
        if (!path.startsWith(folder) || QFileInfo::exists(path))
            return {};
        const QString found = platform::resolvePath(folder, path.mid(folder.size()));
        return found != path && QFileInfo::exists(found) ? found : QString();
    };
    if (CreateArticleViewBackend create = loadModule()) {
        m_backend.reset(create(ArticleViewBackend::Version, this, host));
        // A module left from another version of the program refuses.
        static bool said = false;
        if (!m_backend && !std::exchange(said, true))
            std::fprintf(stderr, "discfront: the web view module is of another version; pages are shown plainly\n");
    }
    m_webEngine = static_cast<bool>(m_backend);
    if (!m_backend)
        m_backend = std::make_unique<PlainArticleView>(this, host);
    setFocusProxy(m_backend->widget());
    m_backend->widget()->setGeometry(rect());
}

ArticleView::~ArticleView() = default;

QWidget* ArticleView::pageWidget() const
{
    // The web engine paints in a widget of its own inside its view; a plain
    // view paints in its scroll area's viewport.
    QWidget* view = m_backend->widget();
    if (auto* area = qobject_cast<QAbstractScrollArea*>(view))
        return area->viewport();
    return view->focusProxy() ? view->focusProxy() : view;
}

void ArticleView::load(const QUrl& url) { m_backend->load(url); }
QUrl ArticleView::url() const { return m_backend->url(); }
void ArticleView::back() { m_backend->back(); }
void ArticleView::forward() { m_backend->forward(); }
double ArticleView::zoomFactor() const { return m_backend->zoomFactor(); }
void ArticleView::setZoomFactor(double factor) { m_backend->setZoomFactor(factor); }

void ArticleView::runJavaScript(const QString& script, bool isolated, std::function<void(const QVariant&)> done)
{
    m_backend->runJavaScript(script, isolated, std::move(done));
}

void ArticleView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_backend->widget()->setGeometry(rect());
}
