#pragma once

#include "disc/Disc.h"

#include "transition/TTransitionView.h"

#include <QWidget>

class QLabel;

// Plays every transition style between two pictures, for people choosing
// styles for their own discs. Arrow keys: Left/Right the style, Up/Down the
// step; +/- the delay; R reverses; Space replays; P pauses the tour.
class Gallery : public QWidget {
    Q_OBJECT
public:
    explicit Gallery(const disc::Disc* disc, QWidget* parent = nullptr);

    int style() const { return m_style; }
    TTransitionView* view() const { return m_view; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void play();
    void completed();
    void describe();

    TTransitionView* m_view = nullptr;
    QLabel* m_info = nullptr;
    gfx::Bitmap m_pictures[2];
    int m_current = 0;
    int m_style = 0;
    bool m_paused = false;
};
