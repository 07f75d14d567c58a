#include "TCustomTransitionView.h"

#include "Stepping.h"
#include "TAnimateThread.h"
#include "gfx/Bitmap.h"
#include "gfx/Draw.h"
#include "gfx/MulDiv.h"
#include "controls/DesignScale.h"
#include "platform/pictures/QtAdapters.h"
#include "platform/desktop/Timing.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QThread>

#include <cassert>

using gfx::MulDiv;
using gfx::Rect;

namespace {

// The paint buffer's pixels come whole from the system, as a frame's do (see
// gfx::allocatePixels): the first frame would otherwise take a fault on each
// of its pages as they are written.
QImage makePaintBuffer(const QSize& size)
{
    if (size.isEmpty())
        return {};
    struct Block {
        uint8_t* pixels;
        size_t bytes;
    };
    const qsizetype bytesPerLine = qsizetype(4) * size.width();
    const auto bytes = static_cast<size_t>(bytesPerLine) * static_cast<size_t>(size.height());
    auto* block = new Block { gfx::allocatePixels(bytes), bytes };
    const auto release = [](void* info) {
        auto* b = static_cast<Block*>(info);
        gfx::freePixels(b->pixels, b->bytes);
        delete b;
    };
    QImage image(block->pixels, size.width(), size.height(), bytesPerLine, QImage::Format_RGB32, release, block);
    if (image.isNull())
        release(block); // an image Qt refused does not own the block
    return image;
}

gfx::Color toColor(const QColor& c)
{
    return { static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()), static_cast<uint8_t>(c.blue()) };
}

// `area` scaled by the factors, with a pixel more round it, which smoothing
// blends in.
QRect scaledOut(const QRect& area, qreal sx, qreal sy)
{
    return QRectF(area.x() * sx, area.y() * sy, area.width() * sx, area.height() * sy)
        .toAlignedRect()
        .adjusted(-1, -1, 1, 1);
}

} // namespace

TCustomTransitionView::TCustomTransitionView(QWidget* parent)
    : QWidget(parent)
{
    // Opaque: the control paints every pixel of its area, nothing beneath it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    m_color = palette().color(QPalette::Window);
    m_picture.OnChange = [this] { PictureChanged(); };
    m_bgPicture.OnChange = [this] { BgPictureChanged(); };
    resize(100, 100);
}

TCustomTransitionView::~TCustomTransitionView()
{
    m_destroying = true;
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    stopWorker();
    // The worker's end as its termination handler would see it, without OnComplete.
    if (!Manual()) {
        m_busy = false;
        releaseWorkBitmaps();
    }
}

void TCustomTransitionView::stopWorker()
{
    if (!m_animateThread)
        return;
    // The worker may be the one that called us (its step runs our events):
    // it is stopped at once, but deleted only once control is back in the
    // event loop.
    m_animateThread->stopAndWait();
    m_animateThread.release()->deleteLater();
}

void TCustomTransitionView::releaseWorkBitmaps()
{
    m_oldScreen.reset();
    m_pictureBitmap.reset();
}

void TCustomTransitionView::Execute()
{
    // A second Execute during a transition neither restarts nor queues. A
    // picture of no pixels still runs its (empty) transition to OnComplete:
    // screens wait for that event to show their controls.
    if (m_busy || !m_picture.graphic())
        return;
    m_busy = true;
    m_framePainted = false;
    try {
        Prepare();
        if (!Manual())
            Animate();
    } catch (...) {
        releaseWorkBitmaps();
        m_busy = false;
        throw;
    }
}

