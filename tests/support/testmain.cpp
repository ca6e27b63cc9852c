// main() of an area's test program: runs the one test named first on the
// command line ("tests_core tst_config -functions"). A test that starts its
// own program again (a child role, a copy run elsewhere) reaches the same
// test through TESSARY_TEST_PROGRAM, which is set for its children.
#include "tests/support/testenv.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace tessary::test {
namespace {

std::map<std::string, TestEntry>& entries()
{
    static std::map<std::string, TestEntry> all;
    return all;
}

constexpr const char* kProgramVar = "TESSARY_TEST_PROGRAM";

}  // namespace

bool registerTest(const char* sourceFile, TestEntry entry)
{
    std::string name = sourceFile;
    if (const auto slash = name.rfind('/'); slash != std::string::npos)
        name.erase(0, slash + 1);
    if (const auto dot = name.rfind('.'); dot != std::string::npos)
        name.erase(dot);
    if (!entries().emplace(name, entry).second) {
        std::fprintf(stderr, "two tests named %s in one program\n", name.c_str());
        std::abort();
    }
    return true;
}

}  // namespace tessary::test

int main(int argc, char** argv)
{
    const auto& entries = tessary::test::entries();
    auto chosen = entries.end();
    int first = 1;
    if (argc > 1)
        chosen = entries.find(argv[1]);
    if (chosen != entries.end()) {
        first = 2;
    } else if (const char* inherited = std::getenv(tessary::test::kProgramVar)) {
        chosen = entries.find(inherited);
    }
    if (chosen == entries.end() && entries.size() == 1)
        chosen = entries.begin();
    if (chosen == entries.end()) {
        std::fprintf(stderr, "usage: %s TEST [Qt Test arguments]\ntests:", argv[0]);
        for (const auto& e : entries)
            std::fprintf(stderr, " %s", e.first.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    setenv(tessary::test::kProgramVar, chosen->first.c_str(), 1);

    // argv[0] is the test's name beside the program, as if it were a program
    // of its own: Qt takes the application's name from it.
    std::string self = argv[0];
    const auto slash = self.rfind('/');
    self = (slash == std::string::npos ? std::string() : self.substr(0, slash + 1)) + chosen->first;
    std::vector<char*> args{self.data()};
    for (int i = first; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    int count = int(args.size()) - 1;
    return chosen->second(count, args.data());
}
