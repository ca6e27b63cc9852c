// The chat window's welcome view (logo, key banner, six ready-made
// requests that fill the input and send nothing) and the fixed exchange the
// rendering probes show.

#include "ai/ui/aichatdialog.h"

#include "ai/ui/turncard.h"
#include "ui/controlid.h"
#include "ui/iconfactory.h"
#include "ui/palette.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace tessary {

namespace {

using Kind = IconFactory::Kind;
using ui::Role;

// The label and title become the two lines on a card; the request is its tool tip and the text put
// into the input field.
struct Suggestion {
    QString label;
    QString title;
    QString request;
};

// Paints a 64 by 64 logical pixel disc in a translucent brand colour with the sparkle icon in its
// middle.
QPixmap welcomeLogo()
{
    const qreal dpr = qApp->devicePixelRatio();
    // The pixmap is allocated in device pixels and then told its ratio, so the drawing below can
    // use logical coordinates and stay sharp. At a ratio of 1.5 it is 96 by 96 device pixels,
    // still 64 by 64 for the painter.
    QPixmap pixmap(int(std::lround(64 * dpr)), int(std::lround(64 * dpr)));
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QColor disc = ui::c(Role::BrandPrimary);
    disc.setAlpha(55);
    p.setPen(Qt::NoPen);
    p.setBrush(disc);
    p.drawEllipse(QRect(0, 0, 64, 64));
    // A 32 pixel icon at offset 16 leaves 16 pixels on each side of the 64 pixel disc.
    p.drawPixmap(16, 16, IconFactory::make(Kind::Sparkles, ui::c(Role::BrandPrimary), 32).pixmap(32, 32));
    return pixmap;
}

// Empties the layout together with the widgets placed directly in it. Taking index 0 until it
// returns null avoids skipping entries as the rest move down.
void takeAllItems(QVBoxLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            // Deletion is put off to the event loop, because the call may come from a signal of
            // one of these widgets. Until then the detached widget is no longer a child of the
            // column.
            w->deleteLater();
        }
        // takeAt hands the item over to the caller, and deleting a widget item does not delete its
        // widget, so both need their own release.
        delete item;
    }
}

// Builds one tool step for the probe exchange. The id and tool name must be plain Latin-1, while
// args is read as UTF-8 because one of the samples holds a Chinese window name.
AiToolStep probeStep(const char* id, const char* tool, const char* args, const QString& result,
                     AiToolStep::State state, qint64 ms)
{
    AiToolStep step;
    step.id = QString::fromLatin1(id);
    step.name = QString::fromLatin1(tool);
    step.args = QString::fromUtf8(args);
    step.result = result;
    step.state = state;
    step.ms = ms;
    return step;
}

}  // namespace

