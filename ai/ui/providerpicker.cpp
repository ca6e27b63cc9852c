/*
 * Puts one provider preset on a button and offers the spec's chat presets in a popup to change it.
 * Opening empties the search field, refills the list and places the popup on the screen; an edit
 * of the field refills the list again. A click, an activation or Return passes a row's key to
 * choose(), which hides the popup, lets setPresetKey() resolve the key against the spec, and
 * signals if the key was not the one held. Preset rows carry their key as user data, and the lack
 * of one is how group headings are told apart.
 */
#include "ai/ui/providerpicker.h"

#include "ai/aiprofile.h"
#include "ai/aispec.h"
#include "ai/ui/aiaccess.h"
#include "ui/iconfactory.h"
#include "ui/palette.h"
#include "ui/pill.h"
#include "ui/qsstemplate.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace tessary::aiaccess {

namespace {

// An item widget does not size its row, so these two heights go into the size hints. openPopup()
// adds the hints up to find the popup's height.
constexpr int kGroupRowHeight = 24;
constexpr int kPresetRowHeight = 44;

// Looks for the needle, in any letter case, in the label, hint, key, base address and hosts. The
// caller trims the needle and skips this test when it is empty, since an empty string is contained
// in everything.
bool matches(const aiprofile::Preset& p, const QString& needle)
{
    auto has = [&needle](const QString& hay) { return hay.contains(needle, Qt::CaseInsensitive); };
    if (has(p.label) || has(p.hint) || has(p.key) || (p.baseUrl && has(*p.baseUrl)))
        return true;
    for (const QString& host : p.matchHosts) {
        if (has(host))
            return true;
    }
    return false;
}

}  // namespace

ProviderPicker::ProviderPicker(QWidget* parent) : QPushButton(parent)
{
    setObjectName(QStringLiteral("AiProviderPicker"));
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(34);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 8, 0);
    row->setSpacing(8);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("AiPickerText"));
    // The text, badge and arrow lie on top of the button; letting the mouse through them keeps the
    // whole face clickable.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_label, 1);
    m_badge = new ui::Badge(QString(), ui::Tone::Info, this);
    m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_badge, 0);
    m_chevron = new QLabel(this);
    m_chevron->setFixedSize(14, 14);
    m_chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_chevron->setProperty("iconKind", int(IconFactory::Kind::ChevronDown));
    row->addWidget(m_chevron, 0);

    m_popup = new QFrame(this, Qt::Popup);
    m_popup->setObjectName(QStringLiteral("AiPickerPopup"));
    auto* col = new QVBoxLayout(m_popup);
    col->setContentsMargins(6, 6, 6, 6);
    col->setSpacing(6);
    m_search = new QLineEdit(m_popup);
    m_search->setObjectName(QStringLiteral("AiPickerSearch"));
    m_search->setPlaceholderText(tr("搜索服务商（名称、地址片段都行）"));
    m_search->setClearButtonEnabled(true);
    col->addWidget(m_search, 0);
    m_list = new QListWidget(m_popup);
    m_list->setObjectName(QStringLiteral("AiPickerList"));
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setFrameShape(QFrame::NoFrame);
    col->addWidget(m_list, 1);
    auto* hint = new QLabel(tr("清单来自 ai-profile 规范 v%1 ·「未核实」= 照官方文档抄录，还没人用真密钥调通过")
                                .arg(aiprofile::Spec::instance().crateVersion),
                            m_popup);
    hint->setObjectName(QStringLiteral("AiFieldHint"));
    hint->setWordWrap(true);
    col->addWidget(hint, 0);

    connect(this, &QPushButton::clicked, this, &ProviderPicker::openPopup);
    // Also fires when openPopup() clears a field that still held text.
    connect(m_search, &QLineEdit::textChanged, this, &ProviderPicker::fillList);
    // Serves two signals that can both come from one click where the platform activates on a
    // single click. The second call then finds the key already held, so choose() announces nothing
    // twice. Rows without a key are ignored.
    auto pick = [this](QListWidgetItem* item) {
        const QString key = item ? item->data(Qt::UserRole).toString() : QString();
        if (!key.isEmpty())
            choose(key);
    };
    connect(m_list, &QListWidget::itemClicked, this, pick);
    connect(m_list, &QListWidget::itemActivated, this, pick);
    // Return takes the first preset listed, stepping over the heading above it. With no match
    // nothing happens and the popup stays open.
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        for (int i = 0; i < m_list->count(); ++i) {
            const QString key = m_list->item(i)->data(Qt::UserRole).toString();
            if (!key.isEmpty()) {
                choose(key);
                return;
            }
        }
    });

    ui::subscribeTheme(this, [this] { refreshTheme(); });
    refreshTheme();
    setPresetKey(QString());
}

QString ProviderPicker::labelTextForTesting() const
{
    return m_label->text();
}

