#pragma once

#include <QDateTime>
#include <QLoggingCategory>
#include <QString>

namespace tessary {

// The program's five log categories. Info and above are on; debug stays off
// unless QT_LOGGING_RULES turns it on.
const QLoggingCategory& txCore();
const QLoggingCategory& txConfig();
const QLoggingCategory& txService();
const QLoggingCategory& txCapture();
const QLoggingCategory& txUi();

// Opens today's file "logs/app-yyyyMMdd.log" under the data folder for
// appending and installs the one message handler. Call once per process,
// after the application's names are set; a later call (after the logs were
// deleted) closes the file in use and goes on in a new one.
void initLogger();

// The path initLogger() opened (empty before it ran).
QString logFilePath();

namespace detail {
// One log line without the newline: "[HH:mm:ss.zzz] L [category] text".
QString formatLogLine(QtMsgType type, const char* category, const QString& text,
                      const QTime& time);
}  // namespace detail

}  // namespace tessary
