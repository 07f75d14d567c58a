#include "WarmWebView.h"

#include "ArticleView.h"
#include "platform/desktop/Timing.h"

#include <QPointer>
#include <QWidget>

namespace warmweb {

namespace {

QPointer<ArticleView> waiting;
QPointer<QWidget> waitingRoom; // the never-shown window it waits in
std::string waitingDisc; // its identity

} // namespace

void prepare(QWidget* holder, const disc::Disc& disc, const QString& page)
{
    // The reading view a screen reader gets needs no engine: none is
    // started for it (nor its hidden window put before the screen reader).
    if (waiting || ArticleView::usesReadingView())
        return;
    platform::markTime(QStringLiteral("web engine starting"));
    delete waitingRoom;
    waitingRoom = new QWidget(holder, Qt::Window);
    waiting = new ArticleView(disc, waitingRoom);
    waitingDisc = disc.identity();
    waiting->hide(); // the engine draws nothing for a hidden view
    QObject::connect(waiting, &ArticleView::loadFinished, waiting,
                     [] { platform::markTime(QStringLiteral("web engine ready")); }, Qt::SingleShotConnection);
    waiting->open(page);
}

ArticleView* take(QWidget* parent, const disc::Disc& disc)
{
    ArticleView* view = waiting;
    waiting = nullptr;
    if (view && waitingDisc == disc.identity())
        view->setParent(parent);
    else {
        delete view;
        view = new ArticleView(disc, parent);
    }
    delete waitingRoom;
    return view;
}

} // namespace warmweb
