#pragma once

// The program's own modal message box: frameless, rounded, in the colours of
// the current theme, with a draggable title bar, a round glyph for the kind of
// message, the text and one or two buttons.

#include "ui/framelessdialog.h"

namespace tessary {

class TessaryMessageBox : public ui::FramelessDialog {
    Q_OBJECT
public:
    enum Kind { Info = 0, Warning = 1, Critical = 2, Question = 3 };
    enum class Format { PlainText = 0, RichText = 1, Markdown = 2 };
    Q_ENUM(Format)
    enum class Result { Yes = 0, No = 1 };
    Q_ENUM(Result)

    // A non-empty cancelText adds a second, rejecting button. The text is shown
    // literally unless the caller asks for rich text or Markdown (ui/markdown.h).
    TessaryMessageBox(QWidget* parent, Kind kind, const QString& title, const QString& text,
                      const QString& okText = {}, const QString& cancelText = {},
                      Format format = Format::PlainText);
    ~TessaryMessageBox() override;

    static void info(QWidget* parent, const QString& title, const QString& text,
                     Format format = Format::PlainText);
    static void warning(QWidget* parent, const QString& title, const QString& text,
                        Format format = Format::PlainText);
    static void critical(QWidget* parent, const QString& title, const QString& text,
                         Format format = Format::PlainText);
    // Yes when accepted, No in every other case (No button, close button, Esc).
    static Result confirm(QWidget* parent, const QString& title, const QString& text,
                          const QString& yesText = {}, const QString& noText = {},
                          Format format = Format::PlainText);

    void applyTheme();

    static QString msgDarkQss();
    static QString msgLightQss();

private:
    static void show_(QWidget* parent, Kind kind, const QString& title, const QString& text,
                      Format format);
};

}  // namespace tessary
