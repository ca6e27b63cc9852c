// What the sanitizer build must catch, one fault per argument: a sanitized
// program that does it has to stop with the sanitizer's report. The test
// sanitizer_net_<fault> (cmake/sanitize.cmake) runs each and reads the
// report, so a class the build stops checking (a flag dropped, a compiler
// whose -fsanitize=undefined leaves it out) fails the suite instead of
// going unseen.

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Values the optimiser cannot see through.
volatile int g_zero = 0;
volatile double g_huge = 1e300;
volatile int g_big = INT_MAX;

int heapOverflow()
{
    char* p = static_cast<char*>(std::malloc(16));
    const int at = 16 + g_zero;
    p[at] = 1;
    const int r = p[at];
    std::free(p);
    return r;
}

int useAfterFree()
{
    int* p = new int(7);
    delete p;
    return *p;
}

int leak()
{
    void* p = std::malloc(64);
    std::memset(p, 1, 64);
    p = nullptr;
    return 0;
}

int signedOverflow()
{
    const int a = g_big;
    return a + 1;
}

// What GCC's -fsanitize=undefined alone does not check.
int floatCastOverflow()
{
    return int(g_huge);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string fault = argc > 1 ? argv[1] : "";
    int r = 0;
    if (fault == "heap-overflow")
        r = heapOverflow();
    else if (fault == "use-after-free")
        r = useAfterFree();
    else if (fault == "leak")
        r = leak();
    else if (fault == "signed-overflow")
        r = signedOverflow();
    else if (fault == "float-cast-overflow")
        r = floatCastOverflow();
    else {
        std::fprintf(stderr, "usage: %s heap-overflow|use-after-free|leak|signed-overflow|float-cast-overflow\n",
                     argv[0]);
        return 2;
    }
    // Reached only when the sanitizer let the fault pass.
    std::printf("no report (%d)\n", r);
    return 0;
}
