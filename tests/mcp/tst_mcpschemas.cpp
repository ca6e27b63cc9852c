// The tool catalogue through ajv (pinned npm package, installed by the test
// fixture): every "inputSchema" compiles, "required" names only properties,
// defaults and enum members fit their types; the same for the parameters of
// the OpenAI shape. The checker itself is shown to catch each fault.
#include "mcp/tools/mcptools_families.h"
#include "mcp/mcptooldispatcher.h"
#include "mcp/mcptools_common.h"
#include "tests/mcp/mcptest.h"
#include "tests/support/testenv.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

using namespace tessary;
using namespace tessary::mcptest;

// Feeds tool lists to checkSchemas, which takes objects with "name", "description" and
// "inputSchema" and gives back an exit code and printed output. The two catalogue tests set up the
// shared dispatcher, families first and then registration, and expect exit code 0.
// checkerCatchesFaults hands over one broken schema per row and expects the fault to be reported,
// so a clean result for the real catalogue means something.
class TestMcpSchemas : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void registryCatalogue();
    void openAiParameters();
    void checkerCatchesFaults_data();
    void checkerCatchesFaults();
};

void TestMcpSchemas::registryCatalogue()
{
    // One dispatcher for the whole process. openAiParameters repeats the setup, so either test can
    // be run by itself.
    McpToolDispatcher& d = McpToolDispatcher::instance();
    mcptools::installBuiltinToolFamilies();
    d.registerBuiltinTools();
    const QJsonArray tools = d.toolsList();
    // An empty list would have no faults either, so it is ruled out first.
    QVERIFY(!tools.isEmpty());
    const SchemaCheck run = checkSchemas(tools);
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    // The count shows that the checker went through the whole list: with 40 tools the output must
    // end in "40 tools checked, 0 faults".
    QVERIFY2(run.output.endsWith(QStringLiteral("%1 tools checked, 0 faults").arg(tools.size())),
             qPrintable(run.output));
}

void TestMcpSchemas::openAiParameters()
{
    McpToolDispatcher& d = McpToolDispatcher::instance();
    mcptools::installBuiltinToolFamilies();
    d.registerBuiltinTools();
    QJsonArray asCatalogue;
    for (const QJsonValue& v : d.toolsListForOpenAi()) {
        const QJsonObject o = v.toObject();
        QCOMPARE(o.value("strict"), QJsonValue(false));
        // Renames "parameters" to "inputSchema", so the same checker reads both shapes. The name
        // is taken from the entry itself, not from a nested "function" object.
        asCatalogue.append(QJsonObject{{"name", o.value("name")},
                                       {"description", o.value("description")},
                                       {"inputSchema", o.value("parameters")}});
    }
    const SchemaCheck run = checkSchemas(asCatalogue);
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
}

void TestMcpSchemas::checkerCatchesFaults_data()
{
    QTest::addColumn<QByteArray>("schema");
    QTest::addColumn<QString>("fault");
    // Faults begin with the tool's name, "t" for all rows, followed by the path to the schema at
    // fault.
    QTest::newRow("required but no property")
        << QByteArray(R"({"type":"object","properties":{"a":{"type":"string"}},"required":["a","b"]})")
        << R"(t: required "b" is not a property)";
    QTest::newRow("default of another type")
        << QByteArray(R"({"type":"object","properties":{"n":{"type":"integer","default":"3"}}})")
        << R"(t.properties.n: default "3" does not fit its schema)";
    QTest::newRow("enum member of another type")
        << QByteArray(R"({"type":"object","properties":{"o":{"type":"string","enum":["desktop",1]}}})")
        << "t.properties.o: enum member 1 does not fit its schema";
    // In this path the first "items" is a property of that name and the second is the array's
    // element schema.
    QTest::newRow("nested required")
        << QByteArray(R"({"type":"object","properties":{"items":{"type":"array","items":{"type":"object","properties":{},"required":["k"]}}}})")
        << R"(t.properties.items.items: required "k" is not a property)";
    QTest::newRow("no compile") << QByteArray(R"({"type":"object","properties":{"x":{"type":"whole"}}})")
                                << "t: inputSchema does not compile";
    QTest::newRow("not an object schema") << QByteArray(R"({"type":"array"})")
                                          << R"(t: inputSchema type is "array", not "object")";
}

void TestMcpSchemas::checkerCatchesFaults()
{
    QFETCH(QByteArray, schema);
    QFETCH(QString, fault);
    const QJsonArray catalogue{QJsonObject{{"name", "t"},
                                           {"description", "a tool"},
                                           {"inputSchema", QJsonDocument::fromJson(schema).object()}}};
    const SchemaCheck run = checkSchemas(catalogue);
    // Exactly 1, so a run that ends with some other code does not pass as a found fault.
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.output.contains(fault), qPrintable(run.output));
}

TESSARY_TEST_MAIN(TestMcpSchemas)
#include "tst_mcpschemas.moc"
