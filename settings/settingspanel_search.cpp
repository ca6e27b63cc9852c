// Settings search: every labelled form row of every tab, a completer over
// them, and the reveal that scrolls a row into view and lights it for 2 s.

#include "settings/settingspanel.h"

#include "core/interfacelanguage.h"
#include "settings/settingstab.h"
#include "ui/formrow.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTimer>
#include <QTranslator>

namespace tessary {

namespace {

// The English of a text as written by the widget that holds it: tr() took it
// in the context of one of the row's own classes or of a widget around it.
QString englishOf(const QTranslator& english, const QObject* row, const QString& text)
{
    // With no English loaded, every entry keeps an empty English part and the search still matches
    // labels and hints.
    if (text.isEmpty() || english.isEmpty())
        return {};
    for (const QObject* o = row; o; o = o->parent()) {
        // The class name serves as the translation context. A context without this text gives an
        // empty result, so the walk moves on to the parent, and the nearest match wins.
        const QString found = english.translate(o->metaObject()->className(), text.toUtf8().constData());
        if (!found.isEmpty())
            return found;
    }
    return {};
}

}  // namespace

// Collects the entries anew on each call, but creates the model, the completer and their
// connections only once. The model items store positions in m_searchEntries, so the model has to
// be refilled whenever that list is rebuilt; the last call here does it.
void SettingsPanel::buildSearchIndex()
{
    // Loaded once per process and only queried, never installed, so the language of the interface
    // is not affected.
    static QTranslator s_english;
    static const bool s_loaded = s_english.load(QLatin1String(interfacelanguage::kEnglishTranslation));
    Q_UNUSED(s_loaded);
    m_searchEntries.clear();
    for (int tab = 0; tab < m_tabs.size(); ++tab) {
        for (ui::FormRow* row : m_tabs.at(tab)->searchRows()) {
            const QString label = row->labelText().trimmed();
            if (label.isEmpty())
                continue;
            const QString hint = row->hintText().trimmed();
            const QString english =
                QStringList{englishOf(s_english, row, label), englishOf(s_english, row, hint)}.join(QLatin1Char(' '));
            m_searchEntries.append({tab, row, label, hint, english.trimmed()});
        }
    }
    if (!m_searchModel) {
        m_searchModel = new QStandardItemModel(this);
        m_completer = new QCompleter(m_searchModel, this);
        m_completer->setCaseSensitivity(Qt::CaseInsensitive);
        m_completer->setFilterMode(Qt::MatchContains);
        // onSearchEdited has already chosen the rows. Filtering again by the visible text would
        // drop hits found only through a hint or the English text.
        m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
        if (m_search) {
            m_search->setCompleter(m_completer);
            connect(m_completer, qOverload<const QModelIndex&>(&QCompleter::activated), this,
                    [this](const QModelIndex& index) {
                        const int entry = index.data(Qt::UserRole).toInt();
                        revealSearchEntry(entry);
                        // The completer still writes the chosen text into the line edit after this
                        // signal, so clearing at once would be undone.
                        QTimer::singleShot(0, m_search, &QLineEdit::clear);
                    });
            connect(m_search, &QLineEdit::returnPressed, this, [this] {
                if (m_completer->popup() && m_completer->popup()->isVisible())
                    return;  // the popup's own activation handles it
                if (m_searchModel->rowCount() == 0)
                    return;
                // Enter without an open popup takes the first row. With hits 3 and 7, row 0
                // carries 3, and entry 3 is revealed.
                revealSearchEntry(m_searchModel->item(0)->data(Qt::UserRole).toInt());
                m_search->clear();
            });
        }
    }
    QList<int> all;
    for (int i = 0; i < m_searchEntries.size(); ++i)
        all << i;
    fillSearchModel(all);
}

void SettingsPanel::fillSearchModel(const QList<int>& entries)
{
    if (!m_searchModel)
        return;
    // Clearing deletes the old items, which the model owns since appendRow.
    m_searchModel->clear();
    for (int i : entries) {
        const SearchEntry& e = m_searchEntries.at(i);
        auto* item = new QStandardItem(
            QStringLiteral("%1 › %2").arg(tr(tabSpecs().at(e.tab).title), e.label));
        item->setData(i, Qt::UserRole);
        item->setToolTip(e.hint);
        item->setEditable(false);
        m_searchModel->appendRow(item);
    }
}

// A blank query gives no hits: the model is emptied, no popup opens, and Enter has nothing to
// reveal.
void SettingsPanel::onSearchEdited(const QString& text)
{
    const QString query = text.trimmed();
    QList<int> hits;
    if (!query.isEmpty()) {
        for (int i = 0; i < m_searchEntries.size(); ++i) {
            const SearchEntry& e = m_searchEntries.at(i);
            if (e.label.contains(query, Qt::CaseInsensitive) || e.hint.contains(query, Qt::CaseInsensitive) ||
                e.english.contains(query, Qt::CaseInsensitive))
                hits << i;
        }
    }
    fillSearchModel(hits);
    if (m_completer && !hits.isEmpty())
        m_completer->complete();
}

void SettingsPanel::revealSearchEntry(int index)
{
    if (index < 0 || index >= m_searchEntries.size())
        return;
    // A copy: showing the tab may rebuild the index.
    const SearchEntry e = m_searchEntries.at(index);
    if (!e.row)
        return;
    showTab(Tab(e.tab));
    // A second reveal within the two seconds must put out the earlier row here, because the timer
    // only knows the latest one.
    if (m_highlightedRow && m_highlightedRow != e.row)
        m_highlightedRow->setHighlighted(false);
    m_highlightedRow = e.row;
    e.row->setHighlighted(true);
    QPointer<ui::FormRow> row = e.row;
    // Scrolling waits for the event loop so that a page just shown can be laid out first. The row
    // may be deleted meanwhile, hence the guarded pointer.
    QTimer::singleShot(0, this, [this, row] {
        if (!row || !m_stack)
            return;
        // Keeps a vertical margin of 60 pixels around the row.
        if (auto* area = qobject_cast<QScrollArea*>(m_stack->currentWidget()))
            area->ensureWidgetVisible(row, 0, 60);
    });
    if (!m_highlightTimer) {
        m_highlightTimer = new QTimer(this);
        m_highlightTimer->setSingleShot(true);
        connect(m_highlightTimer, &QTimer::timeout, this, [this] {
            if (m_highlightedRow)
                m_highlightedRow->setHighlighted(false);
            m_highlightedRow.clear();
        });
    }
    // Starting a running timer restarts it: a reveal 1.5 s after the first keeps its row lit until
    // 3.5 s.
    m_highlightTimer->start(2000);
}

}  // namespace tessary
