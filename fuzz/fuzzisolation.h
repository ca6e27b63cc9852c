#pragma once

// For targets whose code can act on the desktop (the MCP tools click, type,
// start programs, read the clipboard): the process is cut off from the
// user's session before any of it runs. No display and no session bus are
// reachable, Qt paints offscreen, and the kernel refuses every program start
// (a seccomp filter on execve), whatever path a tool's arguments lead to.

#include "fuzz/fuzzsupport.h"

#include <QByteArray>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sanitizer/common_interface_defs.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tessary::fuzz {

namespace detail {

// The architecture's calls, and the first number of calls of another ABI
// on it (x86-64's x32), all refused.
#if defined(__x86_64__)
inline constexpr unsigned kAuditArch = AUDIT_ARCH_X86_64;
inline constexpr unsigned kOtherAbiCalls = 0x40000000u;
#elif defined(__aarch64__)
inline constexpr unsigned kAuditArch = AUDIT_ARCH_AARCH64;
inline constexpr unsigned kOtherAbiCalls = 0xffffffffu;
#else
#error "fuzzisolation.h: no seccomp architecture for this machine"
#endif

// libFuzzer's modes that only supervise start copies of the target (they
// run no input themselves); those copies get the flag removed or an
// inner one added, and cut themselves off.
inline bool supervisesOnly(int argc, char** argv)
{
    bool supervising = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        for (const char* flag : {"-fork=", "-jobs=", "-workers=", "-merge=", "-set_cover_merge=",
                                 "-minimize_crash=", "-cleanse_crash="}) {
            const size_t n = std::strlen(flag);
            if (std::strncmp(a, flag, n) == 0 && std::strcmp(a + n, "0") != 0)
                supervising = true;
        }
        if (std::strncmp(a, "-merge_inner=", 13) == 0)
            return false;
    }
    return supervising;
}

}  // namespace detail

inline void forbidPrograms(int argc, char** argv)
{
    if (detail::supervisesOnly(argc, argv))
        return;
    // The symbolizer that turns a finding's stack into file and line is a
    // program too: started now, it stays for the whole run.
    char frame[256];
    __sanitizer_symbolize_pc(__builtin_return_address(0), "%p %F %L", frame, sizeof frame);

    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, detail::kAuditArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, detail::kOtherAbiCalls, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_execve, 1, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_execveat, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    // Every thread at once: Qt and the sanitizers may have started some.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0
        || ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &program) != 0) {
        std::perror("fuzz: cannot forbid program starts");
        std::abort();
    }
}

// Before the application is made: no display, no session bus, offscreen
// painting; then no program starts.
inline void isolateFromDesktop(int argc, char** argv)
{
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("XAUTHORITY");
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const QByteArray bus = "unix:path=" + privateHome().toLocal8Bit() + "/no-session-bus";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.constData(), 1);
    forbidPrograms(argc, argv);
}

}  // namespace tessary::fuzz
