#include "FullScreen.h"

#include "TScreen.h"
#include "controls/DesignScale.h"
#include "platform/desktop/Settings.h"
#include "transition/TTransitionView.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QList>
#include <QMetaObject>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QScreen>
#include <QShortcut>
#include <QStyleFactory>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>

namespace fullscreen {

namespace {

const QSize LayoutSize(LayoutWidth, LayoutHeight);

// On each scaled control: the place it was last given, to tell when its
// screen has moved it since (a new place in the layout), and its font as
// laid out.
constexpr char ShownProperty[] = "discfront.shownGeometry";
constexpr char FontProperty[] = "discfront.designFont";

std::optional<bool> s_on;
QList<QPointer<QWidget>> s_windows;

// The style's own parts (scroll bars, check boxes) at the factor of the
// window they are in, as the text beside them.
class ScaledStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        const int base = QProxyStyle::pixelMetric(metric, option, widget);
        switch (metric) {
        case PM_ScrollBarExtent:
        case PM_ScrollBarSliderMin:
        case PM_IndicatorWidth:
        case PM_IndicatorHeight:
        case PM_ExclusiveIndicatorWidth:
        case PM_ExclusiveIndicatorHeight:
        case PM_CheckBoxLabelSpacing:
            return widget ? int(std::lround(base * design::scale(widget))) : base;
        default:
            return base;
        }
    }
};

// Made once the first window is shown scaled: until then the program keeps
// its style as it is.
void useScaledStyle()
{
    static bool used = false;
    if (used || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    used = true;
    if (QStyle* base = QStyleFactory::create(QApplication::style()->name()))
        QApplication::setStyle(new ScaledStyle(base));
}

// Keeps the controls of one screen at its window's factor: whenever the
// window changes size, a control comes or a control is moved, resized or
// given a font by its screen.
class Scaler : public QObject {
public:
    explicit Scaler(QWidget* window)
        : QObject(window)
        , m_window(window)
    {
        window->installEventFilter(this);
    }

    void apply();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyTo(QWidget* control, bool scaled, qreal factor, const QRect& client);
    void scaleFont(QWidget* widget, bool scaled, qreal factor);
    void applySoon();

    QWidget* m_window;
    QRect m_client;
    bool m_applying = false;
    bool m_queued = false;
};

bool Scaler::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Resize:
            apply();
            break;
        case QEvent::ChildAdded:
            // Not yet whole: placed once its screen has set it up.
            if (static_cast<QChildEvent*>(event)->child()->isWidgetType())
                applySoon();
            break;
        case QEvent::Paint:
            if (m_client != m_window->rect()) {
                // The bars beside (or above and below) the scaled layout.
                QPainter painter(m_window);
                painter.setClipRegion(QRegion(m_window->rect()) - m_client);
                painter.fillRect(m_window->rect(), Qt::black);
            }
            break;
        default:
            break;
        }
        return false;
    }
    if (!m_applying && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        applySoon();
    return false;
}

void Scaler::applySoon()
{
    if (m_queued)
        return;
    m_queued = true;
    QTimer::singleShot(0, this, [this] {
        m_queued = false;
        apply();
    });
}

void Scaler::apply()
{
    const QSize size = m_window->size();
    // Scaled when full screen, even at a factor of 1 (a screen 600 pixels
    // high): the layout is then still centred between bars.
    const bool scaled = m_window->isWindow() && isOn() && size != LayoutSize && !size.isEmpty();
    qreal f = 1.0;
    QRect client = m_window->rect();
    if (scaled) {
        f = std::min(qreal(size.width()) / LayoutWidth, qreal(size.height()) / LayoutHeight);
        const int w = std::min(size.width(), int(std::lround(LayoutWidth * f)));
        const int h = std::min(size.height(), int(std::lround(LayoutHeight * f)));
        client = QRect((size.width() - w) / 2, (size.height() - h) / 2, w, h);
    }
    const bool moved = client != m_client;
    m_client = client;
    if (scaled)
        useScaledStyle();
    // First the window's factor: the controls draw and shape themselves by it.
    m_window->setProperty(design::ScaleProperty, scaled ? QVariant(f) : QVariant());
    m_window->setProperty(design::ClientProperty, scaled ? QVariant(client) : QVariant());
    m_window->setProperty(design::LayoutProperty, scaled ? QVariant(LayoutSize) : QVariant());
    m_applying = true;
    scaleFont(m_window, scaled, f);
    for (QObject* child : m_window->children()) {
        auto* control = qobject_cast<QWidget*>(child);
        if (control && !control->isWindow())
            applyTo(control, scaled, f, client);
    }
    m_applying = false;
    if (moved)
        m_window->update(); // the bars
}

