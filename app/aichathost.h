#pragma once

// The one AI chat window of the process and its place: the hub's AI page
// while the hub shows, a frameless window of its own otherwise. Asking the
// AI about a capture and attaching captures to the message being written
// come through here; the window's requests go to the settings, the MCP page,
// the editor and the capture manager.

#include <QPixmap>
#include <QPointer>

namespace tessary {

class AiChatDialog;
class CaptureManager;
class PinManager;

namespace main {
extern QPointer<AiChatDialog> aiDlgGuard;
}  // namespace main

// The chat window, created on first use.
AiChatDialog* ensureAiChatDialog();
// Opens the chat (about the image when it is not null), in the hub when it
// shows, else on its own; without an AI key the AI settings open instead.
void openAiChat(const QPixmap& image);

// Sets g_attachAiToHub, g_detachAiFromHub and g_openEmptyAiChat and connects
// the capture manager's ask and attach signals. Once, during bring-up.
void wireAiChatHost(CaptureManager* capture, PinManager* pins);

}  // namespace tessary
