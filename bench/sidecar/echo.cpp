// The floor for starting a process that answers one line: reads a line from
// standard input, writes one back, and ends with its input like a server.
#include <cstdio>

int main()
{
    char line[65536];
    if (std::fgets(line, sizeof line, stdin)) {
        std::fputs("{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{}}\n", stdout);
        std::fflush(stdout);
    }
    while (std::fgets(line, sizeof line, stdin)) {
    }
    return 0;
}
