#include "core/application.h"
#include "core/logging.h"

int main(int argc, char** argv)
{
    tessary::Application app(argc, argv);
    app.initialize();
    qCInfo(tessary::txCore) << "Tessary started";
    return app.exec();
}
