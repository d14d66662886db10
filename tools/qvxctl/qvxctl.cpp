// qvxctl: sends commands to a running program's automation channel (the
// socket given to the program with --automation=PATH) and prints the answers.
//
//   qvxctl [--socket PATH] COMMAND [ARGS...]   one command; exit status 0 on "ok"
//   qvxctl [--socket PATH]                     commands from standard input, one
//                                              per line; stops at the first error
//
// PATH defaults to $QVX_AUTOMATION. The commands are listed by `qvxctl --help`.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Printed for --help. It also documents the exit statuses that `main` returns.
const char kHelp[] =
    "usage: qvxctl [--socket PATH] [COMMAND [ARGS...]]\n"
    "commands (coordinates in screen pixels):\n"
    "  tap X Y | hold X Y | drag X1 Y1 X2 Y2 [STEPS]\n"
    "  key NAME-OR-VK [down|up] | text CHARACTERS | softkey left|right\n"
    "  rotate | wait-idle [MS] | screenshot PATH | pixel X Y | tree [items]\n"
    "  menu | pick INDEX | pick TEXT | cancel-menu\n"
    "  msgbox | answer ok|cancel|yes|no|ID | mode | sip | cursor | textsize POINTS\n"
    "options:\n"
    "  --socket PATH   the program's automation socket (its --automation=PATH);\n"
    "                  without it, the environment variable QVX_AUTOMATION names it\n"
    "Without a command, commands are read from standard input, one per line.\n"
    "Exit status: 0 when every answer was ok, 1 on an error answer, 2 when the\n"
    "socket cannot be reached.\n";

// Returns a connected stream socket that the caller must close, or -1 after printing why.
int Connect(const std::string& path)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // `sun_path` must also hold the terminating NUL, so the path must be shorter than the array.
    if (path.empty() || path.size() >= sizeof addr.sun_path) {
        std::fprintf(stderr, "qvxctl: socket path empty or too long\n");
        return -1;
    }
    // Copies the NUL as well; the rest of `addr` is already zeroed.
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        std::fprintf(stderr, "qvxctl: cannot connect to %s: %s\n", path.c_str(), std::strerror(errno));
        if (fd >= 0)
            close(fd);
        return -1;
    }
    return fd;
}

// Sends one command and prints its answer; true when it ended with "ok".
bool Exchange(int fd, const std::string& command, std::string& pending)
{
    std::string line = command + "\n";
    for (size_t done = 0; done < line.size();) {
        // `MSG_NOSIGNAL` turns writing to a closed channel into an error return instead of a
        // signal that would end the process.
        ssize_t n = send(fd, line.data() + done, line.size() - done, MSG_NOSIGNAL);
        if (n <= 0) {
            std::fprintf(stderr, "qvxctl: the program closed the channel\n");
            return false;
        }
        done += size_t(n);
    }
    // Answers may arrive in pieces or together with the start of the next answer. Bytes read past
    // the "ok" or error line stay in `pending`, which the caller keeps between commands.
    for (;;) {
        size_t nl;
        while ((nl = pending.find('\n')) != std::string::npos) {
            std::string l = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            if (l == "ok")
                return true;
            // Strips the 7-character "error: " prefix before printing the reason.
            if (l.rfind("error: ", 0) == 0) {
                std::fprintf(stderr, "qvxctl: %s\n", l.c_str() + 7);
                return false;
            }
            // Every other line is part of the answer and is printed as it arrives.
            std::cout << l << '\n';
        }
        char buf[4096];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) {
            std::fprintf(stderr, "qvxctl: the program closed the channel\n");
            return false;
        }
        pending.append(buf, size_t(n));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const char* env = std::getenv("QVX_AUTOMATION");
    std::string path = env ? env : "";
    // `i` stops at the first argument that is not an option; that argument begins the command.
    int i = 1;
    for (; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::cout << kHelp;
            return 0;
        }
        if (a == "--socket" && i + 1 < argc) {
            path = argv[++i];
        } else if (a.rfind("--socket=", 0) == 0) {
            path = a.substr(9);
        } else {
            break;
        }
    }
    if (path.empty()) {
        std::fprintf(stderr, "qvxctl: no socket: give --socket PATH or set QVX_AUTOMATION\n");
        return 2;
    }
    int fd = Connect(path);
    if (fd < 0)
        return 2;
    std::string pending;
    bool ok = true;
    if (i < argc) {
        std::string command;
        for (; i < argc; ++i) {
            std::string word = argv[i];
            // Re-quotes an argument containing spaces so that, for example, `pick "Open file"`
            // arrives as one item text. Commands whose first word begins with "text", including
            // textsize, are sent unquoted.
            if (word.find_first_of(" \t") != std::string::npos && command.rfind("text", 0) != 0)
                word = "\"" + word + "\"";  // a menu item's text for pick
            command += (command.empty() ? "" : " ") + word;
        }
        ok = Exchange(fd, command, pending);
    } else {
        std::string line;
        // Blank lines and lines starting with '#' are skipped. Reading stops at the first command
        // that does not end in "ok".
        while (ok && std::getline(std::cin, line))
            if (!line.empty() && line[0] != '#')
                ok = Exchange(fd, line, pending);
    }
    close(fd);
    return ok ? 0 : 1;
}
