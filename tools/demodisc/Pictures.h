#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QVector>

struct MenuButton {
    QRect rect;
    QByteArray command;
    QString caption;
    QString hint;
};

// The disc's pictures, drawn with the desktop's Chinese font.
namespace pictures {
QImage menu(const QString& title, const QString& subtitle, const QVector<MenuButton>& buttons, bool lit);
QImage farewell();
QImage archive();
QImage games();
QImage game(const QString& name, int seed);
} // namespace pictures
