#pragma once

// The hub's recording page wired to the settings, the recorder, the history
// and the clip actions: run once by the hub assembly, right after the page
// was created and stored in main::hubRecordPanel.

class QWidget;

namespace tessary {

class ControlCenter;
class RecordPanel;

void wireRecordPage(ControlCenter* hub, RecordPanel* page);

// Rebuilds the page's list of recent recordings; nothing without the page.
void refreshRecordClips();

}  // namespace tessary
