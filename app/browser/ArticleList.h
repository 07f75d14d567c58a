#pragma once

#include "ArticleRows.h"

#include <QListWidget>

#include <memory>
#include <optional>

class QStyledItemDelegate;

// The archive browser's list: whatever rows it is given (see ArticleRows),
// one a line of 16 pixels, as wide as its widest text, scrolled sideways by
// the pixel. The hint of the row under the pointer follows the pointer.
class ArticleList : public QListWidget {
    Q_OBJECT
public:
    explicit ArticleList(QWidget* parent = nullptr);
    ~ArticleList() override;

    // The list shows `rows` from now on, from its top-left, the first row
    // chosen (quietly: choosing it opens nothing) and named for a screen
    // reader by what the rows are.
    void setRows(std::unique_ptr<browser::ArticleRows> rows);
    const browser::ArticleRows& rows() const { return *m_rows; }
    // Rows as wide as the widest of `texts`, which the list scrolls to.
    void fitWidthTo(const QStringList& texts);
    // Text and rows grow and shrink with the page: the font the list was
    // given and its 16-pixel rows, times `factor`; the rows are measured anew.
    void setZoom(double factor);
    // Full screen: text and rows grow by the screen's `factor` as well
    // (called by the screen's scaling).
    Q_INVOKABLE void setDesignScale(qreal factor);
    // Makes the row current and selected without opening its page; -1
    // chooses none.
    void chooseQuietly(int row);
    // Shows the hint of the row at `pos` of the viewport, made as the
    // pointer first reaches it when it costs something (the text around
    // what was found).
    void showHintAt(const QPoint& pos);

protected:
    bool viewportEvent(QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    std::unique_ptr<browser::ArticleRows> m_rows;
    QStyledItemDelegate* m_delegate = nullptr;
    QString m_hint;
    void applyScale();

    std::optional<QFont> m_laidOutFont;
    double m_zoom = 1.0;
    qreal m_designScale = 1.0;
};
