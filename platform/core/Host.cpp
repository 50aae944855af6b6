/*
 * Reports the local host name and the name of the user that owns the effective user id, through
 * the POSIX calls.
 */
#include "Host.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

QString localHostName() {
    char buffer[1024] = {};
    // The buffer starts zeroed and one byte is held back, so a truncated name still ends in a
    // terminator.
    if (gethostname(buffer, sizeof buffer - 1) != 0)
        return QString();
    return QString::fromLocal8Bit(buffer);
}

bool loggedOnUserName(QString& name) {
    const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? size_t(suggested) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result &&
        result->pw_name && *result->pw_name) {
        name = QString::fromLocal8Bit(result->pw_name);
        return true;
    }
    if (const char* login = getlogin(); login && *login) {
        name = QString::fromLocal8Bit(login);
        return true;
    }
    return false;
}