// An empty key means nothing is chosen. A key the spec does not know, or one whose preset is not
// of the chat kind, falls back to the custom preset, so presetKey() may afterwards differ from the
// key passed in.
void ProviderPicker::setPresetKey(const QString& key)
{
    if (key.isEmpty()) {
        m_key.clear();
        m_label->setText(tr("选择服务商…"));
        // The style sheet selects on this property, and a changed value shows only after a new
        // polish; that is why refreshTheme() follows in both branches.
        m_label->setProperty("placeholder", true);
        m_badge->hide();
        setAccessibleName(tr("服务商：未选择"));
        refreshTheme();
        return;
    }
    m_label->setProperty("placeholder", false);
    m_badge->show();
    const aiprofile::Spec& spec = aiprofile::Spec::instance();
    const aiprofile::Preset* p = spec.presetByKey(key);
    if (!p || p->kind != QLatin1String("chat"))
        p = spec.presetByKey(aiprofile::kCustomPresetKey);
    QString provider;
    if (p) {
        m_key = p->key;
        m_label->setText(aiprofile::shownText(p->label));
        provider = aiProviderForPreset(*p);
    } else {
        // Reached when even the custom preset is absent: the key stays empty and the label says
        // that the data did not load.
        m_key.clear();
        m_label->setText(tr("（规范数据加载失败）"));
        provider = QStringLiteral("custom");
    }
    m_badge->setText(protocolText(provider));
    m_badge->setTone(protocolTone(provider));
    setAccessibleName(tr("服务商：%1").arg(m_label->text()));
    refreshTheme();
}

void ProviderPicker::choose(const QString& key)
{
    // Hidden before the signal goes out, so slots run with the popup already closed.
    m_popup->hide();
    // Picking the held preset again only redraws the button; listeners hear nothing.
    if (key == m_key) {
        setPresetKey(key);
        return;
    }
    setPresetKey(key);
    // Sends the key that was settled on, which is the custom one if setPresetKey() had to fall
    // back.
    Q_EMIT presetChosen(m_key);
}

// Rebuilds the list from nothing. A heading is added where the group differs from that of the last
// preset shown, so a group without matches gets none. This needs the spec to deliver the presets
// of one group side by side; a group split in two would get its heading twice.
void ProviderPicker::fillList(const QString& filter)
{
    m_list->clear();
    const QString needle = filter.trimmed();
    QString lastGroup;
    QListWidgetItem* select = nullptr;
    for (const aiprofile::Preset* p : aiprofile::Spec::instance().presetsOfKind(QStringLiteral("chat"))) {
        if (!needle.isEmpty() && !matches(*p, needle))
            continue;
        if (p->groupLabel != lastGroup) {
            lastGroup = p->groupLabel;
            auto* groupItem = new QListWidgetItem(m_list);
            // Without flags the heading can be neither selected nor reached with the arrow keys.
            groupItem->setFlags(Qt::NoItemFlags);
            groupItem->setSizeHint(QSize(0, kGroupRowHeight));
            auto* groupLabel = new QLabel(aiprofile::shownText(p->groupLabel));
            groupLabel->setObjectName(QStringLiteral("AiPickerGroup"));
            groupLabel->setContentsMargins(8, 6, 8, 0);
            m_list->setItemWidget(groupItem, groupLabel);
        }
        auto* item = new QListWidgetItem(m_list);
        item->setData(Qt::UserRole, p->key);
        // The item has no text of its own, as the visible words sit in the cell widget; this gives
        // screen readers a name for the row.
        item->setData(Qt::AccessibleTextRole, aiprofile::shownText(p->label));
        item->setSizeHint(QSize(0, kPresetRowHeight));
        auto* cell = new QWidget;
        // The name selects the highlighted style and is fixed when the row is built, so a change
        // of preset shows here at the next fill.
        cell->setObjectName(p->key == m_key ? QStringLiteral("AiPickerItemSel") : QStringLiteral("AiPickerItem"));
        // A plain QWidget paints no style sheet background without this attribute.
        cell->setAttribute(Qt::WA_StyledBackground);
        auto* row = new QHBoxLayout(cell);
        row->setContentsMargins(8, 4, 8, 4);
        row->setSpacing(8);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto* title = new QLabel(aiprofile::shownText(p->label), cell);
        title->setObjectName(QStringLiteral("AiPickerItemTitle"));
        texts->addWidget(title);
        auto* hint = new QLabel(aiprofile::shownText(p->hint), cell);
        hint->setObjectName(QStringLiteral("AiFieldHint"));
        hint->setToolTip(aiprofile::shownText(p->hint));
        texts->addWidget(hint);
        row->addLayout(texts, 1);
        QString tag;
        // Local is tested first, so a local preset shows that tag even if it also has a
        // verification date.
        if (p->isLocal)
            tag = tr("本地");
        else if (p->verifiedAt)
            tag = tr("✓ 实测 %1").arg(*p->verifiedAt);
        else
            tag = tr("未核实");
        auto* tagLabel = new QLabel(tag, cell);
        tagLabel->setObjectName(QStringLiteral("AiFieldHint"));
        row->addWidget(tagLabel, 0, Qt::AlignVCenter);
        m_list->setItemWidget(item, cell);
        if (p->key == m_key)
            select = item;
    }
    // Stays null when the filter leaves out the held preset; the list then has no row selected by
    // this code.
    if (select) {
        m_list->setCurrentItem(select);
        m_list->scrollToItem(select, QAbstractItemView::PositionAtCenter);
    }
}

