/*
 * Keeps one process-wide MessageBoxes in a function-local static that starts as real Qt boxes and
 * can be swapped by install(); current() returns whatever is there. The Qt variant builds a modal
 * QMessageBox with plain text, a mapped icon and Chinese button labels, and wraps exec() in a
 * KeyboardReturn so the keyboard goes back afterwards. The unattended variant writes one line to
 * standard error, counts it and answers without waiting.
 */
#include "MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>

namespace platform {

namespace {
std::unique_ptr<MessageBoxes>& slot()
{
    static std::unique_ptr<MessageBoxes> boxes = std::make_unique<QtMessageBoxes>();
    return boxes;
}
} // namespace

KeyboardReturn::KeyboardReturn()
    : m_window(QApplication::activeWindow())
{
}

KeyboardReturn::~KeyboardReturn()
{
    // Acts only when the remembered window still exists and is shown, and no window has focus;
    // focus placed anywhere else is left alone.
    if (m_window && m_window->isVisible() && !QGuiApplication::focusWindow())
        m_window->activateWindow();
}

MessageBoxes& MessageBoxes::current() { return *slot(); }

// Assigning destroys the previous boxes, so a reference taken from an earlier current() must not
// be used afterwards.
void MessageBoxes::install(std::unique_ptr<MessageBoxes> boxes) { slot() = std::move(boxes); }

const QString QtMessageBoxes::YesText = QStringLiteral("是");
const QString QtMessageBoxes::NoText = QStringLiteral("否");
const QString QtMessageBoxes::OkText = QStringLiteral("确定");

BoxAnswer QtMessageBoxes::show(QWidget* parent, const QString& text, const QString& caption,
                               BoxIcon icon, BoxButtons buttons)
{
    QMessageBox box(parent);
    box.setWindowTitle(caption.isEmpty() ? QApplication::applicationDisplayName() : caption);
    // File names and messages from the disc are text, never markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    switch (icon) {
    case BoxIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case BoxIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case BoxIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case BoxIcon::Question: box.setIcon(QMessageBox::Question); break;
    case BoxIcon::Information: box.setIcon(QMessageBox::Information); break;
    }
    // The disc's messages are Chinese, and so are their buttons, whatever
    // the desktop's language.
    if (buttons == BoxButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Yes is the default, so Return accepts the question.
        box.setDefaultButton(QMessageBox::Yes);
        box.button(QMessageBox::Yes)->setText(YesText);
        box.button(QMessageBox::No)->setText(NoText);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.button(QMessageBox::Ok)->setText(OkText);
    }
    // Built before exec() so that it records the window active before the modal box takes over;
    // its destructor runs as show returns.
    const KeyboardReturn keyboard;
    const int result = box.exec();
    // Any way of closing a Yes/No box other than Yes, Escape included, counts as No.
    if (buttons == BoxButtons::YesNo)
        return result == QMessageBox::Yes ? BoxAnswer::Yes : BoxAnswer::No;
    return BoxAnswer::Ok;
}

BoxAnswer UnattendedMessageBoxes::show(QWidget*, const QString& text, const QString& caption, BoxIcon,
                                       BoxButtons buttons)
{
    ++m_count;
    // An empty caption falls back to the application's display name, as the Qt boxes do, and each
    // box becomes exactly one line.
    const QByteArray line = (caption.isEmpty() ? QApplication::applicationDisplayName() : caption).toLocal8Bit() + ": "
        + text.toLocal8Bit() + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    return buttons == BoxButtons::YesNo ? BoxAnswer::No : BoxAnswer::Ok;
}

} // namespace platform
