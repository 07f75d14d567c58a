#pragma once

#include "disc/Disc.h"
#include "menu/TVSS.h"
#include "platform/desktop/MediaPlayer.h"
#include "platform/desktop/Taskbar.h"

#include <QWidget>

// The main screen: the main menu picture with its music, the first and last
// window the user sees.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    TVSS* VSS1 = nullptr;
    platform::MediaPlayer* MediaPlayer1 = nullptr;

    void FormCreate();
    void FormShow();
    void FormDestroy();
    void VSS1BtnClick(QObject* sender, const QByteArray& szCmdLine, char HeadCmd);
    void MediaPlayer1Notify(bool successful);

    // Closes the main form and with it the program (the exit screen's click).
    void endProgram();

    static const QString PortalAddress;

    // Starts decoding the main menu's pictures of the disc while the program
    // is still starting.
    static void prefetchPictures(const disc::Disc& disc);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setUpMenu();
    void startMusic();
    void prepareBrowserSoon();
    void hidePanels();

    platform::Taskbar m_taskbar;
    bool m_shown = false;
    bool m_ending = false;
    bool m_panelsToHide = false; // until the opening's first frame (a narrow screen)
};

extern TForm1* Form1;
