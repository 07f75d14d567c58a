#include "WarmWebView.h"

#include "DiscWebPage.h"
#include "platform/Timing.h"

#include <QPointer>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace warmweb {

namespace {

QPointer<QWebEngineView> waiting;

} // namespace

QWebEngineView* createArticleView(QWidget* parent)
{
    auto* view = new QWebEngineView(parent);
    view->setPage(new DiscWebPage(view));
    view->settings()->setDefaultTextEncoding(QStringLiteral("GBK"));
    view->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    return view;
}

void prepare(QWidget* holder, const QUrl& page)
{
    if (waiting)
        return;
    platform::markTime(QStringLiteral("web engine starting"));
    waiting = createArticleView(holder);
    waiting->hide();
    QObject::connect(waiting, &QWebEngineView::loadFinished, waiting,
                     [] { platform::markTime(QStringLiteral("web engine ready")); }, Qt::SingleShotConnection);
    waiting->load(page);
}

QWebEngineView* take(QWidget* parent)
{
    QWebEngineView* view = waiting;
    waiting = nullptr;
    if (!view)
        return createArticleView(parent);
    view->setParent(parent);
    return view;
}

} // namespace warmweb
