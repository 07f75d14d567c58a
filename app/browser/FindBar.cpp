#include "FindBar.h"

#include "controls/ControlAccessibility.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

// The text box: Enter and Shift+Enter find, and go no further (a dialog's
// Enter would look for a default button). Everything else is a line edit's.
class FindText : public QLineEdit {
public:
    FindText(FindBar* bar)
        : QLineEdit(bar)
        , m_bar(bar)
    {
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            const bool backward = event->modifiers() & Qt::ShiftModifier;
            emit m_bar->findRequested(text(), backward);
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

private:
    FindBar* m_bar;
};

QToolButton* button(QWidget* parent, const QString& text, const QString& name)
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(name);
    b->setAccessibleName(name);
    b->setAutoRaise(true);
    b->setFixedSize(22, 20);
    // The keys stay in the text box while the buttons are clicked.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

FindBar::FindBar(QWidget* parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    {
        // Light as the pages it sits on, whatever the screen's own colours.
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(236, 236, 228));
        p.setColor(QPalette::WindowText, Qt::black);
        setPalette(p);
    }
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 3, 2);
    layout->setSpacing(3);

    // Not "查找" alone: that is the search of the titles, below the page.
    auto* label = new QLabel(QStringLiteral("页内查找"), this);
    Text = new FindText(this);
    Text->setAccessibleName(QStringLiteral("在本页中查找"));
    Text->setPlaceholderText(QStringLiteral("在本页中查找"));
    Text->setFixedWidth(150);
    label->setBuddy(Text);
    Count = new QLabel(this);
    Count->setMinimumWidth(48);
    Count->setAlignment(Qt::AlignCenter);
    Count->setAccessibleName(QStringLiteral("匹配数"));
    Previous = button(this, QStringLiteral("▲"), QStringLiteral("上一个 (Shift+Enter)"));
    Next = button(this, QStringLiteral("▼"), QStringLiteral("下一个 (Enter)"));
    Close = button(this, QStringLiteral("×"), QStringLiteral("关闭 (Esc)"));

    layout->addWidget(label);
    layout->addWidget(Text);
    layout->addWidget(Count);
    layout->addWidget(Previous);
    layout->addWidget(Next);
    layout->addWidget(Close);

    // Found as it is typed, as a browser's find does.
    connect(Text, &QLineEdit::textEdited, this, [this](const QString& text) { emit findRequested(text, false); });
    connect(Next, &QToolButton::clicked, this, [this] { emit findRequested(Text->text(), false); });
    connect(Previous, &QToolButton::clicked, this, [this] { emit findRequested(Text->text(), true); });
    connect(Close, &QToolButton::clicked, this, &FindBar::closeRequested);
    resize(sizeHint());
    hide();
}

void FindBar::open()
{
    show();
    raise();
    Text->setFocus(Qt::ShortcutFocusReason);
    Text->selectAll();
}

void FindBar::showCount(int active, int matches)
{
    QString shown, said;
    if (Text->text().isEmpty()) {
    } else if (matches <= 0) {
        shown = said = QStringLiteral("无匹配");
    } else {
        shown = QStringLiteral("%1/%2").arg(active).arg(matches);
        said = QStringLiteral("第 %1 个，共 %2 个匹配").arg(active).arg(matches);
    }
    if (shown == Count->text())
        return;
    setCount(shown);
    if (!said.isEmpty())
        controls::announce(this, said);
}

void FindBar::clearCount() { setCount(QString()); }

void FindBar::setCount(const QString& shown)
{
    Count->setText(shown);
    // A screen reader reads the count with the label, and hears it change
    // while the keys stay in the text box.
    Count->setAccessibleName(shown.isEmpty() ? QStringLiteral("匹配数") : QStringLiteral("匹配数 %1").arg(shown));
}