void TCustomTransitionView::Prepare()
{
    const gfx::Bitmap& graphic = *m_picture.graphic();
    {
        std::lock_guard lock(*m_screenLock);
        m_screen.resize(graphic.width(), graphic.height(), toColor(m_color));
    }
    CalculatePicRect();

    // The old screen: what the last paint put into the picture area, brought
    // back to picture size. Never painted yet: the fill colour.
    m_oldScreen = std::make_shared<gfx::Bitmap>(m_screen.width(), m_screen.height(), toColor(m_color));
    Rect s;
    if (!m_stretch)
        s = m_picRect;
    else if (m_stretchFine)
        s = FitRect(m_screen.size(), clientRect());
    else
        s = clientRect();
    if (!m_paintBuffer.isNull() && !s.isEmpty()) {
        const Rect inside = s.intersected({ 0, 0, m_paintBuffer.width(), m_paintBuffer.height() });
        if (!inside.isEmpty()) {
            const gfx::Bitmap buffer = platform::fromQImage(m_paintBuffer.copy(platform::toQRect(inside)));
            // Map the whole of S onto the whole of the old screen; only the part
            // of S inside the buffer has pixels to give.
            const int32_t ow = m_oldScreen->width(), oh = m_oldScreen->height();
            const Rect target { MulDiv(inside.left - s.left, ow, s.width()), MulDiv(inside.top - s.top, oh, s.height()),
                                MulDiv(inside.right - s.left, ow, s.width()), MulDiv(inside.bottom - s.top, oh, s.height()) };
            gfx::stretchCopy(*m_oldScreen, target, buffer, buffer.rect());
        }
    }

    m_pictureBitmap = m_picture.sharedGraphic();

    SetProgress(Reverse() ? 100 : 0);
}

void TCustomTransitionView::SetProgress(int value)
{
    if (value > 100)
        value = 100;
    if (value < 0)
        value = 0;
    if (!m_busy || value == Progress())
        return;
    if (value < Progress() && !m_painting)
        InvalidateArea({ 0, 0, m_screen.width(), m_screen.height() });
    m_progress.store(static_cast<uint8_t>(value), std::memory_order_relaxed);
    const QPointer<TCustomTransitionView> alive(this);
    UpdateFrame();
    // A frame handler may have deleted the control.
    if (alive && !m_destroying)
        fire(OnProgress, this);
}

void TCustomTransitionView::UpdateFrame()
{
    if (!m_oldScreen || !m_pictureBitmap || m_screen.isEmpty())
        return;
    // The handlers are the user's: any of them may delete the control. The
    // lock and the bitmaps then outlive it until the frame lets go.
    const auto screenLock = m_screenLock;
    std::lock_guard lock(*screenLock);
    const QPointer<TCustomTransitionView> alive(this);
    const std::shared_ptr<gfx::Bitmap> oldScreen = m_oldScreen;
    const std::shared_ptr<const gfx::Bitmap> picture = m_pictureBitmap;
    transition::FrameContext ctx;
    // The frame goes on only while the control and its transition do: a
    // handler may have ended, restarted or deleted them.
    ctx.alive = [&] { return alive && m_oldScreen == oldScreen && m_pictureBitmap == picture; };
    ctx.oldScreen = oldScreen.get();
    ctx.picture = picture.get();
    ctx.screen = &m_screen;
    ctx.style = m_style;
    ctx.step = m_step;
    ctx.progress = Progress();
    if (OnBeforeNewFrame)
        ctx.onBeforeNewFrame = [this](const gfx::Bitmap& p, gfx::Bitmap& s) { fire(OnBeforeNewFrame, this, p, s); };
    if (OnCustomDraw)
        ctx.onCustomDraw = [this](const gfx::Bitmap& p, gfx::Bitmap& s) { fire(OnCustomDraw, this, p, s); };
    if (OnAfterNewFrame)
        ctx.onAfterNewFrame = [this](const gfx::Bitmap& p, gfx::Bitmap& s) { fire(OnAfterNewFrame, this, p, s); };
    ctx.invalidate = [this](const Rect& r) { InvalidateArea(r); };
    ctx.update = [this] {
        if (m_pending.isEmpty())
            return;
        const QRegion area = m_pending;
        m_pending = QRegion();
        repaint(toControl(area));
    };
    ctx.painting = m_painting;
    // A handler may draw anywhere in the frame, not only where the style
    // changes it: such a frame is painted whole, so that all it drew reaches
    // the window and the paint buffer.
    if (OnBeforeNewFrame || OnCustomDraw || OnAfterNewFrame)
        InvalidateArea({ 0, 0, m_screen.width(), m_screen.height() });
    transition::UpdateFrame(ctx);
    if (alive)
        m_progress.store(ctx.progress, std::memory_order_relaxed);
}

