// The service editor's model list (suggested or fetched, with each model's
// limits as a tooltip) and the two limit fields with their source badges.
#include "ai/ui/aiservicedialog.h"

#include "ai/aispec.h"
#include "ai/ui/aiaccess.h"
#include "ai/ui/providerpicker.h"
#include "ui/button.h"
#include "ui/pill.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpressionValidator>

namespace tessary::aiaccess {

// Turns typed token counts into numbers, builds the two limit columns, and keeps the model list
// and the limit badges in step with the draft profile. parseTokens accepts commas and spaces as
// grouping, so "200,000" gives 200000, while empty text, zero and 4294967296 give no value.
// refreshLimits reads the draft again on each call and writes both columns, so both must be built
// before it runs. refreshModelChoices fills the list from ids, and revertModelChoices feeds it the
// preset's own.
std::optional<quint32> parseTokens(const QString& text)
{
    QString digits = text;
    digits.remove(QLatin1Char(','));
    digits.remove(QLatin1Char(' '));
    bool ok = false;
    const qulonglong v = digits.toULongLong(&ok, 10);
    if (!ok || v == 0 || v > 0xFFFFFFFFull)
        return std::nullopt;
    // The conversion itself tolerates a leading plus sign or a tab, so "+5" gets this far as 5 and
    // is turned down here.
    for (const QChar ch : digits) {
        if (!ch.isDigit())
            return std::nullopt;
    }
    return quint32(v);
}

// The column doubles as the index into the m_w arrays, where refreshLimits takes 0 as the context
// window and 1 as the maximum output, so only these two values fit.
void AiServiceDialog::buildLimitColumn(QGridLayout* grid, int column, const QString& caption)
{
    QWidget* parent = grid->parentWidget();
    auto* cap = new QLabel(caption, parent);
    cap->setObjectName(QStringLiteral("AiFieldHint"));
    cap->setWordWrap(true);
    grid->addWidget(cap, 0, column);
    auto* field = new QLineEdit(parent);
    field->setObjectName(QStringLiteral("AiMono"));
    field->setAccessibleName(caption);
    field->setValidator(m_tokenValidator);
    grid->addWidget(field, 1, column);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    auto* badge = new ui::Badge(QString(), ui::Tone::Neutral, parent);
    row->addWidget(badge);
    auto* hint = new QLabel(parent);
    hint->setObjectName(QStringLiteral("AiFieldHint"));
    hint->setWordWrap(true);
    hint->setTextFormat(Qt::RichText);
    row->addWidget(hint, 1);
    grid->addLayout(row, 2, column);
    m_w.limitField[column] = field;
    m_w.limitBadge[column] = badge;
    m_w.limitHint[column] = hint;
    connect(field, &QLineEdit::textEdited, this, [this] { refreshLimits(); });
    connect(hint, &QLabel::linkActivated, this, [this, field](const QString& link) {
        if (link != QLatin1String("clear"))
            return;
        // clear() does not emit textEdited, which reports typing only, so the refresh has to be
        // called by hand.
        field->clear();
        refreshLimits();
    });
}

void AiServiceDialog::refreshModelChoices(const QList<QString>& ids, bool fetched)
{
    const QString current = m_w.model->currentText();
    // Held to the end of the function, so listeners see neither the cleared list nor the restored
    // text as a change of model.
    const QSignalBlocker block(m_w.model);
    m_w.model->clear();
    for (const QString& id : ids) {
        m_w.model->addItem(QIcon(), id, id);
        const auto it = m_modelLimits.constFind(id);
        if (it != m_modelLimits.constEnd() && (it->contextWindow || it->maxOutput)) {
            const QString window = it->contextWindow ? shortTokens(*it->contextWindow) : QStringLiteral("?");
            const QString output = it->maxOutput ? shortTokens(*it->maxOutput) : QStringLiteral("?");
            m_w.model->setItemData(m_w.model->count() - 1, tr("窗口 %1 · 输出 %2").arg(window, output), Qt::ToolTipRole);
        }
    }
    // The first item added to an empty combo box becomes current and replaces the typed text, so
    // the text goes back in last.
    m_w.model->setEditText(current);
    m_w.revert->setVisible(fetched);
}

void AiServiceDialog::revertModelChoices()
{
    QList<QString> suggested;
    if (const aiprofile::Preset* p = aiprofile::Spec::instance().presetByKey(presetKey())) {
        for (const aiprofile::ModelOption& m : p->models)
            suggested << m.value;
    }
    refreshModelChoices(suggested, false);
}

void AiServiceDialog::refreshLimits()
{
    const AiProfile d = draft();
    const auto sources = aiLimitSources(d);
    const std::optional<aiprofile::TokenLimits> preset = aiPresetLimits(d);
    const std::optional<aiprofile::LimitSource> source[2] = {sources.first, sources.second};
    const std::optional<quint32> endpoint[2] = {d.endpointContextWindow, d.endpointMaxOutput};
    const std::optional<quint32> presetValue[2] = {preset ? preset->contextWindow : std::nullopt,
                                                   preset ? preset->maxOutput : std::nullopt};
    const QLocale locale;
    for (int i = 0; i < 2; ++i) {
        const std::optional<aiprofile::LimitSource> s = source[i];
        m_w.limitBadge[i]->setText(limitSourceText(s));
        m_w.limitBadge[i]->setTone(limitSourceTone(s));
        // The placeholder is chosen apart from the badge: with a typed value the badge names the
        // user, while the placeholder holds the value under it. An endpoint value of 200000 wins
        // over a preset of 128000.
        if (endpoint[i])
            m_w.limitField[i]->setPlaceholderText(tr("端点上报 %1").arg(locale.toString(*endpoint[i])));
        else if (presetValue[i])
            m_w.limitField[i]->setPlaceholderText(tr("预估 %1").arg(locale.toString(*presetValue[i])));
        else
            m_w.limitField[i]->setPlaceholderText(tr("未知"));
        QString hint;
        // An empty source equals none of the three, so it falls through to the per-column texts.
        // The link target must stay "clear", the word the handler in buildLimitColumn tests for.
        if (s == aiprofile::LimitSource::User)
            hint = QStringLiteral("<span><a href=\"clear\">%1</a> · %2</span>").arg(tr("清除"), tr("优先于端点与预置"));
        else if (s == aiprofile::LimitSource::Preset)
            hint = tr("留空即沿用；每次现查，不落库");
        else if (s == aiprofile::LimitSource::Endpoint)
            hint = tr("点「获取」时取得");
        else if (i == 0)
            hint = tr("照常发送，服务端报超长时再自动裁掉较早的历史");
        else
            hint = tr("对话时按默认 2048 封顶");
        m_w.limitHint[i]->setText(hint);
    }
}

}  // namespace tessary::aiaccess
