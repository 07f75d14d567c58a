/*
 * Keeps one ArticleView waiting in a never-shown top-level window so the web engine can start
 * before a screen needs it. prepare makes it once; take hands it over or builds a fresh one. The
 * QPointers go null if their objects are deleted elsewhere.
 */
#include "WarmWebView.h"

#include "ArticleView.h"
#include "platform/Timing.h"

#include <QPointer>
#include <QWidget>

namespace warmweb {

namespace {

QPointer<ArticleView> waiting;
QPointer<QWidget> waitingRoom; // the never-shown window it waits in
QString waitingFolder;

} // namespace

void prepare(QWidget* holder, const QString& discFolder, const QString& page)
{
    // Only one view waits at a time; a later call with another folder or page does nothing.
    if (waiting)
        return;
    platform::markTime(QStringLiteral("web engine starting"));
    delete waitingRoom;
    waitingRoom = new QWidget(holder, Qt::Window);
    waiting = new ArticleView(discFolder, waitingRoom);
    waitingFolder = discFolder;
    waiting->hide(); // the engine draws nothing for a hidden view
    QObject::connect(waiting, &ArticleView::loadFinished, waiting,
                     [] { platform::markTime(QStringLiteral("web engine ready")); }, Qt::SingleShotConnection);
    waiting->open(page);
}

ArticleView* take(QWidget* parent, const QString& discFolder)
{
    ArticleView* view = waiting;
    waiting = nullptr;
    if (view && waitingFolder == discFolder)
        view->setParent(parent);
    else {
        delete view;
        view = new ArticleView(discFolder, parent);
    }
    // The view was reparented first, so deleting the room does not delete it; deleting a null
    // QPointer does nothing.
    delete waitingRoom;
    return view;
}

} // namespace warmweb
