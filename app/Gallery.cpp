/*
 * A window that plays the transition styles, each in turn, between two pictures. The pictures come
 * from the disc, or are drawn here when there is no disc or a picture cannot be read. play swaps
 * the picture and starts the current style. The view's completion calls completed, which after a
 * pause moves to the next style and plays again, unless the tour is paused. Keys change the style,
 * step, delay or direction. describe rewrites the caption after each change.
 */
#include "Gallery.h"

#include "AppDisc.h"
#include "disc/Layout.h"
#include "platform/pictures/PictureFile.h"
#include "platform/pictures/QtAdapters.h"
#include "transition/UpdateFrame.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A picture of our own when there is no disc to borrow from.
gfx::Bitmap builtIn(int which)
{
    // `which` picks the colours and the letter: 0 gives red to orange with "A", 1 gives blue with
    // "B".
    QImage image(800, 600, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 800, 600);
    g.setColorAt(0, which ? QColor(20, 60, 120) : QColor(150, 40, 30));
    g.setColorAt(1, which ? QColor(90, 170, 200) : QColor(240, 170, 60));
    p.fillRect(image.rect(), g);
    p.setPen(QColor(255, 255, 255, 200));
    QFont font = p.font();
    font.setPixelSize(120);
    font.setBold(true);
    p.setFont(font);
    p.drawText(image.rect(), Qt::AlignCenter, which ? QStringLiteral("B") : QStringLiteral("A"));
    return platform::fromQImage(image);
}

// Falls back to the drawn picture both when there is no disc and when the disc's picture cannot be
// loaded.
gfx::Bitmap fromDisc(const disc::Disc* disc, const char* relative, int which)
{
    if (!disc)
        return builtIn(which);
    auto picture = platform::loadPicture(*disc, relative);
    return picture ? std::move(*picture) : builtIn(which);
}

} // namespace

Gallery::Gallery(const disc::Disc* disc, QWidget* parent)
    : QWidget(parent)
{
    setWindowTitle(QStringLiteral("discfront transition gallery"));
    m_pictures[0] = fromDisc(disc, disc::layout::MainPicture, 0);
    m_pictures[1] = fromDisc(disc, disc::layout::ArchivePicture, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_view = new TTransitionView(this);
    m_view->setAutoSize(false);
    m_view->setFixedSize(800, 600);
    m_view->setStretch(true);
    m_view->setStretchFine(true);
    m_view->setColor(Qt::black);
    // Each finished transition leads to the next style of the tour.
    m_view->OnComplete = [this](QObject*) { completed(); };
    layout->addWidget(m_view);
    m_info = new QLabel(this);
    m_info->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(m_info);
    setFocusPolicy(Qt::StrongFocus);
    // Queued, so the first transition starts once the window is built and the event loop runs.
    QTimer::singleShot(0, this, &Gallery::play);
}

void Gallery::describe()
{
    m_info->setText(QStringLiteral("Style %1 — %2    Step %3   Delay %4 ms   %5%6\n"
                                   "Left/Right: style   Up/Down: step   +/-: delay   R: reverse   Space: replay   P: pause   Esc: close")
                        .arg(m_style)
                        .arg(QString::fromLatin1(transition::styleFamily(m_style)))
                        .arg(m_view->Step())
                        .arg(m_view->Delay())
                        .arg(m_view->Reverse() ? QStringLiteral("reverse") : QStringLiteral("forward"))
                        .arg(m_paused ? QStringLiteral("   (paused)") : QString()));
}

void Gallery::play()
{
    // A key or timer arriving mid-transition is ignored rather than restarting the view.
    if (m_view->Busy())
        return;
    // Alternates the pictures. m_current starts at 0, so the first play shows picture 1, the next
    // picture 0, and so on.
    m_current ^= 1;
    m_view->Picture()->setGraphic(m_pictures[m_current]);
    m_view->setStyle(static_cast<uint8_t>(m_style));
    describe();
    m_view->Execute();
}

void Gallery::completed()
{
    describe();
    if (m_paused)
        return;
    // The pause may have been turned on, or a replay started, during the 700 ms wait, so both are
    // checked again.
    QTimer::singleShot(700, this, [this] {
        if (m_paused || m_view->Busy())
            return;
        // Wraps around: after LastStyle comes style 0.
        m_style = (m_style + 1) % (transition::LastStyle + 1);
        play();
    });
}

void Gallery::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    // Like every screen of the program, Esc leaves: the window has no frame
    // to close it by.
    case Qt::Key_Escape: close(); return;
    case Qt::Key_Right: m_style = (m_style + 1) % (transition::LastStyle + 1); break;
    // Adding LastStyle steps back one without going negative. For example, style 0 becomes
    // LastStyle.
    case Qt::Key_Left: m_style = (m_style + transition::LastStyle) % (transition::LastStyle + 1); break;
    case Qt::Key_Up: m_view->setStep(m_view->Step() + 1); break;
    case Qt::Key_Down: m_view->setStep(m_view->Step() - 1); break;
    case Qt::Key_Plus:
    // The delay moves in 10 ms steps and stays within 0 to 1000.
    case Qt::Key_Equal: m_view->setDelay(static_cast<uint16_t>(std::min(1000, m_view->Delay() + 10))); break;
    case Qt::Key_Minus: m_view->setDelay(static_cast<uint16_t>(std::max(0, m_view->Delay() - 10))); break;
    case Qt::Key_R: m_view->setReverse(!m_view->Reverse()); break;
    case Qt::Key_P: m_paused = !m_paused; break;
    case Qt::Key_Space: break;
    default: QWidget::keyPressEvent(event); return;
    }
    describe();
    // Step, delay and pause only change the settings for the next play. Style changes, R and Space
    // replay at once, though play still does nothing while a transition runs.
    if (event->key() != Qt::Key_Up && event->key() != Qt::Key_Down && event->key() != Qt::Key_Plus
        && event->key() != Qt::Key_Equal && event->key() != Qt::Key_Minus && event->key() != Qt::Key_P)
        play();
}
