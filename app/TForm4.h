#pragma once

#include "TScreen.h"
#include "controls/TBULabel.h"
#include "transition/TTransitionView.h"

#include <QHash>

class QLabel;
class QPlainTextEdit;

// The games screen: six games, each with a picture and a description, and a
// link that starts the chosen one.
class TForm4 : public TScreen {
    Q_OBJECT
public:
    explicit TForm4(QWidget* parent = nullptr);

    TTransitionView* TransView1 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label7 = nullptr;
    TBULabel* BULabel1 = nullptr;
    TBULabel* BULabel5 = nullptr;
    TBULabel* BULabel6 = nullptr;
    TBULabel* BULabel13 = nullptr;
    TBULabel* BULabel14 = nullptr;
    TBULabel* BULabel19 = nullptr; // install/run
    TBULabel* BULabel20 = nullptr; // return
    TBULabel* BULabel2 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;

    void FormCreate();
    void FormShow() override;
    void TransView1Complete(QObject* sender);
    void BULabel1Click(QObject* sender);
    void BULabel5Click(QObject* sender);
    void BULabel6Click(QObject* sender);
    void BULabel13Click(QObject* sender);
    void BULabel14Click(QObject* sender);
    void BULabel2Click(QObject* sender);
    void BULabel19Click(QObject* sender);
    void BULabel20Click(QObject* sender);

    QString currentGame() const { return m_currentGame; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void chooseGame(const QString& basePath);
    void loadDescription();
    void loadPicture();
    QList<QWidget*> shownAfterTransition() const;

    QString m_currentGame;
    // Each game link's base path: a link reached by the keys chooses its game.
    QHash<QObject*, QString> m_gameOfLink;
};

extern TForm4* Form4;
