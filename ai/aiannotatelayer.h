#pragma once

// What an AI annotation is once read from the model's answer, and how one is
// drawn as an image-sized transparent layer. Kept apart from the annotation
// service so the editor, which turns each annotation into one undoable layer,
// links only this and the callout painter, not the OCR and AI services.

#include <QColor>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>

namespace tessary {

class AiAnnotateLayer {
public:
    enum class Type : qint32 { Error = 0, Action = 1, Input = 2, Info = 3, Highlight = 4 };
    enum class Shape : qint32 { Box = 0, Callout = 1 };

    struct Annotation {
        QString label;  // at most 32 UTF-16 units
        QRect box;      // image pixels, inside the image
        Type type = Type::Highlight;
        Shape shape = Shape::Box;
    };

    struct Palette {
        QColor primary;    // outline, tint, callout
        QColor dark;       // label pill
        QColor labelText;  // always white
    };

    static Palette paletteFor(Type type);
    // Trimmed and lower-cased: "error", "action", "input", "info"; else Highlight.
    static Type typeFromString(const QString& text);
    // A transparent image of `size` with the annotation drawn on it.
    static QPixmap renderAnnotationAsLayer(const Annotation& annotation, const QSize& size);

    // The sizes the layer is drawn with, derived from the layer's size.
    struct Metrics {
        double s = 1;
        int fontPx = 13;
        double stroke = 2.5;
        double halo = 2;  // extra halo width and label gap
        double radius = 6;
        int padX = 7;
        int padY = 4;
        int calloutGap = 14;
        int calloutStroke = 2;
    };
    static Metrics metricsFor(const QSize& size);
};

}  // namespace tessary
