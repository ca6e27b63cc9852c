/*
 * Keeps the image, logs each call and shows no window; showNextTo() ends the object once control
 * returns to the event loop, so a pointer to it must not be used after that.
 */
#include "app/placeholders/aichatbubble.h"

#include "core/logging.h"

namespace tessary {

AiChatBubble::AiChatBubble(const QPixmap& image, QWidget* parent) : QWidget(parent), m_image(image)
{
    setAttribute(Qt::WA_DeleteOnClose, true);
    qCInfo(txCore) << "placeholder · AiChatBubble · image" << image.size();
}

void AiChatBubble::showNextTo(const QPoint& topLeft)
{
    qCInfo(txCore) << "placeholder · AiChatBubble::showNextTo" << topLeft;
    // Nothing is shown, so nothing would ever close it.
    deleteLater();
}

void AiChatBubble::launchPreset(const QString& key)
{
    qCInfo(txCore).noquote() << "placeholder · AiChatBubble::launchPreset" << key;
}

}  // namespace tessary
