/*
 * Keeps the gestures client's registration with the mouse service in step with the setting, and
 * turns the service's signals into region requests and a synthetic mouse release. Start-up wires
 * the signals first and then applies the setting; a later change of the setting runs the same
 * comparison again. A press hands its position to the capture hooks before a region is requested,
 * and the release goes to whichever widget holds the mouse grab by then.
 */
#include "platform/gesturemanager.h"

#include "core/configmanager.h"
#include "core/logging.h"
#include "platform/globalmouseservice.h"
#include "ui/toastnotification.h"

#include <QApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QWidget>

namespace tessary {

GestureManager::GestureManager(QObject* parent) : Manager(parent) {}

void GestureManager::initialize()
{
    GlobalMouseService& mouse = GlobalMouseService::instance();
    // Direct connections run the handlers inside the emit, so the capture request has been made by
    // the time commitGesture returns.
    connect(&mouse, &GlobalMouseService::gestureTriggered, this, &GestureManager::onGestureTriggered,
            Qt::DirectConnection);
    connect(&mouse, &GlobalMouseService::gestureReleased, this, &GestureManager::onGestureReleased,
            Qt::DirectConnection);
    // Only this path passes true, so a refused hook raises the toast after a change of the setting
    // but not at start-up.
    connect(&ConfigManager::instance(), &ConfigManager::globalMouseEnabledChanged, this, [this] { apply(true); });
    apply(false);
}

void GestureManager::shutdown()
{
    GlobalMouseService::instance().release(GlobalMouseService::Client::Gestures);
}

void GestureManager::applyConfigState()
{
    apply(false);
}

void GestureManager::apply(bool userChange)
{
    GlobalMouseService& mouse = GlobalMouseService::instance();
    const bool enabled = ConfigManager::instance().globalMouseEnabled();
    // Comparing the setting with the registration makes repeated calls do nothing once the two
    // agree. A refused acquire leaves the client unregistered, so the next call tries again.
    const bool held = mouse.hasClient(GlobalMouseService::Client::Gestures);
    if (enabled && !held) {
        if (mouse.acquire(GlobalMouseService::Client::Gestures)) {
            showOnboardingDialogIfNeeded();
            return;
        }
        qCWarning(txService) << "GestureManager: failed to enable global mouse";
        // The tray row shows the switch as on; without this the user would
        // never learn that nothing listens.
        if (userChange)
            ToastNotification::notify(tr("Tessary · 全局鼠标手势"),
                                      tr("这个平台不支持全局鼠标手势，开关已记下，但不会生效"), 3500);
    } else if (!enabled && held) {
        mouse.release(GlobalMouseService::Client::Gestures);
    }
}

void GestureManager::showOnboardingDialogIfNeeded()
{
    ConfigManager& config = ConfigManager::instance();
    if (config.globalMouseOnboardingShown())
        return;
    // The box has no parent, so WA_DeleteOnClose is what frees it. show() does not block: the
    // shown flag below is stored once the box is up, not when the user confirms it.
    auto* box = new QMessageBox;
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("GestureOnboardingBox"));
    box->setIcon(QMessageBox::Information);
    box->setWindowTitle(tr("Tessary · 全局鼠标已启用"));
    box->setTextFormat(Qt::RichText);
    box->setText(tr("在任何窗口上按住 <b>Alt</b> 再按住鼠标键拖动即可触发：<br><br>"
                    "&nbsp;&nbsp;<b>Alt + 左键</b>拖 → 截图并钉到桌面<br>"
                    "&nbsp;&nbsp;<b>Alt + 中键</b>拖 → 截图并复制到剪贴板<br>"
                    "&nbsp;&nbsp;<b>Alt + 右键</b>拖 → 截图并 OCR 复制文字<br><br>"
                    "按下即开始选区，松开鼠标即确认。<br>随时可在托盘菜单中关闭此功能。"));
    box->setStandardButtons(QMessageBox::Ok);
    box->setModal(false);
    box->show();
    box->raise();
    box->activateWindow();
    config.setGlobalMouseOnboardingShown(true);
}

void GestureManager::onGestureTriggered(Qt::MouseButton button, const QPoint& screenPos)
{
    if (!m_capture.isSet()) {
        qCWarning(txService) << "GestureManager: capture manager not set";
        return;
    }
    m_capture.setExternalPressPos(screenPos);
    switch (button) {
    case Qt::RightButton:
        qCInfo(txService) << "Gesture · Right → requestRegionForOcr";
        m_capture.requestRegionForOcr();
        break;
    case Qt::MiddleButton:
        qCInfo(txService) << "Gesture · Middle → requestRegion";
        m_capture.requestRegion();
        break;
    case Qt::LeftButton:
        qCInfo(txService) << "Gesture · Left → requestRegionForPin";
        m_capture.requestRegionForPin();
        break;
    default:
        break;
    }
}

void GestureManager::onGestureReleased(Qt::MouseButton, const QPoint& screenPos)
{
    // mouseGrabber() knows only widgets of this application, so null means none of them has
    // grabbed the mouse and there is no drag to end.
    QWidget* grabber = QWidget::mouseGrabber();
    if (!grabber) {
        qCDebug(txService) << "gestureReleased · no mouseGrabber, nothing to do";
        return;
    }
    const QPoint local = grabber->mapFromGlobal(screenPos);
    // The overlay's drag was begun for the left button, whichever button
    // ended the gesture.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(local), QPointF(grabber->mapToGlobal(local)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier, QPointingDevice::primaryPointingDevice());
    // sendEvent delivers before it returns and takes no ownership, which lets the event live on
    // the stack.
    QCoreApplication::sendEvent(grabber, &release);
    qCInfo(txService) << "gestureReleased · synthesized release sent to grabber" << "· widgetPos =" << local;
}

}  // namespace tessary
