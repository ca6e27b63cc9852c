// A workflow file someone handed the user: the check before import. What
// it accepts must be exported and imported again unchanged, and must name
// every step that touches the computer.

#include "fuzz/fuzzsupport.h"
#include "workflow/workflowimport.h"

#include <QJsonDocument>
#include <QSet>

using namespace tessary;

namespace {

// Serves twice: the import calls it to decide which tools it accepts, and the loop over the
// accepted steps calls it again, so a step the import let through unasked stops the run.
bool known(const QString& tool)
{
    // Built on the first call and kept for later inputs. A tool added here that the import lists
    // for the user must also join the sum in the step loop, or the totals there differ.
    static const QSet<QString> tools = {
        QStringLiteral("screenshot_fullscreen"), QStringLiteral("list_recent_shots"),
        QStringLiteral("launch_app"), QStringLiteral("clipboard_set"), QStringLiteral("delete_shot"),
        QStringLiteral("click"), QStringLiteral("scroll"), QStringLiteral("click_text"),
        QStringLiteral("wait_for_element"), QStringLiteral("press_key")};
    return tools.contains(tool);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // One byte past the largest file the import reads.
    fuzz::setMaxLen(argc, argv, workflowpage::kMaxImportBytes + 1);
    fuzz::quietQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const workflowpage::ImportCheck check = workflowpage::checkWorkflowFile(fuzz::bytes(data, size), known);
    // A refusal is a normal result, but it has to carry a reason.
    if (!check.ok) {
        TESSARY_FUZZ_CHECK(!check.error.isEmpty());
        return 0;
    }
    const WorkflowRecord& r = check.record;
    TESSARY_FUZZ_CHECK(r.id == -1 && r.hotkey.isEmpty() && !r.steps.isEmpty());
    TESSARY_FUZZ_CHECK(r.name.size() <= workflowpage::kMaxImportNameLength);
    qsizetype named = 0;
    for (const WorkflowStep& s : r.steps) {
        TESSARY_FUZZ_CHECK(known(s.tool));
        // Each comparison yields 0 or 1, so steps are counted, not distinct tools: click, click,
        // press_key adds 2, and the four lists together must then hold 2 entries.
        named += s.tool == QLatin1String("launch_app") || s.tool == QLatin1String("clipboard_set") ||
                 s.tool == QLatin1String("delete_shot") || s.tool == QLatin1String("click") ||
                 s.tool == QLatin1String("scroll") || s.tool == QLatin1String("click_text");
    }
    TESSARY_FUZZ_CHECK(named == check.launches.size() + check.clipboard.size() + check.deletes.size() +
                                    check.mouse.size());

    // Exported, then imported again.
    const QByteArray exported = QJsonDocument(r.toJson()).toJson();
    const workflowpage::ImportCheck again = workflowpage::checkWorkflowFile(exported, known);
    TESSARY_FUZZ_CHECK(again.ok);
    TESSARY_FUZZ_CHECK(again.record.name == r.name && again.record.description == r.description);
    // Has to come before the loop: a failed check aborts, so at(i) stays in range for both
    // records.
    TESSARY_FUZZ_CHECK(again.record.steps.size() == r.steps.size());
    for (qsizetype i = 0; i < r.steps.size(); ++i)
        TESSARY_FUZZ_CHECK(again.record.steps.at(i).toJson() == r.steps.at(i).toJson());
    return 0;
}
