#pragma once

// The base of every frameless dialog of the program: window flags and
// modality, a root column without margins, the title band it is dragged by
// (our own strip, or the kit's TitleBar), Escape, an optional painted rounded
// frame, and the theme restyle run once and again on every theme change.
// What really differs between dialogs is an option with a name.

#include <QDialog>
#include <QMargins>
#include <QPoint>
#include <QSize>
#include <QString>

#include <functional>

class QFrame;
class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace tessary::ui {

class TitleBar;

class FramelessDialog : public QDialog {
    Q_OBJECT
public:
    // Whether the row just below the band still drags: the colour picker
    // counts its band's bottom edge in, the others stop above it.
    enum class BandEdge { Exclusive, Inclusive };
    // Whether presses, moves and releases in the band also reach QDialog's
    // own handlers, or end in the band.
    enum class BandEvents { KeptByBand, PassedOnToDialog };
    // The dialog's outline: drawn by its style sheet, or painted as a rounded
    // rectangle over a translucent window (true rounded corners).
    enum class Frame { StyleSheet, PaintedRounded };
    // What the band's close button does: reject (the usual), accept (a sheet
    // that only informs), or close the window.
    enum class CloseAction { Reject, Accept, Close };

    struct Options {
        Qt::WindowModality modality = Qt::NonModal;
        BandEdge bandEdge = BandEdge::Exclusive;
        BandEvents bandEvents = BandEvents::KeptByBand;
        Frame frame = Frame::StyleSheet;
        int frameRadius = 10;
    };

    // A strip of our own along the top: its title label and close button.
    struct TitleBandSpec {
        TitleBandSpec() = default;
        TitleBandSpec(const QString& title, const QString& bandName, const QString& textName)
            : title(title), bandName(bandName), textName(textName)
        {
        }

        QString title;
        // Object names the dialog's style sheet and tests address.
        QString bandName;
        QString textName;
        QString closeName = QStringLiteral("TitleClose");
        int height = 36;
        QMargins margins{12, 0, 0, 0};
        int spacing = -1;  // the style's own
        QSize closeSize{46, 36};
        bool pointingHandClose = false;
        Qt::TextFormat textFormat = Qt::AutoText;
        QString closeAccessibleName;
        CloseAction closeAction = CloseAction::Reject;
    };
    struct TitleBand {
        QFrame* band = nullptr;
        QHBoxLayout* row = nullptr;
        QLabel* text = nullptr;
        QToolButton* close = nullptr;
    };

    explicit FramelessDialog(QWidget* parent = nullptr);
    FramelessDialog(QWidget* parent, const Options& options);
    ~FramelessDialog() override;

    // The dialog's column: no margins, no spacing; the band goes first.
    QVBoxLayout* rootLayout() const { return m_root; }

    // Adds the strip at the top of the root column; the dialog is dragged
    // by the strip's height from then on.
    TitleBand addTitleBand(const TitleBandSpec& spec);
    // Adds the kit's title bar (close button only), which drags the dialog
    // itself; its close button rejects.
    TitleBar* addTitleBar(const QString& title);

    // Runs restyle now and after every theme change, then repolishes the
    // dialog so rules keyed on its state take the new colours.
    void setRestyle(std::function<void()> restyle);
    // Runs the restyle again (after a change that the style sheet depends on).
    void restyle();

    // Sizes the dialog to at most `most`, and to the given share of the
    // pointer's screen, centred on that screen and kept inside it.
    void placeOnPointerScreen(const QSize& most, qreal widthShare, qreal heightShare);

    int dragBandHeight() const { return m_bandHeight; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool inBand(const QPointF& pos) const;

    Options m_options;
    QVBoxLayout* m_root = nullptr;
    std::function<void()> m_restyle;
    int m_bandHeight = 0;
    QPoint m_dragOffset;
    bool m_dragging = false;
};

}  // namespace tessary::ui
