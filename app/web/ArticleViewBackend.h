#pragma once

// What the archive browser's page view asks of the web engine module. The
// module is loaded on first use, so only plain virtual calls and Qt's own
// types cross between it and the program: no symbol of the program is needed
// by the module, nor one of the module by the program but its entry point.

#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>

class QWidget;

class ArticleViewBackend {
public:
    // Bumped whenever this class changes; a module of another version is not used.
    static constexpr int Version = 2;

    virtual ~ArticleViewBackend() = default;

    // The widget showing the page, a child of the parent given at creation.
    virtual QWidget* widget() = 0;
    virtual void load(const QUrl& url) = 0;
    virtual QUrl url() const = 0;
    virtual void back() = 0;
    virtual void forward() = 0;
    virtual double zoomFactor() const = 0;
    virtual void setZoomFactor(double factor) = 0;
    // Runs a script in the page, in a world of its own when `isolated`;
    // `done` (if any) receives its result.
    virtual void runJavaScript(const QString& script, bool isolated,
                               std::function<void(const QVariant&)> done) = 0;
};

// What the program gives the module.
struct ArticleViewHost {
    // A page finished loading (or failed to).
    std::function<void(bool ok)> loadFinished;
    // A link to the web (http, https, mailto) goes to the desktop's browser:
    // true. False for any other, which the view opens itself.
    std::function<bool(const QUrl& url)> openIfWeb;
    // The file a local path names on the disc, found without regard to
    // letter case; empty when there is none or the path is not below the
    // disc's folder. Called for every request the page makes.
    std::function<QString(const QString& path)> resolveOnDisc;
};

// The module's entry point, looked up by this name.
#define DISCFRONT_ARTICLE_VIEW_ENTRY "discfront_createArticleView"
using CreateArticleViewBackend = ArticleViewBackend* (*)(int version, QWidget* parent,
                                                          ArticleViewHost host);
