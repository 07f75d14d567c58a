#pragma once

#include "TScreen.h"
#include "archive/FullText.h"
#include "browser/ArticleList.h"
#include "browser/ArticleRows.h"
#include "browser/ReadingLog.h"
#include "controls/TBULabel.h"
#include "controls/TCoolBitmapButton.h"
#include "transition/TTransitionView.h"

#include <QPointer>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QTimer;

class QLabel;
class FindBar;
class QLineEdit;
class ArticleView;
class FullTextOpening;

// The archive browser: a year's titles on the left, the chosen article in a
// web view, five year links along the top, the search and the close button
// along the bottom. The screen lays them out, wires them and takes the keys;
// its parts are in browser/: the list (ArticleList) and its rows
// (ArticleRows), the article view with its web and plain back-ends, the find
// bar and the reading log.
class TForm2 : public TScreen {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);
    ~TForm2() override;

    TTransitionView* TransView1 = nullptr;
    TBULabel* BULabel1 = nullptr; // "GO"
    TBULabel* BULabel3 = nullptr; // 1998
    TBULabel* BULabel4 = nullptr;
    TBULabel* BULabel5 = nullptr;
    TBULabel* BULabel6 = nullptr;
    TBULabel* BULabel7 = nullptr; // 2002
    QLabel* Label1 = nullptr;     // "返回"
    ArticleList* ListBox1 = nullptr;
    ArticleView* WB = nullptr;
    QLineEdit* Edit1 = nullptr;
    TCoolBitmapButton* CB1 = nullptr;
    // Beside GO: search the text of every article of all five years.
    QCheckBox* FullText = nullptr;
    // Beside the years: the title search covers every year's index.
    QCheckBox* AllYears = nullptr;
    // A short word over the page's bottom left corner, for a while, and to a
    // screen reader ("已保存到 文章.pdf").
    QLabel* Notice = nullptr;
    // Ctrl+F: find in the page, over its bottom edge.
    FindBar* Find = nullptr;
    // Beside the full-text box: the articles read lately, and those kept.
    TBULabel* Recent = nullptr;    // "最近阅读"
    TBULabel* Bookmarks = nullptr; // "收藏"
    // On the page (its context menu and their keys).
    QAction* BookmarkAction = nullptr; // Ctrl+D
    QAction* PdfAction = nullptr;      // Ctrl+Shift+S
    QAction* PrintAction = nullptr;    // Ctrl+P

    void FormCreate();
    void FormShow() override;
    void TransView1Complete(QObject* sender);
    void BULabel3Click(QObject* sender);
    void BULabel4Click(QObject* sender);
    void BULabel5Click(QObject* sender);
    void BULabel6Click(QObject* sender);
    void BULabel7Click(QObject* sender);
    void ListBox1Click();
    void ListBox1MouseMove(const QPoint& pos);
    void BULabel1Click(QObject* sender);
    void Edit1KeyUp(int key);
    void CB1Click(QObject* sender);
    void FormDestroy();

    static const QColor Mark; // EDBF45, the current year's colour

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Esc closes the find bar if it is open, else the screen.
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // Shows the titles of a year (0 to 4).
    void loadYear(int which);
    void yearClicked(int which);
    void navigate(const QString& relativeOrAbsolute);
    // Says the screen has settled once the web engine has drawn the first
    // page's content and the page's widget has shown it.
    void settleOnceDrawn(int asked);
    // Cleared as the screen goes: a page's script answers come even while
    // the web view is destroyed with it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    void setControlsVisible(bool visible);
    std::vector<QWidget*> tabStops() const;
    void applyTabOrder();
    void showMessage(const QString& text);
    void showYearList();
    // The titles of every year that hold the query, each with its year.
    void searchAllYears();
    void fullTextSearch();
    void showFullTextHits();
    // Tells a screen reader how many rows a search found.
    void sayHowManyFound();
    void leaveFullText();
    void openFind();
    void closeFind();
    void findInPage(const QString& text, bool backward);
    // A page has loaded: its row is chosen, the title names it, and it is
    // remembered as read.
    void pageLoaded(bool ok);
    // The article shown: its page, year and title (none for no page).
    std::optional<ReadArticle> shownArticle() const;
    // The same for the page at `url`, whose row of the list is `row`.
    std::optional<ReadArticle> articleAt(const QUrl& url, int row) const;
    // Ctrl+D's command says what it will do for that article.
    void nameBookmarkAction(const std::optional<ReadArticle>& article);
    // The year (0 to 4) a page of the disc belongs to, by its folder.
    std::optional<int> yearOfPage(const QString& page) const;
    // Marks the year's link as the one shown, and no other.
    void markYear(int which);
    // Ctrl+plus, Ctrl+minus and Ctrl+0: the page and the list at `factor`,
    // kept for this disc.
    void zoom(double factor);
    void applyZoom(double factor);
    // Ctrl and the wheel: a step of zoom for each notch.
    void wheelZoom(int delta);
    // The lists of read and kept articles, shown in place of the titles.
    void showSaved(bool bookmarks);
    void toggleBookmark();
    void removeChosenBookmark();
    void saveAsPdf();
    // Says what became of a PDF written to `file`.
    void pdfWritten(bool ok, const QString& file);
    void showNotice(const QString& text, const QString& detail);
    void printPage();
    // The row of the list that holds the page at that address (-1: none).
    int rowOfPage(const QUrl& url) const;

    // The year whose titles the list holds, or held before a search.
    std::shared_ptr<const browser::YearIndex> m_yearIndex;
    // Every year's index, read when first needed (to name a page of the
    // year, or to search all years' titles) and kept while the screen is open.
    std::shared_ptr<const browser::YearIndex> otherYearIndex(int which) const;
    mutable std::map<int, std::shared_ptr<const browser::YearIndex>> m_otherYears;
    std::vector<TBULabel*> m_yearLinks;
    bool m_enterPressed = false; // the search box received an Enter press
    QPointer<QWidget> m_focusBeforeFind;
    QTimer* m_noticeTime = nullptr; // hides the notice
    int m_findsAsked = 0; // only the last find's answer is shown

    // Full-text mode: the index (opened, or built in the background the first
    // time) and the query to run once it is ready.
    std::shared_ptr<archive::FullTextIndex> m_fullText;
    FullTextOpening* m_opening = nullptr;
    QString m_fullTextQuery;

    // What was read on this disc and kept.
    std::unique_ptr<ReadingLog> m_reading;
    // The page the screen opens with: the last one read, if still there.
    QString m_openingPage;
    int m_openingYear = 4;
    // The page's and the list's zoom, and what the disc is known by to keep it.
    double m_zoom = 1.0;
    int m_wheelDelta = 0; // wheeled short of a notch
    std::string m_discKey;
};

extern TForm2* Form2;
