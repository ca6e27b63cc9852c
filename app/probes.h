#pragma once

#include <QString>

namespace tessary {

struct StartupOptions;

namespace probes {

// The developer rendering probes: render panels in the dark and then the
// light theme into PNG files of a folder. Returns -1 when the options name no
// probe, else the exit code.
int runSelected(const StartupOptions& options);
// Whether the options name a probe (which then runs instead of any capture).
bool anySelected(const StartupOptions& options);

// "--dump-softs": banners, badges and pills of every soft tone.
int dumpSofts(const QString& folder);
// The history page in its list view, in both themes; 1 when the list is empty.
int dumpHistList(const QString& folder);

}  // namespace probes
}  // namespace tessary
