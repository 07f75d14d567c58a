#pragma once

#include "TPicture.h"
#include "UpdateFrame.h"
#include "gfx/Bitmap.h"
#include "gfx/Rect.h"
#include "controls/Events.h"

#include <QImage>
#include <QRegion>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class TAnimateThread;

enum TBackgroundMode : uint8_t { bmNone, bmTiled, bmStretched, bmCentered };
enum TThreadPriority : uint8_t { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };
enum TAlign : uint8_t { alNone, alClient };

using TCustomDrawEvent = std::function<void(QObject* sender, const gfx::Bitmap& picture, gfx::Bitmap& screen)>;

// A windowless picture control that brings each new picture on screen through
// an animated transition. It paints every pixel of its area, composing
// background and picture in an off-screen buffer first, so nothing flickers.
class TCustomTransitionView : public QWidget {
    Q_OBJECT
public:
    explicit TCustomTransitionView(QWidget* parent = nullptr);
    ~TCustomTransitionView() override;

    // Events; an empty slot is skipped.
    TNotifyEvent OnChange, OnProgress, OnComplete, OnMouseEnter, OnMouseLeave, OnClick, OnDblClick;
    TCustomDrawEvent OnCustomDraw, OnBeforeNewFrame, OnAfterNewFrame;
    TMouseEvent OnMouseMove;
    TMouseButtonEvent OnMouseDown, OnMouseUp;

    // Operations.
    void Execute();
    void Clear();
    uint8_t Progress() const { return m_progress.load(std::memory_order_relaxed); }
    void SetProgress(int value);
    void setProgress(int value) { SetProgress(value); }
    bool Busy() const { return m_busy; }

    // Properties.
    bool AutoSize() const { return m_autoSize; }
    void setAutoSize(bool on);
    TBackgroundMode BgMode() const { return m_bgMode; }
    void setBgMode(TBackgroundMode mode);
    TPicture* BgPicture() { return &m_bgPicture; }
    void setBgPicture(const TPicture* picture) { m_bgPicture.Assign(picture); }
    bool Center() const { return m_center; }
    void setCenter(bool on);
    uint16_t Delay() const { return m_delay.load(std::memory_order_relaxed); }
    void setDelay(uint16_t ms) { m_delay.store(ms, std::memory_order_relaxed); }
    bool Manual() const { return m_manual.load(std::memory_order_relaxed); }
    void setManual(bool on);
    TPicture* Picture() { return &m_picture; }
    void setPicture(const TPicture* picture) { m_picture.Assign(picture); }
    bool Reverse() const { return m_reverse.load(std::memory_order_relaxed); }
    void setReverse(bool on) { m_reverse.store(on, std::memory_order_relaxed); }
    bool Stretch() const { return m_stretch; }
    void setStretch(bool on);
    bool StretchFine() const { return m_stretchFine; }
    void setStretchFine(bool on);
    uint16_t Step() const { return m_step; }
    void setStep(int step);
    uint8_t Style() const { return m_style; }
    void setStyle(uint8_t style) { m_style = style; }
    bool Threaded() const { return m_threaded; }
    void setThreaded(bool on) { m_threaded = on; }
    TThreadPriority ThreadPriority() const { return m_threadPriority; }
    void setThreadPriority(TThreadPriority p) { m_threadPriority = p; }
    QColor Color() const { return m_color; }
    void setColor(const QColor& c);
    TAlign Align() const { return m_align; }
    void setAlign(TAlign align);

    // Inside views, for the screens, tests and tools.
    const gfx::Bitmap& Screen() const { return m_screen; }
    gfx::Rect PicRect() const { return m_picRect; }
    // What the view last put on the window, in the window's pixel format.
    const QImage& PaintBuffer() const { return m_paintBuffer; }
    bool Painting() const { return m_painting; }

    static gfx::Rect FitRect(gfx::Size picture, const gfx::Rect& bounds);

    // Called by the worker, on the GUI thread.
    void StepFrame(quint64 generation);

signals:
    // A transition's first frame has been painted (emitted while painting).
    void firstFramePainted();
    // A transition has ended on its own and OnComplete has run.
    void completed();

protected:
    void Prepare();
    void Animate();
    void AnimationFinished(quint64 generation);
    void UpdateFrame();
    void InvalidateArea(const gfx::Rect& r);
    void CalculatePicRect();
    void AdjustClientSize();
    void PictureChanged();
    void BgPictureChanged();
    virtual void Paint(const QRegion& area);
    void TileDraw(QPainter& painter, const QRect& r, const QImage& graphic);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool screenUnscaled() const;
    void composeIntoBuffer(const QRegion& dirty);
    // The size frames are composed at: the control's own, or, where its
    // window shows its layout scaled (full screen), its size in the layout;
    // the composed frame is then drawn smoothly scaled onto the control.
    QSize layoutSize() const;
    bool layoutScaled() const { return layoutSize() != size(); }
    // The control's pixels that show an area of the composed frame (with a
    // pixel more round it, which smoothing blends in), and back.
    QRect toControl(const QRect& area) const;
    QRegion toControl(const QRegion& area) const;
    QRegion toLayout(const QRegion& area) const;

    friend class TAnimateThread;
    void releaseWorkBitmaps();
    void stopWorker();
    gfx::Rect clientRect() const { return { 0, 0, layoutSize().width(), layoutSize().height() }; }

    TPicture m_picture;
    TPicture m_bgPicture;
    TBackgroundMode m_bgMode = bmTiled;
    bool m_autoSize = true;
    bool m_center = false;
    bool m_stretch = false;
    bool m_stretchFine = false;
    bool m_threaded = true;
    TThreadPriority m_threadPriority = tpNormal;
    std::atomic<bool> m_manual { false };
    uint8_t m_style = 51;
    uint16_t m_step = 4;
    std::atomic<uint16_t> m_delay { 40 };
    std::atomic<uint8_t> m_progress { 0 };
    std::atomic<bool> m_reverse { false };
    bool m_busy = false;
    QColor m_color;
    TAlign m_align = alNone;

    gfx::Bitmap m_screen;
    gfx::Rect m_picRect;
    std::unique_ptr<TAnimateThread> m_animateThread;
    quint64 m_generation = 0;
    bool m_painting = false;
    bool m_destroying = false;
    bool m_pressed = false;
    QImage m_paintBuffer;
    bool m_framePainted = false; // this transition's first frame is on screen
    // The work bitmaps of a transition; shared, so that a frame whose handler
    // ends or restarts the transition keeps them until it lets go.
    std::shared_ptr<gfx::Bitmap> m_oldScreen;
    std::shared_ptr<const gfx::Bitmap> m_pictureBitmap;
    QRegion m_pending;
    // The canvas lock of Screen. Shared, so that a frame whose handler deletes
    // the control can still let go of it.
    std::shared_ptr<std::recursive_mutex> m_screenLock = std::make_shared<std::recursive_mutex>();
};
