#pragma once

// The push button of every window: styled by variant and size, with an
// optional leading icon and an optional shortcut chip at the right edge.

#include "ui/iconfactory.h"
#include "ui/kbd.h"

#include <QPushButton>

namespace tessary::ui {

class Button : public QPushButton {
    Q_OBJECT
public:
    enum class Variant { Default = 0, Primary = 1, Ghost = 2, Danger = 3, DangerSolid = 4,
                         SuccessSolid = 5 };
    Q_ENUM(Variant)
    enum class SizeVariant { Small = 0, Medium = 1, Large = 2 };
    Q_ENUM(SizeVariant)

    explicit Button(QWidget* parent = nullptr);
    Button(const QString& text, Variant variant, QWidget* parent = nullptr);

    void setVariant(Variant variant);
    Variant variant() const { return m_variant; }
    void setSizeVariant(SizeVariant size);
    SizeVariant sizeVariant() const { return m_size; }
    // A global key that is not held is not drawn, and its note (with
    // `reachedAt`) follows the button's own tooltip.
    void setKbd(const QString& text, KeyReach reach = KeyReach::Window, const QString& reachedAt = {});
    QString kbd() const { return m_kbd; }
    bool kbdMuted() const { return m_kbdMuted; }
    // The chip drawn at the right: the key, or nothing where it is muted.
    QString shownKbd() const { return m_kbdMuted ? QString() : m_kbd; }
    // The tooltip as shown: the button's own, then a muted key's note.
    QString shownToolTip() const;
    void setLeadingIcon(IconFactory::Kind kind);
    void clearLeadingIcon();
    bool hasLeadingIcon() const { return m_hasIcon; }

    QColor backgroundColor() const;
    QColor foregroundColor() const;

    void refreshTheme();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool onSolid() const;

    Variant m_variant = Variant::Default;
    SizeVariant m_size = SizeVariant::Medium;
    QString m_kbd;
    QString m_kbdNote;
    bool m_kbdMuted = false;
    IconFactory::Kind m_icon = IconFactory::Kind::Square;
    bool m_hasIcon = false;
};

}  // namespace tessary::ui
