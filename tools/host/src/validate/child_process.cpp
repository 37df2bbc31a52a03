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

}  // namespace

ChildEnd run_this_program(const std::vector<std::string>& arguments,
                          std::chrono::milliseconds limit) {
    ChildEnd end;
    wchar_t self[MAX_PATH];
    if (GetModuleFileNameW(nullptr, self, MAX_PATH) == 0) {
        end.what = "cannot find this program";
        return end;
    }
    std::wstring command = quoted(self);
    for (const std::string& a : arguments)
        command += L" " + quoted(widen(a));

    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inherit, 0)) {
        end.what = "cannot make a pipe";
        return end;
    }
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write_end;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION child{};
    const BOOL started = CreateProcessW(self, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &child);
    CloseHandle(write_end);
    if (!started) {
        CloseHandle(read_end);
        end.what = "cannot start this program again";
        return end;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool timed_out = false;
    for (;;) {
        DWORD available = 0;
        if (PeekNamedPipe(read_end, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
            char buffer[4096];
            DWORD got = 0;
            if (ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0)
                end.output.append(buffer, got);
            continue;
        }
        if (WaitForSingleObject(child.hProcess, 10) == WAIT_OBJECT_0) {
            // The rest of what it wrote.
            char buffer[4096];
            DWORD got = 0;
            while (PeekNamedPipe(read_end, nullptr, 0, nullptr, &available, nullptr) &&
                   available > 0 && ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) &&
                   got > 0) {
                end.output.append(buffer, got);
            }
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            TerminateProcess(child.hProcess, 1);
            WaitForSingleObject(child.hProcess, INFINITE);
            timed_out = true;
            break;
        }
    }
    DWORD status = 0;
    GetExitCodeProcess(child.hProcess, &status);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
    CloseHandle(read_end);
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

ChildEnd run_this_program(const std::vector<std::string>& arguments,
                          std::chrono::milliseconds limit) {
    ChildEnd end;
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        end.what = "cannot find this program";
        return end;
    }
    self[length] = '\0';
    std::vector<char*> argv;
    argv.push_back(self);
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int pipe_ends[2];
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) {
        end.what = "cannot make a pipe";
        return end;
    }
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        end.what = "cannot fork";
        return end;
    }
    if (pid == 0) {
        dup2(pipe_ends[1], STDOUT_FILENO);
        execv(self, argv.data());
        _exit(127);
    }
    close(pipe_ends[1]);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool timed_out = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timed_out = true;
            break;
        }
        pollfd watch{pipe_ends[0], POLLIN, 0};
        const int ready = poll(&watch, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;  // the deadline check above ends it
        char buffer[4096];
        const ssize_t got = read(pipe_ends[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;  // the child closed its output: it ended
        end.output.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipe_ends[0]);
    // It closed its output; it may still be running.
    int status = 0;
    while (!timed_out) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) break;
        if (std::chrono::steady_clock::now() > deadline)
            timed_out = true;
        else
            poll(nullptr, 0, 10);
    }
    if (timed_out) {
        kill(pid, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (timed_out) {
        end.kind = ChildEnd::Kind::TimedOut;
    } else if (WIFSIGNALED(status)) {
        end.kind = ChildEnd::Kind::Crashed;
        end.code = WTERMSIG(status);
        end.what =
            std::string("signal ") + std::to_string(end.code) + " (" + strsignal(end.code) + ")";
    } else {
        end.kind = ChildEnd::Kind::Exited;
        end.code = WEXITSTATUS(status);
    }
    return end;
}

#endif

}  // namespace tarnwick::host::validate
