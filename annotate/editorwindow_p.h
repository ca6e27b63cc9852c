#pragma once
// Pieces shared by the editor window's source files.

#include "annotate/commandstack.h"
#include "annotate/strokedata.h"

#include <QImage>
#include <QPixmap>
#include <QString>

namespace tessary::editor {

// One finished stroke of the editor: only what it changed (the bounding crop
// of its layer), never a full-size layer, so hundreds of strokes on a large
// image stay small.
class EditorStroke : public Command {
public:
    EditorStroke(StrokeData data, QString id) : m_data(std::move(data)), m_id(std::move(id)) {}
    QString id() const override { return m_id; }
    void apply(QPainter& painter) const override { m_data.paint(painter); }
    const StrokeData& data() const { return m_data; }

private:
    StrokeData m_data;
    QString m_id;
};

// A transparent layer of the size (1 x 1 for an empty size), ratio 1.
QPixmap transparentLayer(const QSize& size);
// Reads a file upright (EXIF orientation applied), only a regular file and a
// picture within kMaxImagePixels (readRegularImage); on failure the
// sentence or the reader's error text goes to `error`, and `refused` tells
// which.
QImage readImage(const QString& path, QString* error = nullptr, bool* refused = nullptr);

}  // namespace tessary::editor
