#pragma once

// Style-sheet templates: colours, radii, font sizes and spacings are named by
// tokens ("@surfaceBase@") and filled with the current mode's values right
// before the sheet is applied. Also the generated chevron images and the
// combo, sort-indicator, spin-box and scroll-bar fragments that use them.

#include <QString>

#include <optional>

namespace tessary::ui {

class QssTemplate {
public:
    QssTemplate() = default;
    QssTemplate(QString text) : m_text(std::move(text)) {}  // NOLINT: templates read as text
    QssTemplate(const char* text) : m_text(QString::fromUtf8(text)) {}

    // Replaces every token of the vocabulary in place (case-sensitive, in the
    // vocabulary's order) and returns the filled text. Anything else is left.
    QString& fillTokens();
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

// Absolute path of the down/up chevron PNG in the data folder for the mode
// (the flag when given, else the effective theme) and dim state; rendered on
// first use, reused as it is afterwards.
QString chevronDownAsset(std::optional<bool> dark = std::nullopt, bool dim = false);
QString chevronUpAsset(std::optional<bool> dark = std::nullopt, bool dim = false);

// Fragments callers append to their own sheets. An empty selector means
// "QComboBox" / "QAbstractSpinBox"; the sort fragment uses it unchanged.
QString comboArrowQss(const QString& selector = {}, std::optional<bool> dark = std::nullopt);
QString sortIndicatorQss(const QString& selector = {}, std::optional<bool> dark = std::nullopt);
QString spinArrowQss(const QString& selector = {}, std::optional<bool> dark = std::nullopt);

// The shared scroll-bar sheet, filled.
QString scrollBarQss();

}  // namespace tessary::ui
