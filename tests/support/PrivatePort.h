#pragma once

// A loopback TCP port of this process's own, in a range below the kernel's ephemeral ports. A lock file per
// port keeps parallel test programs apart; the lock is held until release() or the end of the process.
class PrivatePort {
public:
    PrivatePort(); // raises Exception when no port is free
    ~PrivatePort();
    PrivatePort(const PrivatePort&) = delete;
    PrivatePort& operator=(const PrivatePort&) = delete;
    int number() const { return FPort; }

private:
    int FPort = 0;
    int FLock = -1;
};

// Whether something accepts connections on 127.0.0.1:port.
bool loopbackPortAnswers(int port);
