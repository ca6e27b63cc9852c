#pragma once

// The key-cap chip that shows a key or shortcut text, as a widget and as
// static painters for other widgets (the kit's button draws its shortcut chip
// with them), and the one rule for a global hotkey: its key is shown only
// while the hotkey service holds it; otherwise it is left out, and a note says
// so and where the action is reached instead.

#include <QKeySequence>
#include <QWidget>

#include <functional>

class QPainter;

namespace tessary::ui {

// Where a shown key works.
enum class KeyReach {
    Window,  // inside the program's own window: shown as a key
    Global,  // a system-wide hotkey: muted where the desktop has none
};

// Whether a key combination is held as a system-wide hotkey right now.
// Start-up points this at the hotkey service; until then none is.
void setGlobalKeyQuery(std::function<bool(const QKeySequence&)> isHeld);
// Whether every combination of a key text ("F6", "Ctrl+Alt+R", "F7 / F8 / F9")
// is held as a system-wide hotkey; never for an empty text.
bool globalKeyHeld(const QString& keys);
// True for a global key that is not held: its label is then not shown, only
// explained where the control says what it does.
bool keyMuted(KeyReach reach, const QString& keys);
// The tooltip of a muted key: global hotkeys are not available here, and
// `reachedAt` says where the action is reached instead.
QString mutedKeyNote(const QString& keys, const QString& reachedAt);
// A tooltip for a control that names its key in the tooltip (a tool button):
// `action` with the key after it, muted and explained where it is muted.
QString keyToolTip(const QString& action, const QString& keys, KeyReach reach, const QString& reachedAt);
// The ink of a muted key's text, for places that draw it without a chip.
QColor mutedKeyInk();

class Kbd : public QWidget {
    Q_OBJECT
public:
    explicit Kbd(const QString& text = {}, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    // A muted global key is hidden and carries its note as the tooltip.
    void setReach(KeyReach reach, const QString& reachedAt = {});
    bool isMuted() const { return m_muted; }
    // Drawn as on a solid coloured fill, in that fill's text colour.
    void setOnSolid(const QColor& textColor);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Width: the text's advance in the chip font plus 10, at least 20; height 20.
    static QSize chipSize(const QString& text);
    // In the current theme's neutral colours; muted: dashed, without the key
    // cap's bottom edge, in the disabled ink.
    static void paintChip(QPainter* painter, const QRect& rect, const QString& text, bool muted = false);
    // On a solid coloured fill such as a primary button, with the fill's text colour.
    static void paintChipOnSolid(QPainter* painter, const QRect& rect, const QString& text,
                                 const QColor& textColor, bool muted = false);
    // The process-wide monospace chip font, built on first use.
    static const QFont& chipFont();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyNote();

    QString m_text;
    QString m_reachedAt;
    KeyReach m_reach = KeyReach::Window;
    QColor m_solidInk;  // invalid: on the theme's surfaces
    bool m_muted = false;
};

}  // namespace tessary::ui
