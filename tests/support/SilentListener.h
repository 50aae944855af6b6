#pragma once

#include <QString>

// A port on loopback that accepts connections (the kernel completes them) and never answers: a server that
// hangs before its first word.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    int port() const { return FPort; }
    QString host() const; // "localhost/PORT"
    // Whether a connection has come and waits to be taken.
    bool reached() const;

private:
    int FSocket = -1;
    int FPort = 0;
};
