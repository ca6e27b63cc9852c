#pragma once

#include <QDateTime>
#include <QString>

namespace tessary {

// The values that fill a file-name template.
struct NameContext {
    QDateTime time;  // invalid: "now" in local time, read at expansion
    QString source;  // where the image came from ("Region", "Upload", ...)
    QString app;     // foreground application, without ".exe"; may be empty
    QString title;   // its window title; may be empty
    int seq = 0;     // normally from nextNameSequence()
};

inline constexpr char kDefaultNameTemplate[] = "Tessary_%source%_%date%_%time%";
inline constexpr char kFallbackName[] = "Tessary";

// A safe base file name (no folder, no extension, never empty) from a template
// with the tokens %date% %time% %source% %app% %title% %seq%. An empty
// template means kDefaultNameTemplate.
QString expandNameTemplate(const QString& tmpl, const NameContext& ctx);

// The process-wide sequence: 1 on the first call, then 2, 3, ... from any thread.
int nextNameSequence();

}  // namespace tessary
