#pragma once

// A wrapping layout: items left to right at their natural sizes, a new line
// when the next item would cross the right edge. Height depends on width.

#include <QLayout>
#include <QList>

namespace tessary::ui {

class FlowLayout : public QLayout {
    Q_OBJECT
public:
    // A negative spacing means 4 px.
    explicit FlowLayout(QWidget* parent = nullptr, int margin = 0, int hSpacing = -1,
                        int vSpacing = -1);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;

    int horizontalSpacing() const { return m_hSpacing; }
    int verticalSpacing() const { return m_vSpacing; }

    // Places the items in `rect` unless measuring; answers the height used.
    int doLayout(const QRect& rect, bool measureOnly) const;

private:
    QList<QLayoutItem*> m_items;
    int m_hSpacing;
    int m_vSpacing;
};

}  // namespace tessary::ui
