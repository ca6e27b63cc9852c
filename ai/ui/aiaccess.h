#pragma once

// Small pieces shared by the cards and dialogs of the AI settings: the fix
// box under a form field, the red marking of a field, how a key is shown
// without revealing it, short token counts, the texts and tones of limit
// sources and protocols, and the two style sheets of forms and dialogs.

#include "ai/tokenlimits.h"
#include "ui/pill.h"
#include "ui/scrollbody.h"

#include <QFrame>
#include <QString>

#include <optional>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace tessary::aiaccess {

class FieldFix : public QFrame {
    Q_OBJECT
public:
    enum class Tone : int { Danger = 0, Warning = 1, Info = 2, Success = 3 };

    explicit FieldFix(QWidget* parent = nullptr);

    // Earlier actions go; add the new ones after this call.
    void show(Tone tone, const QString& text);
    void addAction(QWidget* widget);
    void clear();
    void refreshTheme();

    Tone tone() const { return m_tone; }
    QString text() const;

private:
    void removeActions();

    Tone m_tone = Tone::Info;
    QLabel* m_icon = nullptr;
    QLabel* m_text = nullptr;
    QHBoxLayout* m_actions = nullptr;
};

// Marks (or unmarks) a line edit or combo box through its "aiError" property.
void setFieldError(QWidget* widget, bool error);

// Bullets only for short keys; longer ones show a little of each end.
QString maskKey(const QString& key);
QString shortTokens(quint32 n);

QString limitSourceText(std::optional<aiprofile::LimitSource> source);
ui::Tone limitSourceTone(std::optional<aiprofile::LimitSource> source);
QString protocolText(const QString& protocolOrProvider);
ui::Tone protocolTone(const QString& protocolOrProvider);

QString formQss();
QString dialogQss(const QString& dialogObjectName);

// The scrolling body of the import and service dialogs under their title
// bars, named "AiDialogBody" for their style sheets.
ui::ScrollBody addDialogBody(QVBoxLayout* root, int spacing);

// The monospace font list of addresses and keys.
inline constexpr char kMonoFonts[] = "'JetBrains Mono','Cascadia Code',Consolas,monospace";

}  // namespace tessary::aiaccess
