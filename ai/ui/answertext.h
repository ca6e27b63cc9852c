#pragma once

// One piece of an answer on a turn card: Markdown, plain text or code in a
// document of its own. Long lines wrap, inside a word when they must. The
// document is built and laid out only once the piece is first painted (an
// estimate of its height stands in before), and its height is kept per
// width, so a long answer in many pieces costs only what is seen, once per
// change. The user can select and copy its text; a link opens only after the
// user has seen its full address and agreed. Answers are untrusted: the
// document never loads anything.

#include <QFrame>
#include <QHash>
#include <QString>
#include <QTextCursor>

#include <memory>
#include <vector>

class QTextDocument;

namespace tessary {

class AnswerText : public QFrame {
    Q_OBJECT
public:
    enum class Kind { Plain, Markdown, Code };

    explicit AnswerText(Kind kind, QWidget* parent = nullptr);
    ~AnswerText() override;

    Kind kind() const { return m_kind; }
    // The text as written; the document follows when the piece is next painted.
    void setSource(const QString& text);
    const QString& source() const { return m_source; }
    // Shows the text plainly with every match of `needle` marked, or the
    // ordinary rendering again for an empty needle. Whether it matched.
    bool setHighlight(const QString& needle);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // What the user selected, line feeds between its lines; and selecting all.
    QString selectedText() const;
    void selectAll();
    // The text as shown, without Markdown marks (what a screen reader reads).
    QString shownText() const;

    // Read-outs for automated checks of the interface.
    bool isBuiltForTesting() const { return m_doc != nullptr; }
    QString htmlForTesting() const;

signals:
    void linkActivated(const QString& link);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QTextDocument* document() const;
    void dropDocument();
    int textWidthFor(int width) const;
    int estimatedHeight(int textWidth) const;
    int documentPosition(const QPoint& pos) const;
    QString anchorAt(const QPoint& pos) const;
    void copySelection() const;

    Kind m_kind;
    QString m_source;
    QString m_highlight;
    mutable std::unique_ptr<QTextDocument> m_doc;
    mutable QHash<int, int> m_heights;    // text width -> laid-out height
    mutable QHash<int, int> m_estimates;  // text width -> estimated height
    mutable std::vector<int> m_lineUnits; // each line's width in narrow characters
    QTextCursor m_cursor;
    bool m_selecting = false;
    QString m_pressedAnchor;
    int m_shownHeight = -1;  // the height the layout was last told
    bool m_buildQueued = false;
};

}  // namespace tessary
