// The recording page's start box (disc, main button, hotkey chips, pause
// note) and the one-line status summary it hands to its owner.

#include "recording/recordpanel.h"

#include "core/pathdisplay.h"
#include "ui/button.h"
#include "ui/kbd.h"
#include "ui/switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace tessary {

namespace {

// The label has no parent until a layout takes it. Its 11 px font is set here and not left to the
// style sheet, because rebuildHotkeyRow() measures the label before it joins the panel, where the
// sheet would reach it. The sheet's rules select it by the name.
QLabel* chipCaption(const QString& text, const char* name)
{
    auto* label = new QLabel(text);
    label->setObjectName(QLatin1String(name));
    QFont f = label->font();
    f.setPixelSize(11);
    label->setFont(f);
    return label;
}

// takeAt() hands over the layout item but not its widget, so each is disposed of separately.
// Unparenting takes an old line off the panel at once, while deleteLater() leaves the deletion to
// the event loop. The chips go with the line that is their parent.
void clearChipLines(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
}

}  // namespace

// Creates the widgets that rebuildHotkeyRow() and refreshIcons() fill later; the disc and the
// pause icon have no picture until then. The equal stretches above and below keep the content
// centred.
QWidget* RecordPanel::buildStartBox()
{
    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("RecGoBox"));
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(16, 16, 16, 16);
    v->setSpacing(8);
    v->addStretch(1);

    m_disc = new QLabel(box);
    m_disc->setObjectName(QStringLiteral("RecDisc"));
    m_disc->setFixedSize(56, 56);
    m_disc->setAlignment(Qt::AlignCenter);
    v->addWidget(m_disc, 0, Qt::AlignHCenter);

    m_goButton = new ui::Button(tr("开始录制"), ui::Button::Variant::DangerSolid, box);
    m_goButton->setSizeVariant(ui::Button::SizeVariant::Large);
    m_goButton->setAccessibleName(tr("开始录制"));
    connect(m_goButton, &QPushButton::clicked, this, [this] {
        // Read at each click, so one button serves both ways. It only asks: m_recording is not
        // changed here. With nothing selected the index is -1 and becomes 0, so the cast gets a
        // value from 0 to 2.
        if (m_recording)
            Q_EMIT stopRecordingRequested();
        else
            Q_EMIT startRecordingRequested(Scope(std::clamp(m_scope ? m_scope->currentIndex() : 0, 0, 2)));
    });
    v->addWidget(m_goButton);

    auto* keys = new QWidget(box);
    auto* keysLayout = new QVBoxLayout(keys);
    keysLayout->setContentsMargins(0, 0, 0, 0);
    keysLayout->setSpacing(2);
    // The chip lines have a container of their own, so rebuildHotkeyRow() can empty its layout
    // without taking out the hint.
    m_keyLines = new QWidget(keys);
    m_keyLines->setObjectName(QStringLiteral("RecGoKeys"));
    m_keyLinesLayout = new QVBoxLayout(m_keyLines);
    m_keyLinesLayout->setContentsMargins(0, 0, 0, 0);
    m_keyLinesLayout->setSpacing(2);
    keysLayout->addWidget(m_keyLines, 0, Qt::AlignHCenter);
    m_goHint = new QLabel(keys);
    m_goHint->setObjectName(QStringLiteral("RecGoHint"));
    m_goHint->setAlignment(Qt::AlignCenter);
    m_goHint->setWordWrap(true);
    keysLayout->addWidget(m_goHint);
    v->addWidget(keys);

    auto* pause = new QWidget(box);
    pause->setObjectName(QStringLiteral("RecGoPause"));
    auto* ph = new QHBoxLayout(pause);
    ph->setContentsMargins(0, 0, 0, 0);
    ph->setSpacing(4);
    m_pauseIcon = new QLabel(pause);
    m_pauseIcon->setObjectName(QStringLiteral("RecGoPauseIcon"));
    m_pauseIcon->setFixedSize(12, 12);
    ph->addWidget(m_pauseIcon);
    ph->addWidget(chipCaption(tr("录制中可暂停 / 继续"), "RecGoPauseText"));
    v->addWidget(pause, 0, Qt::AlignHCenter);
    // The design width, unless a line that does not wrap (the pause line in
    // a longer language) needs more: the layout's minimum, border included,
    // then raises it.
    box->setMaximumWidth(v->contentsMargins().left() + v->contentsMargins().right() + kChipLineWidth);
    v->setSizeConstraint(QLayout::SetMinimumSize);
    v->addStretch(1);
    return box;
}

