#pragma once

#include <QUrl>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>

class ArticleViewBackend;

// The archive browser's page view. The web engine behind it is a module
// loaded on first use: starting the program then neither loads a hundred
// megabytes of browser nor starts OpenGL for it before the main menu shows.
// Should the module be missing or refuse, pages are shown by a plain HTML
// view instead (no scripts), and standard error says why once.
class ArticleView : public QWidget {
    Q_OBJECT
public:
    explicit ArticleView(const QString& discFolder, QWidget* parent = nullptr);
    ~ArticleView() override;

    void load(const QUrl& url);
    QUrl url() const;
    void back();
    void forward();
    double zoomFactor() const;
    void setZoomFactor(double factor);
    // Runs a script in the page, in a world of its own when `isolated`.
    void runJavaScript(const QString& script, bool isolated = false,
                       std::function<void(const QVariant&)> done = {});
    // The widget the page is painted in.
    QWidget* pageWidget() const;
    // Whether the web engine shows the pages (not the plain stand-in).
    bool hasWebEngine() const { return m_webEngine; }

signals:
    void loadFinished(bool ok);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::unique_ptr<ArticleViewBackend> m_backend;
    bool m_webEngine = false;
};
