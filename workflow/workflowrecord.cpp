/*
 * Converts steps and workflows to JSON and back. Writing leaves out step options that are at their
 * defaults, and reading turns missing or mistyped values into those defaults instead of reporting
 * an error. A workflow converts its steps one by one through the step's own pair of methods, so
 * both levels follow the same rules.
 */
#include "workflow/workflowrecord.h"

#include <QJsonArray>

#include <cmath>

namespace tessary {

namespace {

// A whole JSON number, else 0; then clamped into [0, maxValue].
int wholeNumberIn(const QJsonValue& value, int maxValue)
{
    if (!value.isDouble())
        return 0;
    const double d = value.toDouble();
    // Fractions and negative numbers are dropped, not rounded: 1.5 and -3 both give 0.
    if (!std::isfinite(d) || std::floor(d) != d || d <= 0)
        return 0;
    // Compared as a double before the cast, since converting a number too large for int is
    // undefined. A delay of 999999 becomes 300000.
    return d >= maxValue ? maxValue : int(d);
}

}  // namespace

QJsonObject WorkflowStep::toJson() const
{
    QJsonObject o{{QStringLiteral("tool"), tool}, {QStringLiteral("args"), args}};
    if (delayMs > 0)
        o.insert(QStringLiteral("delayMs"), delayMs);
    if (retry > 0)
        o.insert(QStringLiteral("retry"), retry);
    // The value means nothing without a kind, so the two are written together or not at all.
    if (!assertKind.isEmpty()) {
        o.insert(QStringLiteral("assertKind"), assertKind);
        o.insert(QStringLiteral("assertValue"), assertValue);
    }
    return o;
}

WorkflowStep WorkflowStep::fromJson(const QJsonObject& object)
{
    WorkflowStep s;
    s.tool = object.value(QStringLiteral("tool")).toString();
    s.args = object.value(QStringLiteral("args")).toObject();
    s.delayMs = wholeNumberIn(object.value(QStringLiteral("delayMs")), kMaxDelayMs);
    s.retry = wholeNumberIn(object.value(QStringLiteral("retry")), kMaxRetry);
    s.assertKind = object.value(QStringLiteral("assertKind")).toString();
    s.assertValue = object.value(QStringLiteral("assertValue")).toString();
    return s;
}

// Holds just what describes the workflow; id, times, run count, hotkey and the imported mark stay
// out.
QJsonObject WorkflowRecord::toJson() const
{
    QJsonArray stepArray;
    for (const WorkflowStep& s : steps)
        stepArray.append(s.toJson());
    return {{QStringLiteral("kind"), QStringLiteral("tessary.workflow")},
            {QStringLiteral("version"), 1},
            {QStringLiteral("name"), name},
            {QStringLiteral("description"), description},
            {QStringLiteral("steps"), stepArray}};
}

// Fields that the JSON does not carry keep their defaults, so the result has id -1 and is not
// marked as imported.
WorkflowRecord WorkflowRecord::fromJson(const QJsonObject& object)
{
    WorkflowRecord r;
    r.name = object.value(QStringLiteral("name")).toString();
    r.description = object.value(QStringLiteral("description")).toString();
    for (const QJsonValue& v : object.value(QStringLiteral("steps")).toArray()) {
        // Entries that are not objects are skipped, so the record can have fewer steps than the
        // array has entries.
        if (v.isObject())
            r.steps.append(WorkflowStep::fromJson(v.toObject()));
    }
    return r;
}

}  // namespace tessary
