#include "WarmWebView.h"

#include "ArticleView.h"
#include "platform/Timing.h"

#include <QPointer>

namespace warmweb {

namespace {

QPointer<ArticleView> waiting;
QString waitingFolder;

} // namespace

void prepare(QWidget* holder, const QString& discFolder, const QUrl& page)
{
    if (waiting)
        return;
    platform::markTime(QStringLiteral("web engine starting"));
    waiting = new ArticleView(discFolder, holder);
    waitingFolder = discFolder;
    waiting->hide();
    QObject::connect(waiting, &ArticleView::loadFinished, waiting,
                     [] { platform::markTime(QStringLiteral("web engine ready")); }, Qt::SingleShotConnection);
    waiting->load(page);
}

ArticleView* take(QWidget* parent, const QString& discFolder)
{
    ArticleView* view = waiting;
    waiting = nullptr;
    if (!view || waitingFolder != discFolder) {
        delete view;
        return new ArticleView(discFolder, parent);
    }
    view->setParent(parent);
    return view;
}

} // namespace warmweb
