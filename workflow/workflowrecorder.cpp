/*
 * Gathers tool calls into an in-memory list of steps while a take runs, and hands that list to
 * WorkflowStore when the take is stopped. start empties the list and sets m_recording, which
 * noteCall, cancel and stopAndSave test first, so outside a take they change nothing. A reported
 * call has to pass three filters in turn, its success, its tool name and the element it acted on,
 * before it is appended and announced through stepRecorded. endTake clears the state for both
 * cancel and stopAndSave, which emit recordingChanged(false) after it.
 */
#include "workflow/workflowrecorder.h"

#include "core/logging.h"
#include "platform/uia.h"
#include "workflow/workflowstore.h"

#include <QDateTime>
#include <QRect>

namespace tessary {

namespace {

const QSet<QString>& neverRecordTools()
{
    static const QSet<QString> s{QStringLiteral("workflow_record_start"),
                                 QStringLiteral("workflow_record_stop"), QStringLiteral("workflow_run")};
    return s;
}

const QSet<QString>& recordableReadonlyTools()
{
    static const QSet<QString> s{QStringLiteral("wait_for_ui_idle"), QStringLiteral("list_ui_elements"),
                                 QStringLiteral("element_from_point"), QStringLiteral("activate_window")};
    return s;
}

// Matches the start of the name, so one entry admits a whole family: "click" lets
// click_element_by_id through. A new tool whose name begins with one of these is therefore
// recorded without a change here, unless neverRecordTools lists it.
bool hasRecordablePrefix(const QString& tool)
{
    static const char* const kPrefixes[] = {
        "click",         "type",          "scroll",         "drag",
        "press_key",     "mouse_move",    "window_control", "select_text",
        "dismiss_dialog", "handle_file_dialog", "launch_app", "clipboard_set",
        "background_"};
    for (const char* p : kPrefixes) {
        if (tool.startsWith(QLatin1String(p)))
            return true;
    }
    return false;
}

QString textOf(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

// A name for a take that nobody named, in the user's language, made unique
// among the stored ones so that two takes saved within the same second both
// keep their steps.
QString timeMadeName()
{
    const QString base =
        WorkflowRecorder::tr("录制 %1").arg(QDateTime::currentDateTime().toString(QStringLiteral("MM-dd HH:mm:ss")));
    WorkflowStore& store = WorkflowStore::instance();
    if (!store.findByName(base))
        return base;
    // Counting starts at 2, so the second take of one second gets the base name followed by "
    // (2)". If 2 to 999 are all taken, the base name is returned although it is in use, and the
    // table's UNIQUE name makes the save fail.
    for (int n = 2; n < 1000; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)").arg(base).arg(n);
        if (!store.findByName(candidate))
            return candidate;
    }
    return base;
}

}  // namespace

bool WorkflowRecorder::isElementIdTool(const QString& tool)
{
    return tool == QLatin1String("click_element_by_id") || tool == QLatin1String("type_into_element") ||
           tool == QLatin1String("get_element_state") || tool == QLatin1String("scroll_element_into_view");
}

bool WorkflowRecorder::shouldRecord(const QString& tool)
{
    // The refusal list is tested first so that it wins over both the read-only list and the
    // prefixes.
    if (tool.isEmpty() || neverRecordTools().contains(tool))
        return false;
    if (recordableReadonlyTools().contains(tool))
        return true;
    return hasRecordablePrefix(tool);
}

QJsonObject WorkflowRecorder::enrichArgs(const QString& tool, const QJsonObject& arguments)
{
    QJsonObject out = arguments;
    if (!isElementIdTool(tool))
        return out;
    const QString id = textOf(arguments, "id");
    if (id.isEmpty())
        return out;
    QRect rect;
    quint64 hwnd = 0;
    QString name;
    // The name is added beside the id under its own key. When the lookup fails or the element has
    // no name, the arguments stay as they came and the step is still recorded.
    if (uia::elementBriefById(id, &rect, &hwnd, &name) && !name.isEmpty())
        out.insert(QStringLiteral("_elementName"), name);
    return out;
}

// Compares up to three names exactly, case included: the one reported with the call, the one
// enrichArgs stored, and the "text" argument. Tools that don't begin with "click" are let through,
// so typing into a registered control counts as a step.
bool WorkflowRecorder::targetsControlElement(const QString& tool, const QJsonObject& arguments,
                                             const QSet<QString>& controlNames,
                                             const QString& actedElementName)
{
    if (controlNames.isEmpty() || !tool.startsWith(QLatin1String("click")))
        return false;
    if (!actedElementName.isEmpty() && controlNames.contains(actedElementName))
        return true;
    const QString remembered = textOf(arguments, "_elementName");
    if (!remembered.isEmpty() && controlNames.contains(remembered))
        return true;
    const QString text = textOf(arguments, "text");
    return !text.isEmpty() && controlNames.contains(text);
}

void WorkflowRecorder::start(const QString& name, Initiator initiator)
{
    // Starting during a running take discards the steps gathered so far, with no
    // recordingChanged(false) in between.
    m_steps.clear();
    m_name = name;
    m_initiator = initiator;
    m_recording = true;
    qCInfo(txService).noquote() << "Workflow 录制开始 ·" << (name.isEmpty() ? QStringLiteral("(未命名)") : name)
                                << "· 发起方 =" << (initiator == Initiator::User ? QStringLiteral("用户") : QStringLiteral("AI"));
    emit recordingChanged(true);
    emit stepRecorded(0);
}

void WorkflowRecorder::endTake()
{
    m_recording = false;
    m_steps.clear();
    m_name.clear();
}

void WorkflowRecorder::cancel()
{
    if (!m_recording)
        return;
    // Counted before endTake, which empties the list.
    const int dropped = stepCount();
    endTake();
    qCInfo(txService) << "Workflow 录制已取消 · 丢弃" << dropped << "步";
    emit recordingChanged(false);
}

qint64 WorkflowRecorder::stopAndSave(const QString& name, const QString& description)
{
    if (!m_recording)
        return -1;
    if (m_steps.isEmpty()) {
        endTake();
        qCInfo(txService).noquote() << "Workflow 录制结束 · 没录到任何步骤,不落库";
        emit recordingChanged(false);
        return -1;
    }
    QString chosen = name.trimmed();
    if (chosen.isEmpty())
        chosen = m_name.trimmed();
    if (chosen.isEmpty())
        chosen = timeMadeName();

    WorkflowRecord record;
    record.name = chosen;
    record.description = description;
    record.steps = m_steps;
    // The record holds a copy of m_steps and endTake has not run yet, so returning here leaves the
    // take recording with its steps intact.
    if (!WorkflowStore::instance().save(record)) {
        qCWarning(txService).noquote() << "Workflow 录制结果落库失败(重名?)·" << chosen
                                       << "· 录制继续,可换个名字再存";
        return -1;
    }
    const int count = stepCount();
    endTake();
    qCInfo(txService).noquote() << "Workflow 已保存 · id =" << record.id << chosen << count << "步";
    emit recordingChanged(false);
    return record.id;
}

void WorkflowRecorder::noteCall(const QString& tool, const QJsonObject& arguments, bool ok,
                                const QString& actedElementName)
{
    if (!m_recording || !ok || !shouldRecord(tool))
        return;
    WorkflowStep step;
    step.tool = tool;
    // Enriched before the control check, because that check also reads "_elementName" from these
    // arguments.
    step.args = enrichArgs(tool, arguments);
    if (targetsControlElement(tool, step.args, controlElementNames(), actedElementName)) {
        qCDebug(txService).noquote() << "Workflow 录制 · 跳过(点的是录制器自己的控件)·" << tool << "· 目标 ="
                                     << actedElementName;
        return;
    }
    m_steps.append(step);
    qCDebug(txService).noquote() << "Workflow 录制 · 第" << m_steps.size() << "步 ·" << tool;
    emit stepRecorded(stepCount());
}

void WorkflowRecorder::setControlElementName(const QString& slotKey, const QString& name)
{
    // An empty name frees the slot; otherwise the new name replaces the slot's old one, so a
    // renamed control leaves no stale entry behind.
    if (name.isEmpty())
        m_controls.remove(slotKey);
    else
        m_controls.insert(slotKey, name);
}

QSet<QString> WorkflowRecorder::controlElementNames() const
{
    QSet<QString> names;
    for (auto it = m_controls.cbegin(); it != m_controls.cend(); ++it)
        names.insert(it.value());
    return names;
}

}  // namespace tessary
