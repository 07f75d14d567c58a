#pragma once

// What the archive browser's page view asks of the web engine module. The
// module is loaded on first use, so only plain virtual calls and Qt's own
// types cross between it and the program: no symbol of the program is needed
// by the module, nor one of the module by the program but its entry point.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>

class QAction;
class QIODevice;
class QWidget;

// The disc's pages are served by the program under a scheme of its own,
// "disc://<view>/<path on the disc>", never browsed as local files: a page
// then reaches nothing but the disc it came from.
inline constexpr char DiscScheme[] = "disc";

class ArticleViewBackend {
public:
    // Bumped whenever this class changes; a module of another version is not used.
    static constexpr int Version = 8;

    virtual ~ArticleViewBackend() = default;

    // The widget showing the page, a child of the parent given at creation.
    virtual QWidget* widget() = 0;
    virtual void load(const QUrl& url) = 0;
    virtual QUrl url() const = 0;
    virtual void back() = 0;
    virtual void forward() = 0;
    virtual double zoomFactor() const = 0;
    virtual void setZoomFactor(double factor) = 0;
    // Runs one of the program's own scripts in the page, in a world of its
    // own (the page's scripts never run); `done` (if any) receives its result.
    virtual void runJavaScript(const QString& script, std::function<void(const QVariant&)> done) = 0;
    // Finds the reader's text in the page, without regard to case: the match
    // after the one found last (before it when `backward`), or the first one
    // for a new text; it is marked and scrolled into view. `done` (if any)
    // receives which match that is (from 1) and how many the page holds, 0
    // and 0 for none. An empty text takes the marks away.
    virtual void findText(const QString& text, bool backward, std::function<void(int active, int matches)> done) = 0;
    // Shows the printer dialog (Qt's) over `dialogParent`, without waiting
    // for it, and prints the page if the reader asks; `done` says then
    // whether that worked and, when the reader printed to a file, which
    // (not called when the reader cancels). The dialog's window is the
    // active one again when it goes. (Printing lives in the module: the
    // program does not load the print support at start.)
    virtual void print(QWidget* dialogParent, std::function<void(bool ok, const QString& file)> done) = 0;
    // Writes the page as a PDF file (A4, as the engine lays it out for print).
    virtual void printToPdf(const QString& file, std::function<void(bool ok)> done) = 0;
};

// What the program gives the module.
struct ArticleViewHost {
    // The host part of this view's disc addresses: each view serves its own
    // disc.
    QString discHost;
    // A page finished loading (or failed to).
    std::function<void(bool ok)> loadFinished;
    // The reader clicked a link to a web page (http or https, checked): it
    // goes to the desktop's browser.
    std::function<void(const QUrl& url)> openInBrowser;
    // Opens the disc file named by a path from the disc's root (percent-
    // decoded bytes, '/' between names) for reading: a device the caller
    // owns, or null with `error` set: ENOENT when there is no such file,
    // EACCES when the path leads outside the disc or is no plain file,
    // EFBIG when it is too large to serve.
    std::function<QIODevice*(const QByteArray& path, int& error)> openOnDisc;
    // The program's own commands for the page's context menu (save as PDF,
    // print, ...), after the engine's copy and back and forward: the menu
    // offers nothing that does not work on a disc's page.
    std::function<QList<QAction*>()> pageActions;
};

// The module's entry point, looked up by this name.
#define DISCFRONT_ARTICLE_VIEW_ENTRY "discfront_createArticleView"
using CreateArticleViewBackend = ArticleViewBackend* (*)(int version, QWidget* parent,
                                                          ArticleViewHost host);
