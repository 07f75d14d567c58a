/*
 * Keeps the process-wide MessageBoxes in a function-local static: real Qt boxes by default, until
 * install replaces them. It implements two kinds: modal QMessageBox windows, and unattended boxes
 * that print to standard error.
 */
#include "MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

namespace platform {

namespace {
std::unique_ptr<MessageBoxes>& slot()
{
    // Created on first use, so current() works before any install. install destroys the previous
    // boxes, so a reference from current() held across it dangles.
    static std::unique_ptr<MessageBoxes> boxes = std::make_unique<QtMessageBoxes>();
    return boxes;
}
} // namespace

MessageBoxes& MessageBoxes::current() { return *slot(); }

void MessageBoxes::install(std::unique_ptr<MessageBoxes> boxes) { slot() = std::move(boxes); }

BoxAnswer QtMessageBoxes::show(QWidget* parent, const QString& text, const QString& caption,
                               BoxIcon icon, BoxButtons buttons)
{
    QMessageBox box(parent);
    box.setWindowTitle(caption.isEmpty() ? QApplication::applicationDisplayName() : caption);
    box.setText(text);
    switch (icon) {
    case BoxIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case BoxIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case BoxIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case BoxIcon::Question: box.setIcon(QMessageBox::Question); break;
    case BoxIcon::Information: box.setIcon(QMessageBox::Information); break;
    }
    if (buttons == BoxButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    const int result = box.exec();
    // Any result other than Yes, such as closing the window, counts as No. An OK box always
    // answers Ok.
    if (buttons == BoxButtons::YesNo)
        return result == QMessageBox::Yes ? BoxAnswer::Yes : BoxAnswer::No;
    return BoxAnswer::Ok;
}

BoxAnswer UnattendedMessageBoxes::show(QWidget*, const QString& text, const QString& caption, BoxIcon,
                                       BoxButtons buttons)
{
    ++m_count;
    const QByteArray line = (caption.isEmpty() ? QApplication::applicationDisplayName() : caption).toLocal8Bit() + ": "
        + text.toLocal8Bit() + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    // A question is answered No, so an unattended run never takes the action offered.
    return buttons == BoxButtons::YesNo ? BoxAnswer::No : BoxAnswer::Ok;
}

} // namespace platform
