#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

class Gallery;
class TForm1;
class TScreen;

namespace platform {
class UnattendedMessageBoxes;
}

// A run of the program with nobody at it (--screenshot): it saves a picture
// of a screen once that screen has finished opening, then ends the program.
// It waits for what the screens say of themselves: the main menu's opening
// transition ending, a screen opened from the menu being shown and then
// settled, the gallery's transition reaching half way.
//
// Made before the disc is looked for: from then on a message box has nobody
// to answer it, so its text goes to standard error, and whatever happens the
// run ends.
class ScriptedRun : public QObject {
    Q_OBJECT
public:
    // `file`: where the picture goes (a PNG).
    explicit ScriptedRun(const QString& file, QObject* parent = nullptr);

    // Takes the main menu, just shown, once its opening picture is fully
    // shown. With a `command`, chooses that menu command then, and takes the
    // screen it opens once that screen has settled.
    void takeMainMenu(TForm1* menu, const QByteArray& command);
    // Takes the gallery, just shown, half way through a style that shows
    // both pictures side by side.
    void takeGallery(Gallery* gallery);

    // What the run ends with, given the status its event loop ended with.
    int status(int loopStatus) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void menuOpened();
    void watchScreen(TScreen* screen);
    void take(QWidget* shown);

    QString m_file;
    platform::UnattendedMessageBoxes* m_boxes = nullptr;
    QPointer<TForm1> m_menu;
    QByteArray m_command;
    bool m_menuOpened = false;
    bool m_watching = false;
    bool m_taken = false;
    bool m_writeFailed = false;
};
