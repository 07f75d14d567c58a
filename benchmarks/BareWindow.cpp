// The peer for start-up: a bare frameless 800x600 Qt window that paints one
// colour. Writes "painted at <ms>" (monotonic clock) on its first paint.

#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <cstdio>
#include <ctime>

class BareWindow : public QWidget {
public:
    BareWindow()
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Window)
    {
        resize(800, 600);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), QColor(0, 0, 128));
        timespec now {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::fprintf(stderr, "painted at %.1f\n", now.tv_sec * 1e3 + now.tv_nsec / 1e6);
        std::fflush(stderr);
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    BareWindow window;
    window.show();
    return app.exec();
}
