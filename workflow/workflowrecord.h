#pragma once

// The two values the workflow code passes around: one recorded tool call with
// its replay options, and one stored workflow; with their JSON forms (a step
// as the store keeps it, a workflow as the workflow file holds it).

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace tessary {

struct WorkflowStep {
    // Reading keeps the waits within what a replay can sensibly sit through,
    // so a hand-edited file or row cannot park the player for days.
    static constexpr int kMaxDelayMs = 300000;
    static constexpr int kMaxRetry = 20;

    QString tool;
    QJsonObject args;
    int delayMs = 0;
    int retry = 0;
    QString assertKind;
    QString assertValue;

    QJsonObject toJson() const;
    static WorkflowStep fromJson(const QJsonObject& object);
};

struct WorkflowRecord {
    qint64 id = -1;
    QString name;
    QString description;
    QList<WorkflowStep> steps;
    QDateTime createdAt;
    QDateTime updatedAt;
    QDateTime lastRunAt;
    int runCount = 0;
    QString hotkey;
    // Came from a file, and its programs have not been allowed to start yet:
    // the first run asks. Not part of the file.
    bool imported = false;

    // The workflow file: kind, version, name, description, steps.
    QJsonObject toJson() const;
    static WorkflowRecord fromJson(const QJsonObject& object);
};

}  // namespace tessary
