#include "ArticleList.h"

#include "controls/DesignScale.h"
#include "platform/adapters/PlainText.h"

#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

// Rows of 16 pixels at the list's own size (times the zoom and the
// screen's factor): the text 2 pixels in, centred vertically, no prefix
// processing; the selection in the system highlight colours.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int RowPixels = 16;
    int width = 0;
    int height = RowPixels;
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return { width, height }; }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& pal = option.palette;
        p->fillRect(option.rect, selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base));
        p->setPen(selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
        p->setFont(option.font);
        p->drawText(option.rect.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                    index.data().toString());
        if (option.state & QStyle::State_HasFocus) {
            p->setPen(QPen(pal.color(QPalette::Text), 1, Qt::DotLine));
            p->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
    }
};

// The widest text in the font. Measuring every row costs too much for a year
// of thousands of titles, so the rows are first estimated from the advances
// of their characters, and only those that could be the widest are measured.
int widestRow(const QStringList& rows, const QFontMetrics& metrics)
{
    QHash<char16_t, int> advances;
    std::vector<int> estimates(static_cast<size_t>(rows.size()));
    int best = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        int width = 0;
        for (const QChar c : rows[i]) {
            if (c.isSurrogate()) {
                width = metrics.horizontalAdvance(rows[i]);
                break;
            }
            auto it = advances.find(c.unicode());
            if (it == advances.end())
                it = advances.insert(c.unicode(), metrics.horizontalAdvance(c));
            width += *it;
        }
        estimates[size_t(i)] = width;
        best = std::max(best, width);
    }
    // Kerning and shaping move a text by a pixel or two: the rows estimated
    // widest are measured exactly, at most a few dozen of them.
    std::vector<size_t> order(estimates.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    const size_t candidates = std::min<size_t>(order.size(), 48);
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(candidates), order.end(),
                      [&](size_t a, size_t b) { return estimates[a] > estimates[b]; });
    int widest = 0;
    for (size_t k = 0; k < candidates; ++k)
        widest = std::max(widest, metrics.horizontalAdvance(rows[qsizetype(order[k])]));
    return widest;
}

} // namespace

ArticleList::ArticleList(QWidget* parent)
    : QListWidget(parent)
    , m_rows(std::make_unique<browser::NoteRows>(QString()))
{
    setFrameShape(QFrame::NoFrame);
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    // A list box scrolls sideways by pixels, a few at a click of the arrow.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    horizontalScrollBar()->setSingleStep(8);
    m_delegate = new RowDelegate(this);
    setItemDelegate(m_delegate);
    // Full screen, its text and rows grow with the zoom (setDesignScale).
    setProperty(design::OwnFontProperty, true);
}

ArticleList::~ArticleList() = default;

void ArticleList::setRows(std::unique_ptr<browser::ArticleRows> rows)
{
    m_rows = std::move(rows);
    clear();
    for (int row = 0; row < m_rows->count(); ++row) {
        auto* item = new QListWidgetItem(m_rows->text(row), this);
        if (row < m_rows->readyHints())
            if (const QString hint = m_rows->hint(row); !hint.isEmpty())
                item->setData(Qt::ToolTipRole, hint);
    }
    // A new list starts at its top-left, whatever was scrolled before.
    scrollToTop();
    horizontalScrollBar()->setValue(0);
    // The first row is the chosen one, for Enter to open; choosing it opens
    // nothing by itself (what the page shows stays until the reader asks).
    chooseQuietly(m_rows->count() == 0 ? -1 : 0);
    setAccessibleName(m_rows->name());
}

void ArticleList::fitWidthTo(const QStringList& texts)
{
    static_cast<RowDelegate*>(m_delegate)->width = widestRow(texts, QFontMetrics(font())) + 2;
}

void ArticleList::setZoom(double factor)
{
    m_zoom = factor;
    applyScale();
}

void ArticleList::setDesignScale(qreal factor)
{
    if (factor <= 0 || factor == m_designScale)
        return;
    m_designScale = factor;
    applyScale();
}

void ArticleList::applyScale()
{
    if (!m_laidOutFont) // the font its screen gave it
        m_laidOutFont = font();
    const double f = m_zoom * m_designScale;
    QFont shown = *m_laidOutFont;
    if (shown.pixelSize() > 0)
        shown.setPixelSize(std::max(1, qRound(shown.pixelSize() * f)));
    else
        shown.setPointSizeF(shown.pointSizeF() * f);
    setFont(shown);
    auto* rows = static_cast<RowDelegate*>(m_delegate);
    rows->height = std::max(1, qRound(RowDelegate::RowPixels * f));
    QStringList texts;
    for (int row = 0; row < count(); ++row)
        texts << item(row)->text();
    fitWidthTo(texts);
    // The view lays its rows out again by their new size.
    doItemsLayout();
    if (QListWidgetItem* chosen = currentItem())
        scrollToItem(chosen);
}

void ArticleList::chooseQuietly(int row)
{
    // The list's own signals would open the row's page.
    const QSignalBlocker quiet(this);
    if (row < 0) {
        setCurrentRow(-1);
        clearSelection();
        return;
    }
    setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    scrollToItem(item(row));
}

void ArticleList::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // Qt's list tells assistive technologies that its new current row has
    // the keys even when the keys are elsewhere (new rows after a search
    // from the search box): a screen reader then hears two things take them
    // and follows the wrong one. Only a list that has the keys says so.
    if (hasFocus())
        QListWidget::currentChanged(current, previous);
    else
        QAbstractItemView::currentChanged(current, previous);
}

void ArticleList::showHintAt(const QPoint& pos)
{
    if (QListWidgetItem* under = itemAt(pos)) {
        if (under->data(Qt::ToolTipRole).toString().isEmpty())
            if (const int row = this->row(under); row < m_rows->count())
                under->setData(Qt::ToolTipRole, m_rows->hint(row));
        const QString hint = under->data(Qt::ToolTipRole).toString();
        m_hint = hint.isEmpty() ? under->text() : hint;
    }
    // The hint follows the row under the pointer, as if shown again every 100 ms.
    if (!m_hint.isEmpty())
        QToolTip::showText(viewport()->mapToGlobal(pos), platform::plainHint(m_hint), viewport());
}

bool ArticleList::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip)
        return true; // the list shows its hint itself
    if (event->type() == QEvent::MouseMove)
        showHintAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    return QListWidget::viewportEvent(event);
}