void RecordPanel::rebuildHotkeyRow()
{
    if (!m_keyLines || !m_keyLinesLayout || !m_goHint)
        return;
    // Cleared before the held test, so a hotkey that is no longer held leaves no chips behind.
    clearChipLines(m_keyLinesLayout);
    // The keys are shown only while the hotkey service holds them.
    const bool held = ui::globalKeyHeld(m_hotkey);
    m_keyLines->setVisible(held);
    // Global hotkeys are not registered on this desktop, and the recording
    // hotkey never stops a recording anywhere: the hint says how to stop.
    m_goHint->setText(m_hotkey.isEmpty() ? QString()
                                         : tr("这个桌面平台不注册全局热键；录制中用上面的按钮或录制控制条停止"));
    if (!held)
        return;

    // The widgets of a group stay on one line. For the keys Ctrl, Alt and R the groups are the
    // caption, Ctrl with its plus, Alt with its plus, and R alone, so no line begins with a plus.
    QList<QList<QWidget*>> groups;
    groups.append({chipCaption(tr("全局热键"), "RecGoKeysLabel")});
    const QStringList keys = splitHotkey(m_hotkey);
    for (int i = 0; i < keys.size(); ++i) {
        auto* chip = new ui::Kbd(keys.at(i));
        QList<QWidget*> group{chip};
        if (i + 1 < keys.size())
            group.append(chipCaption(QStringLiteral("+"), "RecGoKeysPlus"));
        groups.append(group);
    }

    QHBoxLayout* line = nullptr;
    int lineWidth = 0;
    for (int g = 0; g < groups.size(); ++g) {
        int width = 0;
        for (QWidget* w : groups.at(g))
            width += w->sizeHint().width();
        // The gap parts the caption from the first key and is dropped when that key opens a new
        // line.
        const int gap = g == 1 ? 4 : 0;
        // Lines are filled greedily. If the limit were 140 and the groups 48, 40, 36 and 20 px
        // wide, the line would grow from 48 to 92 (gap included) and 128; 148 is too much, so the
        // last group opens a second line. A group wider than the limit is not split.
        if (!line || lineWidth + gap + width > kChipLineWidth) {
            auto* lineWidget = new QWidget(m_keyLines);
            line = new QHBoxLayout(lineWidget);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(0);
            m_keyLinesLayout->addWidget(lineWidget, 0, Qt::AlignHCenter);
            lineWidth = width;
        } else {
            if (gap == 4)
                line->addSpacing(4);
            lineWidth += gap + width;
        }
        for (QWidget* w : groups.at(g))
            line->addWidget(w);
    }
}

// Unset pieces are left out, so the join leaves no stray separator. The hotkey row is rebuilt each
// time because whether the key is held can change without the key itself changing.
void RecordPanel::refreshStatus()
{
    QStringList pieces;
    pieces << (m_recording ? tr("正在录制") : tr("未在录制"));
    if (!m_gifskiFound)
        pieces << tr("未找到 gifski：GIF 用内置编码器录制（画质较低），录完不弹裁剪框");
    else if (!m_gifskiVersion.isEmpty())
        pieces << tr("gifski %1 可用").arg(m_gifskiVersion);
    else
        pieces << tr("gifski 可用（版本读不出来）");
    if (!m_lastRecording.isEmpty())
        pieces << tr("上次：%1").arg(m_lastRecording);
    if (!m_outputDir.isEmpty())
        pieces << pathdisplay::forDisplay(m_outputDir);
    // Wide spaces around the dot in Chinese, plain ones in English.
    m_summary = pieces.join(tr("　·　"));
    Q_EMIT summaryChanged(m_summary);
    rebuildHotkeyRow();
}

}  // namespace tessary
