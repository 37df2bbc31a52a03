#include "child_process.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#endif

#include <cstdio>
#include <string>

namespace tarnwick::host::validate {

#ifdef _WIN32

namespace {

std::wstring widen(const std::string& s) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n > 0 ? n - 1 : 0), L'\0');
    if (n > 1) MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, w.data(), n);
    return w;
}

/// One argument quoted as the C runtime splits command lines.
std::wstring quoted(const std::wstring& arg) {
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(2 * backslashes, L'\\');
    out.push_back(L'"');
    return out;
}

/// Starts this program with `arguments`, its output into a pipe; the read
/// end in `output` (null with `why` when it could not start).
PROCESS_INFORMATION start_child(const std::vector<std::string>& arguments, HANDLE& output,
                                std::string& why) {
    PROCESS_INFORMATION child{};
    output = nullptr;
    wchar_t self[MAX_PATH];
    if (GetModuleFileNameW(nullptr, self, MAX_PATH) == 0) {
        why = "cannot find this program";
        return child;
    }
    std::wstring command = quoted(self);
    for (const std::string& a : arguments)
        command += L" " + quoted(widen(a));
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inherit, 0)) {
        why = "cannot make a pipe";
        return child;
    }
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write_end;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    // A few tries: starting a process can fail for a moment (Wine while its
    // server starts, a virus scanner holding the file).
    BOOL started = FALSE;
    DWORD failure = 0;
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
        if (attempt > 0) Sleep(200);
        started = CreateProcessW(self, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                 &startup, &child);
        if (!started) failure = GetLastError();
    }
    CloseHandle(write_end);
    if (!started) {
        CloseHandle(read_end);
        why = "cannot start this program again (error " + std::to_string(failure) + ")";
        return child;
    }
    output = read_end;
    return child;
}

/// Whatever the pipe holds now, appended to `text`.
void drain(HANDLE pipe, std::string& text) {
    DWORD available = 0;
    char buffer[4096];
    DWORD got = 0;
    while (PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) && available > 0 &&
           ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        text.append(buffer, got);
    }
}

}  // namespace

ChildEnd run_this_program(const std::vector<std::string>& arguments,
                          std::chrono::milliseconds limit) {
    ChildEnd end;
    HANDLE output = nullptr;
    const PROCESS_INFORMATION child = start_child(arguments, output, end.what);
    if (output == nullptr) return end;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool timed_out = false;
    while (WaitForSingleObject(child.hProcess, 10) != WAIT_OBJECT_0) {
        drain(output, end.output);
        if (std::chrono::steady_clock::now() > deadline) {
            TerminateProcess(child.hProcess, 1);
            WaitForSingleObject(child.hProcess, INFINITE);
            timed_out = true;
            break;
        }
    }
    drain(output, end.output);
    DWORD status = 0;
    GetExitCodeProcess(child.hProcess, &status);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
    CloseHandle(output);
    end.code = static_cast<int>(status);
    if (timed_out) {
        end.kind = ChildEnd::Kind::TimedOut;
    } else if ((status & 0xC0000000u) == 0xC0000000u) {
        // An unhandled exception's code (0xC0000005: access violation).
        end.kind = ChildEnd::Kind::Crashed;
        char name[32];
        std::snprintf(name, sizeof name, "exception 0x%08lX", static_cast<unsigned long>(status));
        end.what = name;
    } else {
        end.kind = ChildEnd::Kind::Exited;
    }
    return end;
}

#else

namespace {

/// Starts this program with `arguments`, its output into a pipe whose read
/// end goes to `output`; the child's pid, or -1 with `why`.
pid_t start_child(const std::vector<std::string>& arguments, int& output, std::string& why) {
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        why = "cannot find this program";
        return -1;
    }
    self[length] = '\0';
    std::vector<char*> argv;
    argv.push_back(self);
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int pipe_ends[2];
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) {
        why = "cannot make a pipe";
        return -1;
    }
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipe_ends[1], STDOUT_FILENO);
        execv(self, argv.data());
        _exit(127);
    }
    close(pipe_ends[1]);
    if (pid < 0) {
        close(pipe_ends[0]);
        why = "cannot fork";
        return -1;
    }
    output = pipe_ends[0];
    return pid;
}

/// Reads the child's output until it closes it; false when the deadline came first.
bool read_until_closed(int output, std::chrono::steady_clock::time_point deadline,
                       std::string& text) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd watch{output, POLLIN, 0};
        if (poll(&watch, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[4096];
        const ssize_t got = read(output, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return true;
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

/// Waits for the child to end; false when the deadline came first.
bool wait_until(pid_t pid, std::chrono::steady_clock::time_point deadline, int& status) {
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        poll(nullptr, 0, 10);
    }
}

}  // namespace

ChildEnd run_this_program(const std::vector<std::string>& arguments,
                          std::chrono::milliseconds limit) {
    ChildEnd end;
    int output = -1;
    const pid_t pid = start_child(arguments, output, end.what);
    if (pid < 0) return end;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // It may close its output and still run.
    int status = 0;
    const bool ended =
        read_until_closed(output, deadline, end.output) && wait_until(pid, deadline, status);
    close(output);
    if (!ended) {
        kill(pid, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        end.kind = ChildEnd::Kind::TimedOut;
    } else if (WIFSIGNALED(status)) {
        end.kind = ChildEnd::Kind::Crashed;
        end.code = WTERMSIG(status);
        end.what = "signal " + std::to_string(end.code) + " (" + strsignal(end.code) + ")";
    } else {
        end.kind = ChildEnd::Kind::Exited;
        end.code = WEXITSTATUS(status);
    }
    return end;
}

#endif

}  // namespace tarnwick::host::validate
