#pragma once

#include <QString>

// The local host name as the socket layer reports it; empty when it cannot be had.
QString localHostName();
// The name of the logged-on user; false when it cannot be had.
bool loggedOnUserName(QString& name);