// Fills the list before measuring, because the height depends on its rows, and places the popup
// before showing it.
void ProviderPicker::openPopup()
{
    m_search->clear();
    // Needed besides the clear above, which sends no change signal when the field was already
    // empty.
    fillList(QString());
    const int w = qMax(width(), 440);
    int rows = 0;
    for (int i = 0; i < m_list->count(); ++i)
        rows += m_list->item(i)->sizeHint().height();
    // Two headings and five presets make 2 × 24 + 5 × 44 = 268, so the popup is 358 high. A sixth
    // preset would make it 402, which is cut to 380, and the list scrolls.
    const int h = qMin(rows + 90, 380);
    const QPoint top = mapToGlobal(QPoint(0, 0));
    int x = top.x();
    int y = top.y() + height() + 2;
    // Null if the point below the button lies on no screen; the primary screen is used then.
    QScreen* screen = QGuiApplication::screenAt(QPoint(x, y));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect a = screen->availableGeometry();
        // Flips above the button if there is no room below. With the button at 900 and 34 high, a
        // popup of 380 would start at 936 and end at 1316; on a screen whose bottom is 1039 it
        // goes to 900 - 380 - 2 = 518.
        if (y + h > a.bottom())
            y = top.y() - h - 2;
        x = qMin(x, a.right() - w);
        // Done after the right edge, so on a screen narrower than the popup the left side stays in
        // view.
        x = qMax(x, a.left());
    }
    m_popup->setGeometry(x, y, w, h);
    m_popup->show();
    m_search->setFocus();
}

void ProviderPicker::refreshTheme()
{
    using ui::Role;
    auto hx = [](Role r) { return ui::hex(ui::c(r)); };
    m_chevron->setPixmap(IconFactory::make(IconFactory::Kind::ChevronDown, ui::c(Role::TextSecondary), 14).pixmap(14, 14));
    setStyleSheet(
        QStringLiteral("QPushButton#AiProviderPicker { background: %1; border: 1px solid %2; border-radius: 6px; text-align: left; }"
                       "QPushButton#AiProviderPicker:hover { border-color: %3; }"
                       "QPushButton#AiProviderPicker:focus { border-color: %4; }"
                       "QLabel#AiPickerText { color: %5; font-size: 13px; background: transparent; }"
                       "QLabel#AiPickerText[placeholder=\"true\"] { color: %6; }")
            .arg(hx(Role::SurfaceSunken), hx(Role::Border), ui::hex(ui::borderStrong()), hx(Role::BrandBright),
                 hx(Role::TextPrimary), hx(Role::TextDisabled)));
    // Makes the label's style look at the placeholder property again.
    m_label->style()->unpolish(m_label);
    m_label->style()->polish(m_label);
    const QString soft = ui::rgba(ui::c(Role::AccentSoft));
    m_popup->setStyleSheet(
        QStringLiteral("QFrame#AiPickerPopup { background: %1; border: 1px solid %2; border-radius: 8px; }"
                       "QLineEdit#AiPickerSearch { background: %3; color: %4; border: 1px solid %2; border-radius: 6px; padding: 5px 8px; }"
                       "QLineEdit#AiPickerSearch:focus { border-color: %5; }"
                       "QListWidget#AiPickerList { background: transparent; border: none; outline: none; }"
                       "QListWidget#AiPickerList::item { border-radius: 6px; }"
                       "QListWidget#AiPickerList::item:hover { background: %6; }"
                       "QListWidget#AiPickerList::item:selected { background: %7; color: %4; }"
                       "QWidget#AiPickerItemSel { background: %7; border-radius: 6px; }"
                       "QLabel#AiPickerGroup { color: %8; font-size: 11px; background: transparent; }"
                       "QLabel#AiPickerItemTitle { color: %4; font-size: 13px; background: transparent; }"
                       "QLabel#AiFieldHint { color: %8; font-size: 11px; background: transparent; }")
            .arg(hx(Role::SurfaceRaised), hx(Role::Border), hx(Role::SurfaceSunken), hx(Role::TextPrimary),
                 hx(Role::BrandBright), ui::rgba(ui::hoverOverlay()), soft, hx(Role::TextDisabled))
        + ui::scrollBarQss());
}

QStringList ProviderPicker::visibleKeysForTesting() const
{
    QStringList keys;
    for (int i = 0; i < m_list->count(); ++i) {
        const QString key = m_list->item(i)->data(Qt::UserRole).toString();
        if (!key.isEmpty())
            keys << key;
    }
    return keys;
}

// The text must be set after opening, since openPopup() clears the field. Setting it sends the
// same change signal as typing, which filters the list.
void ProviderPicker::openWithFilterForTesting(const QString& text)
{
    openPopup();
    m_search->setText(text);
}

}  // namespace tessary::aiaccess
