#pragma once

#include <QWebEnginePage>
#include <QWebEngineUrlRequestInterceptor>

// Finds the disc's files for the web view as the rest of the program does:
// without regard to letter case. A request for a file below the disc folder
// that does not exist as written is sent to the file whose name differs only
// in case; nothing outside the disc folder is touched.
class DiscUrlInterceptor : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    DiscUrlInterceptor(const QString& discFolder, QObject* parent = nullptr);
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

    // The file a local URL names on the disc, found without regard to case;
    // an empty URL when it is not below the disc folder or nothing differs.
    QUrl resolve(const QUrl& url) const;

private:
    QString m_folder; // absolute, with a trailing slash
};

// The browser's page: links that ask for a new window (target="_blank",
// window.open) open in the same view; web addresses go to the desktop's
// browser instead.
class DiscWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit DiscWebPage(QObject* parent = nullptr);

protected:
    QWebEnginePage* createWindow(WebWindowType type) override;
};
