#pragma once

#include "disc/Disc.h"

#include <QUrl>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>

class ArticleViewBackend;
class QAction;

// The archive browser's page view. The web engine behind it is a module
// loaded on first use: starting the program then neither loads a hundred
// megabytes of browser nor starts OpenGL for it before the main menu shows.
// Should the module be missing or refuse, pages are shown by a plain HTML
// view instead (no scripts), and standard error says why once. The plain
// view is also the reading view while a screen reader listens (see
// usesReadingView).
//
// Either way the view shows its disc and nothing else: its
// pages are served from the disc under addresses of its own (see
// discUrl), a page reaches no file outside the disc and nothing on the web,
// and a link to a web page goes to the desktop's browser when the reader
// clicks it.
class ArticleView : public QWidget {
    Q_OBJECT
public:
    explicit ArticleView(const disc::Disc& disc, QWidget* parent = nullptr);
    ~ArticleView() override;

    // The address of a page of the disc, named by its path on the disc
    // (a year's first page, DATA\2002\htm\2002rj001.htm; any letter case).
    QUrl discUrl(const QString& relative) const;
    // Shows that page.
    void open(const QString& relative) { load(discUrl(relative)); }
    // The path of the disc's page at `url`, "/" and the path from the disc's
    // root as the address has it; empty for an address not of this disc.
    QString pagePath(const QUrl& url) const;
    // Whether the page at that path on the disc is the one shown.
    bool shows(const QString& relative) const;
    // Marks each occurrence of the words in the page's text (not in its
    // markup) and brings the first into view.
    void markWords(const QStringList& words);
    // Shows the page at that path with the words marked once it has loaded.
    void openMarked(const QString& relative, const QStringList& words);
    void load(const QUrl& url);
    QUrl url() const;
    void back();
    void forward();
    // The reader's zoom: 1 shows the page as laid out.
    double zoomFactor() const;
    void setZoomFactor(double factor);
    // Full screen the page is shown at the window's factor too, on top of
    // the reader's zoom (called by the screen's scaling).
    Q_INVOKABLE void setDesignScale(qreal factor);
    // Runs one of the program's own scripts in the page, in a world of its
    // own: the page's scripts never run.
    void runJavaScript(const QString& script, std::function<void(const QVariant&)> done = {});
    // Finds the reader's text in the page, without regard to case: the next
    // match (the one before when `backward`), or the first of a new text.
    // `done` receives which match is marked (from 1) and how many there are,
    // at once or when the web engine has counted them; an empty text clears
    // the marks.
    void findText(const QString& text, bool backward, std::function<void(int active, int matches)> done = {});
    // Shows the printer dialog over `dialogParent` and prints the page if the
    // reader asks, or writes the page as a PDF file; `done` says whether that
    // worked, and the file when printed to one (a cancelled dialog says
    // nothing).
    void print(QWidget* dialogParent, std::function<void(bool ok, const QString& file)> done);
    void printToPdf(const QString& file, std::function<void(bool ok)> done);
    // The program's commands on the page, at the end of its context menu.
    void setPageActions(const QList<QAction*>& actions) { m_pageActions = actions; }
    // Whether pages are shown in the plain reading view rather than by the
    // web engine: while an assistive technology listens (a screen reader
    // reads the plain view's text with a caret, the engine's page offers it
    // no text), unless DISCFRONT_READING_VIEW says which (1: the reading
    // view, 0: the web view). Read as each view is made.
    static bool usesReadingView();
    // Whether the view would show the page at that path on the disc.
    static bool hasPage(const disc::Disc& disc, const QString& page);
    // The widget the page is painted in.
    QWidget* pageWidget() const;
    // Whether the web engine shows the pages (not the plain stand-in).
    bool hasWebEngine() const { return m_webEngine; }

signals:
    void loadFinished(bool ok);
    // Ctrl and the wheel over the page, by so much (eighths of a degree,
    // up positive): the screen zooms, not the web engine on its own.
    void zoomWheeled(int delta);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Watches `object` and everything inside it, now and later.
    void watch(QObject* object);

    QString m_discHost;
    QList<QAction*> m_pageActions;
    QWidget* m_focusRing = nullptr; // shown while the page has the keys
    qreal m_designScale = 1.0;
    std::unique_ptr<ArticleViewBackend> m_backend;
    bool m_webEngine = false;
};