void AiChatDialog::renderEmptyState()
{
    takeAllItems(m_messageLayout);
    // Reset by hand: the old card is only scheduled for deletion, so the QPointer would go on
    // naming a detached card until the event loop runs.
    m_currentCard = nullptr;

    auto* view = new QWidget(m_messageColumn);
    auto* v = new QVBoxLayout(view);
    v->setContentsMargins(0, 8, 0, 8);
    v->setSpacing(8);
    v->setAlignment(Qt::AlignCenter);

    auto* logo = new QLabel(view);
    logo->setPixmap(welcomeLogo());
    logo->setAlignment(Qt::AlignHCenter);
    v->addWidget(logo, 0, Qt::AlignHCenter);

    auto* title = new QLabel(tr("我能帮你操作这台电脑"), view);
    title->setObjectName(QStringLiteral("EmptyTitle"));
    title->setAlignment(Qt::AlignHCenter);
    v->addWidget(title);

    auto* banner = new QFrame(view);
    banner->setObjectName(QStringLiteral("PermBanner"));
    banner->setAttribute(Qt::WA_StyledBackground);
    auto* b = new QHBoxLayout(banner);
    b->setContentsMargins(12, 6, 8, 6);
    b->setSpacing(8);
    auto* icon = new QLabel(banner);
    icon->setObjectName(QStringLiteral("PermIcon"));
    // The icon kind and size are stored on the label so that refreshPaintedChildren can paint it
    // again in the new warning colour after a theme change. It finds the label by its object name,
    // and skips it if either property is absent.
    icon->setProperty("tvWarnIconKind", int(Kind::Key));
    icon->setProperty("tvWarnIconPx", 16);
    icon->setPixmap(IconFactory::make(Kind::Key, ui::c(Role::Warning), 16).pixmap(16, 16));
    b->addWidget(icon);
    auto* text = new QLabel(tr("还没配置 API Key —— 现在发消息只会收到一条报错。"), banner);
    text->setObjectName(QStringLiteral("PermText"));
    // Wraps in a narrow chat column rather than push its button out of sight.
    text->setWordWrap(true);
    b->addWidget(text, 1);
    auto* go = new QPushButton(tr("去配置"), banner);
    go->setObjectName(QStringLiteral("PermAllow"));
    ui::setControlId(go, QStringLiteral("ai-key-hint-go"));
    go->setAccessibleDescription(tr("打开 AI 设置，填上服务的 API Key"));
    go->setCursor(Qt::PointingHandCursor);
    connect(go, &QPushButton::clicked, this, &AiChatDialog::aiConfigRequested);
    b->addWidget(go);
    v->addWidget(banner);
    m_keyHintLabel = banner;

    auto* sub = new QLabel(tr("截图标注、识别文字、打开程序、操作软件窗口 —— 说一句就行"), view);
    sub->setObjectName(QStringLiteral("EmptySub"));
    sub->setAlignment(Qt::AlignHCenter);
    v->addWidget(sub);

    auto* cards = new QWidget(view);
    cards->setMaximumWidth(560);
    auto* grid = new QGridLayout(cards);
    grid->setContentsMargins(0, 12, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    // The count of 6 appears here and in the loop below; change both together when adding a card.
    const auto suggestions = std::make_unique<Suggestion[]>(6);
    suggestions[0] = {tr("截图标注"), tr("截图并圈重点"), tr("帮我截一张图，并圈出其中的重点")};
    suggestions[1] = {tr("打开程序"), tr("启动应用/网址"), tr("打开浏览器并访问百度")};
    suggestions[2] = {tr("操作软件"), tr("找人并发消息"), tr("在 QQ 里找到我的好友，给他发一句\"你好\"")};
    suggestions[3] = {tr("识别文字"), tr("屏幕 OCR"), tr("识别当前屏幕上的文字内容（OCR）")};
    suggestions[4] = {tr("翻译内容"), tr("截图翻译"), tr("把这张截图里的文字翻译成中文")};
    suggestions[5] = {tr("总结要点"), tr("提炼关键信息"), tr("用 3-5 条要点总结这张截图的关键信息")};
    for (int i = 0; i < 6; ++i) {
        const Suggestion& s = suggestions[i];
        auto* card = new QPushButton(s.label + QLatin1Char('\n') + s.title, cards);
        card->setObjectName(QStringLiteral("SuggestionCard"));
        card->setCursor(Qt::PointingHandCursor);
        card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        card->setToolTip(s.request);
        // Carries the full request, which lets a single slot serve the six cards.
        // onSuggestionClicked reads it back by this property name.
        card->setProperty("suggestion", s.request);
        connect(card, &QPushButton::clicked, this, &AiChatDialog::onSuggestionClicked);
        // Fills two columns row by row: card 3 lands in row 1, column 1, and card 4 in row 2,
        // column 0.
        grid->addWidget(card, i / 2, i % 2);
    }
    // As wide as it may be (up to its maximum) and centred, narrower in a
    // narrow column: the cards shrink with it instead of running past it.
    auto* centre = new QHBoxLayout;
    centre->addStretch(1);
    // With factors 1, 100 and 1 the cards take nearly the whole width until they reach 560 pixels.
    // In a view 800 wide the remaining 240 go to the two side stretches, about 120 each.
    centre->addWidget(cards, 100);
    centre->addStretch(1);
    v->addLayout(centre);
    refreshKeyHint();

    // Spare height is shared 3 to 4, which puts the view a little above the middle: of 70 free
    // pixels, 30 go above and 40 below. Indexes 0 and 1 are valid because the layout was emptied
    // at the start.
    m_messageLayout->insertStretch(0, 3);
    m_messageLayout->insertWidget(1, view);
    m_messageLayout->addStretch(4);
    m_emptyState = view;
}

void AiChatDialog::onSuggestionClicked()
{
    // sender() is set only while a signal is being delivered, so calling this slot directly does
    // nothing.
    auto* card = qobject_cast<QPushButton*>(sender());
    if (!card || !m_input)
        return;
    // Replaces whatever draft is in the field.
    m_input->setPlainText(card->property("suggestion").toString());
    m_input->setFocus(Qt::OtherFocusReason);
    QTextCursor cursor = m_input->textCursor();
    // Setting the text leaves the cursor at the start; moving it to the end lets the user carry on
    // typing after the request.
    cursor.movePosition(QTextCursor::End);
    m_input->setTextCursor(cursor);
    // Needed here because the event filter refreshes the button after key presses, and this text
    // arrived without one.
    refreshSendEnabled();
}

// Shows a finished turn without a session or a request. The four rounds differ on purpose in
// shape: text with one step, two steps without text, text with a refused step, and a closing text
// with a Markdown rule and no step.
void AiChatDialog::buildProbeStateForDump()
{
    if (m_emptyState)
        clearMessageColumn();
    appendUserBubble(QStringLiteral("[dump] 把设置里的「启动时检查更新」关掉"), QPixmap());

    AiTurnRecord record;
    record.end = AiTurnEnd::Completed;
    record.model = QStringLiteral("claude-opus-4-8");
    record.ms = 11200;
    record.inputTokens = 14600;
    record.outputTokens = 720;
    AiTurnRound r1;
    r1.text = QStringLiteral("先找到设置窗口。");
    r1.steps << probeStep("t1", "list_visible_windows", "{}", QStringLiteral("9 个窗口，命中「Tessary 设置」"),
                          AiToolStep::State::Ok, 38);
    AiTurnRound r2;
    r2.steps << probeStep("t2", "list_ui_elements", R"({"window":"Tessary 设置"})",
                          QStringLiteral("142 个元素 · 找到 e87"), AiToolStep::State::Ok, 640)
             << probeStep("t3", "click_element_by_id", R"({"element_id":"e87"})",
                          QStringLiteral("[blocked] 目标 e87 被同窗口浮层覆盖"), AiToolStep::State::Error, 90);
    AiTurnRound r3;
    r3.text = QStringLiteral("被弹层挡住了，关掉再点。");
    AiToolStep denied = probeStep("t4", "click_element_by_id", R"({"element_id":"e87"})",
                                  QStringLiteral("Automation is not armed."), AiToolStep::State::Denied, 3);
    // The helper has no parameter for the gate, so it is set here, and before the step is
    // appended, since the list stores a copy.
    denied.gate = QStringLiteral("automation");
    r3.steps << denied;
    AiTurnRound r4;
    r4.text = QStringLiteral("还没有操作电脑的许可，授权后我接着点。\n\n---\n\n也可以自己去 设置 · 通用 里取消勾选。");
    record.rounds = {r1, r2, r3, r4};

    TurnCard* card = appendTurnCard(QStringLiteral("[dump] 把设置里的「启动时检查更新」关掉"));
    card->setRecord(record);
    card->setProcessExpanded(true);
}

}  // namespace tessary