void TCustomTransitionView::Animate()
{
    if (m_threaded) {
        // A worker that has not yet noticed a switch of Manual is told to stop.
        stopWorker();
        m_animateThread = std::make_unique<TAnimateThread>(this, ++m_generation, m_threadPriority);
        return;
    }
    using Clock = std::chrono::steady_clock;
    const QPointer<TCustomTransitionView> alive(this);
    bool finished = false;
    do {
        const auto t0 = Clock::now();
        const uint8_t before = transition::nextProgress(Progress(), m_step, Reverse());
        SetProgress(before);
        if (!alive)
            return; // deleted by its own event
        finished = transition::transitionFinished(Progress(), Reverse())
            || (Reverse() && Progress() > before); // style 0 jumps to the end
        if (!finished) {
            while (Clock::now() - t0 <= std::chrono::milliseconds(Delay()) && m_busy && !Manual()) {
                QCoreApplication::processEvents(QEventLoop::AllEvents);
                if (!alive)
                    return; // deleted meanwhile
                QThread::msleep(1); // keep a core free while waiting
            }
        }
    } while (!finished && m_busy && !Manual());
    if (finished)
        AnimationFinished(m_generation);
}

void TCustomTransitionView::StepFrame(quint64 generation)
{
    if (generation != m_generation || !m_animateThread || m_destroying)
        return;
    const uint8_t next = transition::nextProgress(Progress(), m_step, Reverse());
    const QPointer<TCustomTransitionView> alive(this);
    SetProgress(next);
    if (!alive)
        return; // deleted by its own event
    // Style 0 jumps to 100; reversed it would never reach 0, so end there.
    if (Reverse() && Progress() > next)
        m_progress.store(0, std::memory_order_relaxed);
}

void TCustomTransitionView::AnimationFinished(quint64 generation)
{
    if (generation != m_generation)
        return; // the end of a worker that has been replaced
    stopWorker(); // its body has returned; wait for it and release it
    if (Manual())
        return;
    m_busy = false;
    releaseWorkBitmaps();
    platform::markTime(QStringLiteral("transition end: %1").arg(QLatin1String(window()->metaObject()->className())));
    if (m_destroying)
        return;
    // OnComplete may close the window this view is in, and with it the view.
    const QPointer<TCustomTransitionView> alive(this);
    fire(OnComplete, this);
    if (alive)
        emit completed();
}

void TCustomTransitionView::setManual(bool on)
{
    if (on == Manual())
        return;
    m_manual.store(on, std::memory_order_relaxed);
    if (!m_busy) {
        m_progress.store(Reverse() ? 100 : 0, std::memory_order_relaxed);
        return;
    }
    if (!on)
        Animate();
}

void TCustomTransitionView::InvalidateArea(const Rect& area)
{
    Rect r = area;
    if (m_stretch) {
        const Rect d = m_stretchFine ? FitRect(m_screen.size(), clientRect()) : clientRect();
        const int32_t pw = m_picRect.width(), ph = m_picRect.height();
        r = { d.left + MulDiv(area.left, d.width(), pw), d.top + MulDiv(area.top, d.height(), ph),
              d.left + MulDiv(area.right, d.width(), pw), d.top + MulDiv(area.bottom, d.height(), ph) };
    } else {
        if (m_center)
            r = r.translated(m_picRect.left, m_picRect.top);
        r = r.intersected(m_picRect);
    }
    if (m_destroying || r.isEmpty())
        return;
    m_pending += platform::toQRect(r);
    update(toControl(platform::toQRect(r)));
}

void TCustomTransitionView::Clear()
{
    if (m_busy || m_screen.isEmpty())
        return;
    std::unique_lock<std::recursive_mutex> lock(*m_screenLock, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    lock.unlock();
    m_screen = gfx::Bitmap();
    update();
}

void TCustomTransitionView::PictureChanged()
{
    if (m_destroying)
        return;
    if (m_picture.hasGraphic() && m_autoSize)
        AdjustClientSize();
    fire(OnChange, this);
}

void TCustomTransitionView::BgPictureChanged()
{
    if (m_bgMode != bmNone && !m_painting)
        update();
}

void TCustomTransitionView::setBgMode(TBackgroundMode mode)
{
    if (mode == m_bgMode)
        return;
    m_bgMode = mode;
    if (m_bgPicture.hasGraphic() && !m_painting)
        update();
}

void TCustomTransitionView::setCenter(bool on)
{
    if (on == m_center)
        return;
    m_center = on;
    if (m_picture.hasGraphic()) {
        CalculatePicRect();
        if (!m_screen.isEmpty() && !m_painting)
            update();
    }
}

void TCustomTransitionView::setStretch(bool on)
{
    if (on == m_stretch)
        return;
    m_stretch = on;
    if (!m_screen.isEmpty() && !m_painting)
        update();
}

void TCustomTransitionView::setStretchFine(bool on)
{
    if (on == m_stretchFine)
        return;
    m_stretchFine = on;
    if (!m_screen.isEmpty() && !m_painting)
        update();
}

void TCustomTransitionView::setStep(int step)
{
    m_step = transition::clampStep(step);
}

void TCustomTransitionView::setAutoSize(bool on)
{
    if (on == m_autoSize)
        return;
    m_autoSize = on;
    if (on)
        AdjustClientSize();
}

void TCustomTransitionView::setColor(const QColor& c)
{
    m_color = c;
    update();
}

void TCustomTransitionView::setAlign(TAlign align)
{
    m_align = align;
    if (QWidget* p = parentWidget()) {
        p->removeEventFilter(this);
        if (align == alClient) {
            p->installEventFilter(this);
            setGeometry(design::clientArea(p));
        }
    }
}

bool TCustomTransitionView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && m_align == alClient)
        setGeometry(design::clientArea(parentWidget()));
    return QWidget::eventFilter(watched, event);
}

