// Load, write, Apply, OK and Cancel of the settings page.

#include "settings/settingspanel.h"

#include "ai/ui/aiproxycard.h"
#include "ai/ui/aiservicescard.h"
#include "core/configmanager.h"
#include "core/desktopintegration.h"
#include "core/logging.h"
#include "ui/switch.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>

namespace tessary {

namespace {

// Selects the item whose data equals the stored text exactly, else the first.
void selectByData(QComboBox* box, const QString& value)
{
    if (!box)
        return;
    const int i = box->findData(value, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    box->setCurrentIndex(i >= 0 ? i : 0);
}

QString dataOf(const QComboBox* box)
{
    return box->currentData().toString();
}

void setChecked(QAbstractButton* b, bool on)
{
    if (b)
        b->setChecked(on);
}

void loadPercent(QSlider* slider, int value)
{
    if (!slider)
        return;
    slider->setValue(value);
    // The value label follows the slider through valueChanged; an unchanged
    // value still needs its text.
    if (auto* label = slider->property("valueLabel").value<QLabel*>())
        label->setText(QStringLiteral("%1%").arg(slider->value()));
}

using KeyGetter = QKeySequence (ConfigManager::*)() const;
using KeySetter = bool (ConfigManager::*)(const QKeySequence&);
struct HotkeyAccess {
    const char* key;
    KeyGetter get;
    KeySetter set;
};

const HotkeyAccess kHotkeyAccess[] = {
    {"captureRegion", &ConfigManager::captureRegionHotkey, &ConfigManager::setCaptureRegionHotkey},
    {"captureFullscreen", &ConfigManager::captureFullscreenHotkey, &ConfigManager::setCaptureFullscreenHotkey},
    {"toggleHistory", &ConfigManager::toggleHistoryHotkey, &ConfigManager::setToggleHistoryHotkey},
    {"recording", &ConfigManager::recordingHotkey, &ConfigManager::setRecordingHotkey},
    {"pasteAsPin", &ConfigManager::pasteAsPinHotkey, &ConfigManager::setPasteAsPinHotkey},
    {"hidePins", &ConfigManager::hidePinsHotkey, &ConfigManager::setHidePinsHotkey},
    {"restorePins", &ConfigManager::restorePinsHotkey, &ConfigManager::setRestorePinsHotkey},
    {"aiChat", &ConfigManager::aiChatHotkey, &ConfigManager::setAiChatHotkey},
    {"killSwitch", &ConfigManager::killSwitchHotkey, &ConfigManager::setKillSwitchHotkey},
    {"cheatsheet", &ConfigManager::cheatsheetHotkey, &ConfigManager::setCheatsheetHotkey},
    {"screenAnnotate", &ConfigManager::screenAnnotateHotkey, &ConfigManager::setScreenAnnotateHotkey},
};

}  // namespace

const QStringList& SettingsPanel::hotkeyKeys()
{
    static const QStringList keys = [] {
        QStringList k;
        for (const HotkeyAccess& a : kHotkeyAccess)
            k << QLatin1String(a.key);
        return k;
    }();
    return keys;
}

void SettingsPanel::loadFromConfig()
{
    ConfigManager& config = ConfigManager::instance();

    // General.
    if (m_theme) {
        const QString theme = config.theme();
        m_theme->setCurrentIndex(theme == QLatin1String("light") ? 1 : theme == QLatin1String("dark") ? 2 : 0);
    }
    if (m_language)
        m_language->setCurrentIndex(config.language() == QLatin1String("en_US") ? 1 : 0);
    selectByData(m_scale, config.uiScale());
    selectByData(m_closeAction, config.closeAction());
    setChecked(m_trayRecording, config.trayRecordingIndicator());
    // The real entry, not the stored flag: the user may have removed it.
    setChecked(m_autoStart, AutoStart::isEnabled());
    setChecked(m_alwaysAdmin, config.alwaysAdmin());
    setChecked(m_checkUpdate, config.checkUpdateOnStart());
    setChecked(m_minimizeToTray, config.minimizeToTrayOnStart());

    // Hotkeys.
    for (const HotkeyAccess& a : kHotkeyAccess) {
        auto it = m_hotkeyRows.find(QLatin1String(a.key));
        if (it == m_hotkeyRows.end())
            continue;
        it->pending = QKeySequence();
        it->cleared = false;
        setHotkeyRowSequence(*it, (config.*a.get)());
    }
    if (m_conflictBanner)
        m_conflictBanner->hide();
    refreshHotkeyStatus();

    // Pins.
    loadPercent(m_pinOpacity, config.pinDefaultOpacity());
    selectByData(m_pinZoom, config.pinDefaultZoom());
    setChecked(m_pinRounded, config.pinRoundedCorners());
    setChecked(m_pinBorder, config.pinBorderVisible());
    m_pinBorderColor = config.pinBorderColor();
    refreshPinBorderColorButton();
    if (m_pinBorderColorButton && m_pinBorder)
        m_pinBorderColorButton->setEnabled(m_pinBorder->isChecked());
    setChecked(m_pinShadow, config.pinShadow());
    selectByData(m_pinPosition, config.pinDefaultPosition());
    setChecked(m_pinOnTop, config.pinDefaultOnTop());
    setChecked(m_pinClickThrough, config.pinDefaultClickThrough());
    selectByData(m_pinDoubleClick, config.pinDoubleClickAction());
    loadPercent(m_pinWheelStep, config.pinWheelZoomStep());
    loadPercent(m_pinOpacityStep, config.pinOpacityStep());
    setChecked(m_pinTabFocus, config.pinTabSwitchFocus());
    setChecked(m_pinDragBlank, config.pinDragBlankMoves());
    setChecked(m_pinSaveSession, config.pinSaveSessionOnExit());
    setChecked(m_pinRestoreOnStart, config.pinRestoreOnStart());
    if (m_pinRestoreLimit)
        m_pinRestoreLimit->setValue(config.pinRestoreLimit());
    setChecked(m_pinAutoOcr, config.pinAutoOcr());
    setChecked(m_pinQrBadge, config.pinQrBadge());
    refreshPinSessionStat();

    // Capture and output.
    loadCaptureTabFromConfig();

    // AI.
    if (m_aiServices)
        m_aiServices->reload();
    setChecked(m_aiResponses, config.aiUseResponsesApi());
    if (m_aiProxy)
        m_aiProxy->load();

    // Privacy and data.
    loadPrivacyTabFromConfig();
    takeBaseline();
}

namespace {

QList<QVariant> storeValues()
{
    const ConfigManager& config = ConfigManager::instance();
    QList<QVariant> values;
    values.reserve(ConfigManager::keyCount());
    for (int i = 0; i < ConfigManager::keyCount(); ++i)
        values << config.valueOf(ConfigManager::Key(i));
    return values;
}

}  // namespace

void SettingsPanel::takeBaseline()
{
    m_baseline = EditBaseline();
    m_baseline.take(m_stack);
    m_baseline.takeValue(&m_pinBorderColor, m_pinBorderColor);
    m_baseline.takeValue(&m_watermarkColor, m_watermarkColor);
    m_storeAtBaseline = storeValues();
}

void SettingsPanel::followStore()
{
    // A capture shows its prompt on the row; the next show catches up.
    if (!m_capturingKey.isEmpty() || storeValues() == m_storeAtBaseline)
        return;
    const QList<QPair<QPointer<QWidget>, QVariant>> edits = m_baseline.edits(m_stack);
    const QColor pinColor = m_pinBorderColor;
    const bool pinColorEdited = m_baseline.editedValue(&m_pinBorderColor, pinColor);
    const QColor markColor = m_watermarkColor;
    const bool markColorEdited = m_baseline.editedValue(&m_watermarkColor, markColor);
    QHash<QString, HotkeyRow> rows;
    for (auto it = m_hotkeyRows.cbegin(); it != m_hotkeyRows.cend(); ++it) {
        if (it->cleared || !it->pending.isEmpty())
            rows.insert(it.key(), *it);
    }
    loadFromConfig();
    for (const auto& [control, state] : edits) {
        if (control)
            EditBaseline::restore(control, state);
    }
    if (pinColorEdited) {
        m_pinBorderColor = pinColor;
        refreshPinBorderColorButton();
    }
    if (markColorEdited) {
        m_watermarkColor = markColor;
        refreshWatermarkColorButton();
    }
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        HotkeyRow& row = m_hotkeyRows[it.key()];
        row.pending = it->pending;
        row.cleared = it->cleared;
        setHotkeyRowSequence(row, it->current);
    }
}

bool SettingsPanel::writeToConfig()
{
    ConfigManager& config = ConfigManager::instance();

    // General.
    QString theme = QStringLiteral("auto");
    if (edited(m_theme)) {
        const int i = m_theme->currentIndex();
        theme = i == 1 ? QStringLiteral("light") : i == 2 ? QStringLiteral("dark") : QStringLiteral("auto");
        config.setTheme(theme);
    } else {
        theme = config.theme();
    }
    if (edited(m_language))
        config.setLanguage(m_language->currentIndex() == 1 ? QStringLiteral("en_US") : QStringLiteral("zh_CN"));
    if (edited(m_scale))
        config.setUiScale(dataOf(m_scale));
    if (edited(m_closeAction))
        config.setCloseAction(dataOf(m_closeAction));
    if (edited(m_trayRecording))
        config.setTrayRecordingIndicator(m_trayRecording->isChecked());
    // The switch shows the desktop's real entry; a stored flag that
    // disagrees with it is mended too.
    if (m_autoStart && (edited(m_autoStart) || config.autoStart() != m_autoStart->isChecked())) {
        const bool on = m_autoStart->isChecked();
        config.setAutoStart(on);
        if (!AutoStart::setEnabled(on))
            qCWarning(txConfig) << "autostart entry could not be" << (on ? "written" : "removed");
    }
    if (edited(m_alwaysAdmin))
        config.setAlwaysAdmin(m_alwaysAdmin->isChecked());
    if (edited(m_checkUpdate))
        config.setCheckUpdateOnStart(m_checkUpdate->isChecked());
    if (edited(m_minimizeToTray))
        config.setMinimizeToTrayOnStart(m_minimizeToTray->isChecked());

    // Hotkeys: a row stores what was captured, restored or cleared on it,
    // never its button's text. The host registers them all again afterwards.
    bool hotkeyStored = false;
    for (const HotkeyAccess& a : kHotkeyAccess) {
        const QString key = QLatin1String(a.key);
        auto it = m_hotkeyRows.find(key);
        if (it == m_hotkeyRows.end())
            continue;
        if (key == m_capturingKey)
            continue;  // the capture goes on; the stored hotkey stays
        if (it->cleared) {
            (config.*a.set)(QKeySequence());
            hotkeyStored = true;
            continue;
        }
        if (!it->pending.isEmpty())
            (config.*a.set)(it->pending);
        if (!it->pending.isEmpty() || !it->current.isEmpty())
            hotkeyStored = true;
    }
    if (hotkeyStored)
        Q_EMIT hotkeysChanged();

    // Pins.
    if (edited(m_pinOpacity))
        config.setPinDefaultOpacity(m_pinOpacity->value());
    if (edited(m_pinZoom))
        config.setPinDefaultZoom(dataOf(m_pinZoom));
    if (edited(m_pinRounded))
        config.setPinRoundedCorners(m_pinRounded->isChecked());
    if (edited(m_pinBorder))
        config.setPinBorderVisible(m_pinBorder->isChecked());
    if (m_pinBorderColor.isValid() && m_baseline.editedValue(&m_pinBorderColor, m_pinBorderColor))
        config.setPinBorderColor(m_pinBorderColor);
    if (edited(m_pinShadow))
        config.setPinShadow(m_pinShadow->isChecked());
    if (edited(m_pinPosition))
        config.setPinDefaultPosition(dataOf(m_pinPosition));
    if (edited(m_pinOnTop))
        config.setPinDefaultOnTop(m_pinOnTop->isChecked());
    if (edited(m_pinClickThrough))
        config.setPinDefaultClickThrough(m_pinClickThrough->isChecked());
    if (edited(m_pinDoubleClick))
        config.setPinDoubleClickAction(dataOf(m_pinDoubleClick));
    if (edited(m_pinWheelStep))
        config.setPinWheelZoomStep(m_pinWheelStep->value());
    if (edited(m_pinOpacityStep))
        config.setPinOpacityStep(m_pinOpacityStep->value());
    if (edited(m_pinTabFocus))
        config.setPinTabSwitchFocus(m_pinTabFocus->isChecked());
    if (edited(m_pinDragBlank))
        config.setPinDragBlankMoves(m_pinDragBlank->isChecked());
    if (edited(m_pinSaveSession))
        config.setPinSaveSessionOnExit(m_pinSaveSession->isChecked());
    if (edited(m_pinRestoreOnStart))
        config.setPinRestoreOnStart(m_pinRestoreOnStart->isChecked());
    if (edited(m_pinRestoreLimit))
        config.setPinRestoreLimit(m_pinRestoreLimit->value());
    if (edited(m_pinAutoOcr))
        config.setPinAutoOcr(m_pinAutoOcr->isChecked());
    if (edited(m_pinQrBadge))
        config.setPinQrBadge(m_pinQrBadge->isChecked());

    // Capture and output.
    const bool captureOk = writeCaptureTabToConfig();

    // AI: the services card stores its own changes at once; the proxy waits for Apply.
    if (edited(m_aiResponses))
        config.setAiUseResponsesApi(m_aiResponses->isChecked());
    if (edited(m_aiProxy))
        m_aiProxy->save();

    // Privacy and data.
    writePrivacyTabToConfig();

    takeBaseline();
    Q_EMIT themeChanged(theme);
    Q_EMIT settingsApplied();
    qCInfo(txConfig) << "Settings applied";
    return captureOk;
}

bool SettingsPanel::hasUnsavedEdits() const
{
    for (const HotkeyRow& row : m_hotkeyRows)
        if (row.cleared || !row.pending.isEmpty())
            return true;
    return m_baseline.edited(m_stack) || m_baseline.editedValue(&m_pinBorderColor, m_pinBorderColor) ||
           m_baseline.editedValue(&m_watermarkColor, m_watermarkColor);
}

void SettingsPanel::onApplyClicked()
{
    QString message;
    if (!detectHotkeyConflicts(&message)) {
        if (m_conflictBanner) {
            m_conflictBanner->setText(message);
            m_conflictBanner->show();
        }
        return;
    }
    writeToConfig();
    for (HotkeyRow& row : m_hotkeyRows) {
        row.pending = QKeySequence();
        row.cleared = false;
    }
    // The host registers the hotkeys again on hotkeysChanged; the rows then
    // show what really happened.
    QTimer::singleShot(0, this, &SettingsPanel::refreshHotkeyStatus);
}

void SettingsPanel::onOkClicked()
{
    QString message;
    if (!detectHotkeyConflicts(&message)) {
        onApplyClicked();  // shows the banner, writes nothing
        return;
    }
    onApplyClicked();
    // A save folder Apply refused keeps the page open on its error.
    QString dir;
    if (m_saveDir && !normalizeSaveDir(m_saveDir->text(), &dir))
        return;
    Q_EMIT closeRequested();
}

void SettingsPanel::onCancelClicked()
{
    for (HotkeyRow& row : m_hotkeyRows) {
        row.pending = QKeySequence();
        row.cleared = false;
    }
    endHotkeyCapture();
    if (m_conflictBanner)
        m_conflictBanner->hide();
    loadFromConfig();
    Q_EMIT closeRequested();
}

}  // namespace tessary
