#include "WarmWebView.h"

#include "ArticleView.h"
#include "platform/desktop/Timing.h"

#include <QAccessible>
#include <QPointer>
#include <QWidget>

namespace warmweb {

namespace {

QPointer<ArticleView> waiting;
QPointer<QWidget> waitingRoom; // the never-shown window it waits in
std::string waitingDisc; // its identity

// Whether the waiting view is of the kind a view made now would be: a
// screen reader may have started since (it gets the reading view).
bool waitingFits()
{
    return waiting && waiting->hasWebEngine() != ArticleView::usesReadingView();
}

// A screen reader that starts while a web view waits: the view goes, and
// with it the engine's hidden window from the accessibility tree.
class ScreenReaderStart : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool active) override
    {
        if (active && waiting && !waitingFits()) {
            waiting = nullptr;
            if (waitingRoom)
                waitingRoom->deleteLater(); // out of the bus's call
        }
    }
};

} // namespace

void prepare(QWidget* holder, const disc::Disc& disc, const QString& page)
{
    // The reading view a screen reader gets needs no engine: none is
    // started for it (nor its hidden window put before the screen reader).
    if (waiting || ArticleView::usesReadingView())
        return;
    static ScreenReaderStart watch;
    static const bool watching = (QAccessible::installActivationObserver(&watch), true);
    Q_UNUSED(watching);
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
    const bool fits = waitingFits() && waitingDisc == disc.identity();
    ArticleView* view = waiting;
    waiting = nullptr;
    if (fits)
        view->setParent(parent);
    else {
        delete view;
        view = new ArticleView(disc, parent);
    }
    delete waitingRoom;
    return view;
}

} // namespace warmweb
