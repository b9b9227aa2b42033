#include "ordinary_user.h"

#include <grp.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mirvex::test {

std::optional<std::string> WhyNoOrdinaryUser() {
    return std::nullopt;
}

std::string AsOrdinaryUser(const std::function<std::string()>& work) {
    if (::geteuid() != 0)
        return work();
    int out[2];
    if (::pipe(out) != 0)
        return "(no pipe)";
    const pid_t child = ::fork();
    if (child < 0)
        return "(no child process)";
    if (child == 0) {
        ::close(out[0]);
        const bool ordinary = ::setgroups(0, nullptr) == 0 && ::setgid(kOrdinaryUser) == 0 &&
                              ::setuid(kOrdinaryUser) == 0;
        // Changing the user leaves the process's /proc entries, through
        // which copies name their files, to the superuser; a process the
        // user started has them as its own.
        (void)::prctl(PR_SET_DUMPABLE, 1);
        const std::string result = ordinary ? work() : "(still the superuser)";
        (void)!::write(out[1], result.data(), result.size());
        ::_exit(0);
    }
    ::close(out[1]);
    std::string result;
    char chunk[4096];
    for (ssize_t n; (n = ::read(out[0], chunk, sizeof chunk)) > 0;)
        result.append(chunk, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status))
        result += "(the child process did not end normally)";
    return result;
}

} // namespace mirvex::test