void Scaler::applyTo(QWidget* control, bool scaled, qreal f, const QRect& client)
{
    if (!control->property(ShownProperty).isValid())
        control->installEventFilter(this); // (once: Qt keeps a filter once)
    QRect laidOut;
    auto* view = qobject_cast<TCustomTransitionView*>(control);
    const bool fills = view && view->Align() == alClient;
    if (fills) {
        laidOut = QRect(QPoint(0, 0), LayoutSize);
    } else {
        const QVariant design = control->property(design::GeometryProperty);
        const QVariant shown = control->property(ShownProperty);
        // Moved or resized by its screen since: that is its new place.
        laidOut = design.isValid() && shown.isValid() && control->geometry() == shown.toRect() ? design.toRect()
                                                                                             : control->geometry();
    }
    QRect target = fills ? m_window->rect() : laidOut;
    if (scaled) {
        const auto x = [&](int v) { return client.left() + int(std::lround(v * f)); };
        const auto y = [&](int v) { return client.top() + int(std::lround(v * f)); };
        target = fills ? client
                       : QRect(QPoint(x(laidOut.left()), y(laidOut.top())),
                               QPoint(x(laidOut.left() + laidOut.width()) - 1, y(laidOut.top() + laidOut.height()) - 1));
    }
    control->setProperty(design::GeometryProperty, scaled ? QVariant(laidOut) : QVariant());
    control->setProperty(ShownProperty, scaled ? QVariant(target) : QVariant());
    control->setGeometry(target);
    scaleFont(control, scaled, f);
    // A control that shows more than pictures and text (a web page) is told
    // the factor itself.
    static const QByteArray hook = QMetaObject::normalizedSignature("setDesignScale(qreal)");
    if (control->metaObject()->indexOfMethod(hook.constData()) >= 0)
        QMetaObject::invokeMethod(control, "setDesignScale", Q_ARG(qreal, f));
}

void Scaler::scaleFont(QWidget* widget, bool scaled, qreal f)
{
    if (widget->property(design::OwnFontProperty).toBool())
        return;
    QVariant laidOut = widget->property(FontProperty);
    if (!laidOut.isValid()) {
        if (!scaled || !widget->testAttribute(Qt::WA_SetFont))
            return; // as laid out, or the window's font
        laidOut = widget->font();
        widget->setProperty(FontProperty, laidOut);
    }
    QFont font = laidOut.value<QFont>();
    if (scaled) {
        // Rounded down, so that text still fits the boxes laid out for it.
        if (font.pixelSize() > 0)
            font.setPixelSize(std::max(1, int(font.pixelSize() * f)));
        else if (font.pointSizeF() > 0)
            font.setPointSizeF(font.pointSizeF() * f);
    } else {
        widget->setProperty(FontProperty, QVariant());
    }
    widget->setFont(font);
}

} // namespace

bool isOn()
{
    if (!s_on)
        s_on = platform::settings::fullScreen();
    return *s_on;
}

void toggle()
{
    s_on = !isOn();
    platform::settings::setFullScreen(*s_on);
    // The main menu first: a screen shown over it stays in front, with the keys.
    QWidget* front = nullptr;
    for (const QPointer<QWidget>& window : std::as_const(s_windows))
        if (window && window->isVisible()) {
            place(window);
            if (window->isModal() || !front)
                front = window;
        }
    if (front) {
        front->raise();
        front->activateWindow();
    }
}

void attach(QWidget* window)
{
    s_windows.removeAll(nullptr);
    s_windows.append(window);
    new Scaler(window);
    auto* key = new QShortcut(QKeySequence(Qt::Key_F11), window);
    key->setContext(Qt::WindowShortcut);
    QObject::connect(key, &QShortcut::activated, window, [] { toggle(); });
}

void place(QWidget* window)
{
    if (!window->isWindow()) {
        window->setFixedSize(LayoutSize); // in a window of its own (see main.cpp)
        return;
    }
    if (isOn()) {
        const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
        window->setMinimumSize(0, 0);
        window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        // Where no window manager does it, the program does. (Before the
        // state: sizing a window not yet made takes it out of full screen.)
        if (screen)
            window->setGeometry(screen->geometry());
        window->setWindowState(window->windowState() | Qt::WindowFullScreen);
    } else {
        window->setWindowState(window->windowState() & ~Qt::WindowFullScreen);
        window->setFixedSize(LayoutSize);
        centreOnScreen(window);
    }
    for (QObject* child : window->children())
        if (auto* scaler = dynamic_cast<Scaler*>(child))
            scaler->apply();
}

} // namespace fullscreen