void TCustomTransitionView::AdjustClientSize()
{
    if (m_picture.hasGraphic() && m_align == alNone)
        resize(m_picture.width(), m_picture.height());
}

void TCustomTransitionView::CalculatePicRect()
{
    if (m_screen.isEmpty())
        return;
    m_picRect = { 0, 0, m_screen.width(), m_screen.height() };
    if (m_center)
        m_picRect = m_picRect.translated((layoutSize().width() - m_screen.width()) / 2,
                                         (layoutSize().height() - m_screen.height()) / 2);
}

Rect TCustomTransitionView::FitRect(gfx::Size picture, const Rect& b)
{
    const int32_t pw = picture.width, ph = picture.height, bw = b.width(), bh = b.height();
    int32_t w, h;
    if (double(bh) / ph > double(bw) / pw) {
        w = bw;
        h = MulDiv(ph, bw, pw);
    } else {
        w = MulDiv(pw, bh, ph);
        h = bh;
    }
    return Rect { 0, 0, w, h }.translated(b.left + (bw - w) / 2, b.top + (bh - h) / 2);
}

void TCustomTransitionView::TileDraw(QPainter& painter, const QRect& r, const QImage& graphic)
{
    if (graphic.isNull() || graphic.width() == 0 || graphic.height() == 0)
        return;
    const int gw = graphic.width(), gh = graphic.height();
    const int rows = r.height() / gh + 1, columns = r.width() / gw + 1;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j)
            painter.drawImage(r.left() + gw * j, r.top() + gh * i, graphic);
}

void TCustomTransitionView::Paint(const QRegion& area)
{
    // The buffer keeps what is on screen (the next transition starts from
    // it); only the dirty area is composed again, a new buffer whole.
    const QRect layout(QPoint(0, 0), layoutSize());
    QRegion dirty = toLayout(area) & layout;
    if (m_paintBuffer.size() != layout.size()) {
        m_paintBuffer = makePaintBuffer(layout.size());
        dirty = QRegion(layout);
    }
    composeIntoBuffer(dirty);
    QPainter out(this);
    if (!layoutScaled()) {
        out.setClipRegion(dirty);
        out.drawImage(0, 0, m_paintBuffer);
    } else {
        // Smoothly, at whatever factor: no blocks of repeated pixels.
        out.setClipRegion(area);
        out.setRenderHint(QPainter::SmoothPixmapTransform);
        out.drawImage(rect(), m_paintBuffer);
    }
    if (m_busy && !m_framePainted && Progress() > 0) {
        m_framePainted = true;
        platform::markTime(QStringLiteral("first frame: %1").arg(QLatin1String(window()->metaObject()->className())));
        emit firstFramePainted();
    }
}

QSize TCustomTransitionView::layoutSize() const
{
    // Aligned to its parent, the control is the parent's whole layout from
    // the moment it is made.
    if (m_align == alClient && parentWidget())
        return design::layoutSize(parentWidget());
    return design::geometry(this).size();
}

QRect TCustomTransitionView::toControl(const QRect& area) const
{
    const QSize layout = layoutSize();
    if (layout == size() || layout.isEmpty())
        return area;
    return scaledOut(area, qreal(width()) / layout.width(), qreal(height()) / layout.height()).intersected(rect());
}

