// The floor for starting a process that answers one line: reads a line from
// standard input, writes one back, exits.
#include <cstdio>

int main()
{
    char line[65536];
    if (std::fgets(line, sizeof line, stdin)) {
        std::fputs("{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{}}\n", stdout);
        std::fflush(stdout);
    }
    return 0;
}