QRegion TCustomTransitionView::toControl(const QRegion& area) const
{
    if (!layoutScaled())
        return area;
    QRegion mapped;
    for (const QRect& r : area)
        mapped += toControl(r);
    return mapped;
}

QRegion TCustomTransitionView::toLayout(const QRegion& area) const
{
    const QSize layout = layoutSize();
    if (layout == size() || width() <= 0 || height() <= 0)
        return area;
    const qreal sx = qreal(layout.width()) / width(), sy = qreal(layout.height()) / height();
    QRegion mapped;
    for (const QRect& r : area)
        mapped += scaledOut(r, sx, sy);
    return mapped & QRect(QPoint(0, 0), layout);
}

// The screen bitmap is shown pixel for pixel in the picture rectangle.
bool TCustomTransitionView::screenUnscaled() const
{
    return !m_screen.isEmpty() && !m_stretch && m_picRect.width() == m_screen.width()
        && m_picRect.height() == m_screen.height();
}

void TCustomTransitionView::composeIntoBuffer(const QRegion& dirty)
{
    assert(m_paintBuffer.size() == layoutSize());
    std::lock_guard lock(*m_screenLock);
    const QRect picture = platform::toQRect(m_picRect);
    if (screenUnscaled() && picture.contains(dirty.boundingRect())) {
        // The usual frame: all of it inside the unscaled picture, whose
        // pixels go straight into the buffer.
        for (const QRect& r : dirty)
            gfx::convertToXrgb32(m_screen, gfx::Rect { r.left(), r.top(), r.right() + 1, r.bottom() + 1 }
                                     .translated(-m_picRect.left, -m_picRect.top),
                                 m_paintBuffer.bits(), static_cast<size_t>(m_paintBuffer.bytesPerLine()),
                                 m_picRect.left, m_picRect.top);
        return;
    }
    QPainter buffer(&m_paintBuffer);
    buffer.setClipRegion(dirty);
    const QRect r(QPoint(0, 0), layoutSize());
    buffer.fillRect(r, m_color);
    if (m_bgPicture.hasGraphic()) {
        const QImage bg = platform::toQImage(*m_bgPicture.graphic());
        switch (m_bgMode) {
        case bmTiled: TileDraw(buffer, r, bg); break;
        case bmStretched: buffer.drawImage(r, bg); break;
        case bmCentered: buffer.drawImage((r.width() - bg.width()) / 2, (r.height() - bg.height()) / 2, bg); break;
        case bmNone: break;
        }
    }
    if (!m_screen.isEmpty()) {
        const QImage screen = platform::toQImage(m_screen);
        if (!m_stretch)
            buffer.drawImage(m_picRect.left, m_picRect.top, screen);
        else if (m_stretchFine)
            buffer.drawImage(platform::toQRect(FitRect({ m_picRect.width(), m_picRect.height() }, clientRect())), screen);
        else
            buffer.drawImage(r, screen);
    }
}

void TCustomTransitionView::paintEvent(QPaintEvent* event)
{
    if (m_painting || QThread::currentThread() != QCoreApplication::instance()->thread())
        return;
    m_painting = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset { m_painting };
    m_pending -= toLayout(event->region());
    Paint(event->region());
}

void TCustomTransitionView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_picture.hasGraphic()) {
        CalculatePicRect();
        if (!m_screen.isEmpty() && !m_painting)
            update();
    }
}

void TCustomTransitionView::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    fire(OnMouseEnter, this);
}

void TCustomTransitionView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    fire(OnMouseLeave, this);
}

void TCustomTransitionView::mouseMoveEvent(QMouseEvent* event)
{
    fire(OnMouseMove, this, event->buttons(), event->position().toPoint().x(), event->position().toPoint().y());
}

void TCustomTransitionView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
    fire(OnMouseDown, this, event->button(), event->position().toPoint().x(), event->position().toPoint().y());
}

void TCustomTransitionView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const bool click = event->button() == Qt::LeftButton && m_pressed && rect().contains(pos);
    if (event->button() == Qt::LeftButton)
        m_pressed = false;
    const QPointer<TCustomTransitionView> alive(this);
    fire(OnMouseUp, this, event->button(), pos.x(), pos.y());
    if (click && alive) // the mouse-up handler may have deleted the control
        fire(OnClick, this);
}

void TCustomTransitionView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPointer<TCustomTransitionView> alive(this);
    fire(OnDblClick, this);
    if (alive)
        QWidget::mouseDoubleClickEvent(event);
}
